#pragma once

#include <QDateTime>
#include <QString>

// The text form of a section's last successful download, kept in the account's row:
// "yyyy-MM-dd HH:mm:ss.ffffff" in local time. Our clock has millisecond precision, so the
// microsecond part below the millisecond is always zero and the fraction is written with three
// digits; rows written by other writers may carry six. Both, and a text without a fraction, parse.
namespace LastUpdate {

[[nodiscard]] QString format(const QDateTime &localTime);
// An invalid QDateTime when the text is not in that form ("" means never downloaded).
[[nodiscard]] QDateTime parse(const QString &text);

// Whole hours from `since` to `now`, the remainder dropped (a time in the future gives a negative or zero
// count).
[[nodiscard]] qint64 wholeHoursBetween(const QDateTime &since, const QDateTime &now);

// The dashboard's rule: a section must be downloaded again when it never was, or when more whole
// hours than its interval have passed. An interval that is not a number counts as 24 hours, and a
// last-update text that does not parse as never downloaded.
[[nodiscard]] bool isDue(const QString &lastUpdateText, const QString &intervalHours, const QDateTime &now);

} // namespace LastUpdate
