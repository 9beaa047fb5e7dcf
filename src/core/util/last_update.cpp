/*
 * Converts the time of a download to text and back, and decides from that text whether a new
 * download is due. isDue() parses the text, counts whole hours up to the time the caller passes in
 * and compares them with the interval. Unreadable input falls back to a default instead of raising
 * an error.
 */
#include "util/last_update.h"

#include <QRegularExpression>

namespace LastUpdate {

QString format(const QDateTime &localTime)
{
    return localTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDateTime parse(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is a decimal part of the second: ".5" is 500 ms, ".123456" is 123.456 ms.
    const int ms = m.captured(7).leftJustified(6, QLatin1Char('0')).toInt() / 1000;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern checks only digit counts, so 2024-02-30 or 25:00:00 matches and is turned away
    // here.
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::LocalTime);
}

qint64 wholeHoursBetween(const QDateTime &since, const QDateTime &now)
{
    // Integer division truncates toward zero, as the rule drops the remainder.
    return since.msecsTo(now) / (qint64(3600) * 1000);
}

bool isDue(const QString &lastUpdateText, const QString &intervalHours, const QDateTime &now)
{
    if (lastUpdateText.isEmpty()) return true;
    const QDateTime last = parse(lastUpdateText);
    if (!last.isValid()) return true;
    bool ok = false;
    qint64 interval = intervalHours.trimmed().toLongLong(&ok);
    if (!ok) interval = 24;
    // Strictly more: with an interval of 24, 24 h 59 min counts as 24 and is not due, while 25 h
    // is.
    return interval < wholeHoursBetween(last, now);
}

} // namespace LastUpdate
