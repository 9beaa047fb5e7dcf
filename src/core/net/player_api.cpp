/*
 * Builds request and stream addresses as text, cutting trailing slashes off the server address and
 * encoding the credentials on the way. The query addresses grow from one login text, which the
 * action calls extend with an action name and an id before it is parsed into a QUrl. Stream
 * addresses instead start from a prefix ending in "/", to which an id and a file extension are
 * joined. The functions keep no state, so they can be called in any order.
 */
#include "net/player_api.h"

namespace PlayerApi {

// Expects the raw value and must be applied just once: a "%" is encoded too, so "a%26" becomes
// "a%2526".
QString encodeCredential(const QString &value)
{
    // Unreserved characters stay as they are; everything else is percent-encoded (UTF-8).
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

namespace {
// The server address as the addresses below start with it: without the "/" a user may have typed at
// its end (the account keeps the address as typed), which made every stream address "//live/..." and
// servers answer those with 404.
QString root(const QString &server)
{
    qsizetype n = server.size();
    while (n > 0 && server.at(n - 1) == QLatin1Char('/'))
        --n;
    return server.left(n);
}
} // namespace

QString apiText(const QString &server, const QString &user, const QString &pass)
{
    return root(server) + QStringLiteral("/player_api.php?username=") + encodeCredential(user)
        + QStringLiteral("&password=") + encodeCredential(pass);
}

QUrl toUrl(const QString &text)
{
    // Tolerant parsing keeps valid escapes, so a password "a&b", inserted as "a%26b", does not
    // split the query.
    return QUrl(text, QUrl::TolerantMode);
}

QUrl loginUrl(const QString &server, const QString &user, const QString &pass)
{
    return toUrl(apiText(server, user, pass));
}

// `action` and `extra` are joined unencoded, and `extra` has to bring its own leading "&".
QUrl actionUrl(const QString &server, const QString &user, const QString &pass, const QString &action,
    const QString &extra)
{
    return toUrl(apiText(server, user, pass) + QStringLiteral("&action=") + action + extra);
}

QUrl vodInfoUrl(const QString &server, const QString &user, const QString &pass, qint64 vodId)
{
    return actionUrl(
        server, user, pass, QStringLiteral("get_vod_info"), QStringLiteral("&vod_id=%1").arg(vodId));
}

QUrl seriesInfoUrl(const QString &server, const QString &user, const QString &pass, qint64 seriesId)
{
    return actionUrl(
        server, user, pass, QStringLiteral("get_series_info"), QStringLiteral("&series_id=%1").arg(seriesId));
}

QUrl simpleDataTableUrl(const QString &server, const QString &user, const QString &pass, qint64 streamId)
{
    return actionUrl(server, user, pass, QStringLiteral("get_simple_data_table"),
        QStringLiteral("&stream_id=%1").arg(streamId));
}

QString epgUrlText(const QString &server, const QString &user, const QString &pass)
{
    return root(server) + QStringLiteral("/xmltv.php?username=") + encodeCredential(user)
        + QStringLiteral("&password=") + encodeCredential(pass);
}

// The closing "/" lets the stream functions append an id directly: kind "live", user "u" and
// password "a/b" give "/live/u/a%2Fb/" after the server.
static QString base(const QString &server, const QString &kind, const QString &user, const QString &pass)
{
    return root(server) + QLatin1Char('/') + kind + QLatin1Char('/') + encodeCredential(user)
        + QLatin1Char('/') + encodeCredential(pass) + QLatin1Char('/');
}

QString liveBase(const QString &server, const QString &user, const QString &pass)
{
    return base(server, QStringLiteral("live"), user, pass);
}

QString movieBase(const QString &server, const QString &user, const QString &pass)
{
    return base(server, QStringLiteral("movie"), user, pass);
}

QString seriesBase(const QString &server, const QString &user, const QString &pass)
{
    return base(server, QStringLiteral("series"), user, pass);
}

QString liveStreamUrl(const QString &base, qint64 streamId)
{
    return base + QString::number(streamId) + QStringLiteral(".ts");
}

// `extension` comes without its dot; an empty one leaves the address ending in ".".
QString movieStreamUrl(const QString &base, qint64 streamId, const QString &extension)
{
    return base + QString::number(streamId) + QLatin1Char('.') + extension;
}

// The episode id is text and goes in unencoded, unlike the credentials already in `base`.
QString episodeStreamUrl(const QString &base, const QString &episodeId, const QString &extension)
{
    return base + episodeId + QLatin1Char('.') + extension;
}

// `startText` is inserted as given, so the caller formats it.
QString timeshiftUrl(const QString &server, const QString &user, const QString &pass, qint64 minutes,
    const QString &startText, qint64 streamId)
{
    return base(server, QStringLiteral("timeshift"), user, pass) + QString::number(minutes) + QLatin1Char('/')
        + startText + QLatin1Char('/') + QString::number(streamId) + QStringLiteral(".ts");
}

} // namespace PlayerApi
