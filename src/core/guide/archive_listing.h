#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A live channel's archive as the server lists it ("get_simple_data_table"): the programmes that can be
// watched again, grouped by day. Pure functions of the reply, so any byte sequence may be given.
namespace ArchiveListing {

// One archived programme.
struct Programme
{
    // The times as the server wrote them: the timeshift address is built from these texts.
    QString start;
    QString end;
    // Decoded from Base64, then UTF-8.
    QString title;
    // The instants, in local time: from the reply's Unix time stamps where it has both, else the texts
    // read as local date-times. A server in another zone writes its own wall-clock time in the texts,
    // so only the stamps put a programme on the day the user saw it.
    QDateTime startAt;
    QDateTime endAt;
};

// The programmes that start on one local day, in start order.
struct Day
{
    QDate date;
    QList<Programme> programmes;
};

struct Listing
{
    // The reply was a JSON object whose "epg_listings" is a list (possibly empty).
    bool answered = false;
    // Newest day first.
    QList<Day> days;
    // Entries left out because they could not be read (a title that is not Base64 of UTF-8, a time that
    // does not parse or ends before it starts, an entry that is not an object).
    int skipped = 0;
};

// Reads a reply. Keeps the entries that have ended and are archived (now_playing 0 and has_archive 1,
// as numbers or as texts; an entry without now_playing is not kept), leaves out the unreadable ones
// (one bad entry does not cost the others), and groups the rest by the day they start on, so that each
// programme is listed under exactly one day and a day's count is the number of its programmes.
[[nodiscard]] Listing read(const QByteArray &body);

// "dd-MMM-yyyy" with English month abbreviations (01-Mar-2024).
[[nodiscard]] QString dayText(QDate date);

// A server time text ("2024-03-01 20:00:00"; date and time separated by a blank or "T"; seconds,
// fraction and zone optional) as written, without converting it to another zone. Invalid when it does
// not parse.
[[nodiscard]] QDateTime parseText(const QString &text);

// What a timeshift address says of a programme: its whole minutes from start to end (truncated toward
// zero) and its start as "yyyy-MM-dd:HH-mm", both from the server's own texts.
struct Timeshift
{
    qint64 minutes = 0;
    QString startText;
};
// None when a text does not parse.
[[nodiscard]] std::optional<Timeshift> timeshift(const QString &start, const QString &end);

} // namespace ArchiveListing
