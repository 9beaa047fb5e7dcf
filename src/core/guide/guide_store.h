#pragma once

// The stored programme guide: reading an account's guide into memory, replacing it, and the questions
// the screens ask of it (now and next, the coming programmes of a channel).

#include "guide/epg_guide.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

class SqliteDb;

namespace GuideStore {

// The account's EPG rows in stored order (ascending start). A row whose start or stop cannot be read is
// left out.
EpgGuide read(SqliteDb &db, const QString &accountKey);
// In one transaction: the account's EPG rows are replaced by the guide's programmes, in the guide's order.
void write(SqliteDb &db, const QString &accountKey, const EpgGuide &guide);

// The four lines of a guide channel at a time: the current programme and the next three, each
// "HH:mm/HH:mm - title" with its description, and the elapsed share of the current one. The times follow
// the hour pattern (see epgDateConvert).
struct NowAndNext
{
    QStringList titles;
    QStringList descs;
    double progress = 0;
};
NowAndNext nowAndNext(
    const EpgGuide &guide, const QString &channelId, qint64 nowMs, QStringView hourPattern = u"HH");
// The channel's programmes in stored order whose stop is not before the time.
QList<Epg> upcoming(const EpgGuide &guide, const QString &channelId, qint64 nowMs);
// The entries of the list whose start is at or after the time (ms since the epoch), in list order. Runs
// on a background worker.
QCoro::Task<QList<Epg>> startingFrom(QList<Epg> list, qint64 timeMs);

} // namespace GuideStore
