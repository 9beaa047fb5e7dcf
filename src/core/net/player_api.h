#pragma once

#include <QString>
#include <QUrl>

// The one place where every player-API, guide and stream address is built.
//
// Addresses are joined from the server address as typed, a path and the credentials. A user name or
// password holding characters that would change the address's meaning ("&", "#", "?", "/", "%", "+",
// space, non-ASCII ...) is percent-encoded where it is inserted, so it reaches the server intact; plain
// alphanumeric credentials give byte for byte the plain joined text.
namespace PlayerApi {

QString encodeCredential(const QString &value);

// server + "/player_api.php?username=" + user + "&password=" + pass
QString apiText(const QString &server, const QString &user, const QString &pass);
QUrl loginUrl(const QString &server, const QString &user, const QString &pass);
// api + "&action=" + action (+ extra, e.g. "&vod_id=12")
QUrl actionUrl(const QString &server, const QString &user, const QString &pass, const QString &action,
    const QString &extra = {});
QUrl vodInfoUrl(const QString &server, const QString &user, const QString &pass, qint64 vodId);
QUrl seriesInfoUrl(const QString &server, const QString &user, const QString &pass, qint64 seriesId);
QUrl simpleDataTableUrl(const QString &server, const QString &user, const QString &pass, qint64 streamId);
// server + "/xmltv.php?username=" + user + "&password=" + pass
QString epgUrlText(const QString &server, const QString &user, const QString &pass);

// Stream address prefixes: server + "/live/" + user + "/" + pass + "/" (and movie, series).
QString liveBase(const QString &server, const QString &user, const QString &pass);
QString movieBase(const QString &server, const QString &user, const QString &pass);
QString seriesBase(const QString &server, const QString &user, const QString &pass);
QString liveStreamUrl(const QString &base, qint64 streamId);
QString movieStreamUrl(const QString &base, qint64 streamId, const QString &extension);
QString episodeStreamUrl(const QString &base, const QString &episodeId, const QString &extension);
// server + "/timeshift/" + user + "/" + pass + "/" + minutes + "/" + "yyyy-MM-dd:HH-mm" + "/" + streamId +
// ".ts"
QString timeshiftUrl(const QString &server, const QString &user, const QString &pass, qint64 minutes,
    const QString &startText, qint64 streamId);

// Parses a joined address text the way a request does.
QUrl toUrl(const QString &text);

} // namespace PlayerApi
