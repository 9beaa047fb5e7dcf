#include "guide/archive_listing.h"

#include "util/values.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>

namespace ArchiveListing {

namespace {

// Base64 (no stray characters), then UTF-8 (no malformed sequences); none when either fails.
std::optional<QString> decodeTitle(const QString &encoded)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(decoded.decoded);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

// The instant a time stamp (Unix seconds, as a number or a text) stands for; none when absent or not
// a positive whole number.
std::optional<QDateTime> stampOf(const QJsonValue &v)
{
    const std::optional<qint64> secs = Values::jsonInt(v);
    if (!secs || *secs <= 0) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*secs).toLocalTime();
}

} // namespace

QString dayText(QDate date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd-MMM-yyyy"));
}

// Read as written: a text without a zone is kept as naive wall-clock time (held in UTC so that no local
// daylight-saving gap moves it); a text with a zone keeps that zone's wall-clock time.
QDateTime parseText(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})[T "
        "]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]{1,9}))?)?(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid()) return {};
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return QDateTime(date, time, Qt::UTC);
    // A zone of offset 0 is not Qt::UTC, which stands for "no zone" here.
    if (zone == QLatin1String("Z")) return QDateTime(date, time, QTimeZone::utc());
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 14 || minutes > 59) return {};
    const int offset = sign * (hours * 3600 + minutes * 60);
    return offset == 0 ? QDateTime(date, time, QTimeZone::utc())
                       : QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

std::optional<Timeshift> timeshift(const QString &start, const QString &end)
{
    const QDateTime from = parseText(start);
    const QDateTime to = parseText(end);
    if (!from.isValid() || !to.isValid()) return std::nullopt;
    Timeshift t;
    // Integer division truncates toward zero.
    t.minutes = from.secsTo(to) / 60;
    t.startText = from.toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
    return t;
}

Listing read(const QByteArray &body)
{
    Listing out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return out;
    const QJsonValue listings = doc.object().value(QLatin1String("epg_listings"));
    if (!listings.isArray()) return out;
    out.answered = true;

    QList<Programme> kept;
    for (const QJsonValue &v : listings.toArray()) {
        if (!v.isObject()) {
            ++out.skipped;
            continue;
        }
        const QJsonObject o = v.toObject();
        if (Values::jsonInt(o.value(QLatin1String("now_playing"))) != 0
            || Values::jsonInt(o.value(QLatin1String("has_archive"))) != 1)
            continue;
        Programme p;
        const auto start = Values::jsonText(o.value(QLatin1String("start")));
        const auto end = Values::jsonText(o.value(QLatin1String("end")));
        const QDateTime startWritten = start ? parseText(*start) : QDateTime();
        const QDateTime endWritten = end ? parseText(*end) : QDateTime();
        const QJsonValue titleValue = o.value(QLatin1String("title"));
        // A programme without a title is still worth watching; a title that is not text is unreadable.
        const auto title = titleValue.isUndefined() || titleValue.isNull()
            ? std::optional<QString>(QString())
            : (titleValue.isString() ? decodeTitle(titleValue.toString()) : std::nullopt);
        // The texts build the timeshift address: they must name a span too.
        if (!startWritten.isValid() || !endWritten.isValid() || endWritten <= startWritten || !title) {
            ++out.skipped;
            continue;
        }
        p.start = *start;
        p.end = *end;
        p.title = *title;
        const auto startStamp = stampOf(o.value(QLatin1String("start_timestamp")));
        const auto stopStamp = stampOf(o.value(QLatin1String("stop_timestamp")));
        if (startStamp && stopStamp) {
            p.startAt = *startStamp;
            p.endAt = *stopStamp;
        } else {
            // No stamps: the texts name local date-times (a text with its own zone names that instant;
            // parseText holds a text without one in UTC).
            const auto local = [](const QDateTime &w) {
                return w.timeSpec() == Qt::UTC ? QDateTime(w.date(), w.time(), Qt::LocalTime)
                                               : w.toLocalTime();
            };
            p.startAt = local(startWritten);
            p.endAt = local(endWritten);
        }
        // A programme that ends before it starts cannot be played back.
        if (!p.startAt.isValid() || !p.endAt.isValid() || p.endAt <= p.startAt) {
            ++out.skipped;
            continue;
        }
        kept.append(std::move(p));
    }

    // Days come newest first; each lists its programmes in start order.
    std::stable_sort(kept.begin(), kept.end(),
        [](const Programme &a, const Programme &b) { return a.startAt < b.startAt; });
    QHash<QDate, qsizetype> dayAt;
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        const QDate date = it->startAt.date();
        if (dayAt.contains(date)) continue;
        dayAt.insert(date, out.days.size());
        out.days.append(Day { date, {} });
    }
    for (Programme &p : kept)
        out.days[dayAt.value(p.startAt.date())].programmes.append(std::move(p));
    return out;
}

} // namespace ArchiveListing
