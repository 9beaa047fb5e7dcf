#pragma once

// The stored programme guide: reading an account's guide into memory, replacing it, and the questions
// the screens ask of it (now and next, the coming programmes of a channel).

#include "guide/epg_guide.h"
#include "guide/xmltv_reader.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

class SqliteDb;

namespace GuideStore {

// The account's EPG rows ordered by start (rows with the same start in stored order). A row whose start
// or stop cannot be read is left out. The guide reads its descriptions from the database file when asked
// (a database in memory has no file: there the guide keeps them). Read from the guide's load snapshot
// when that matches the rows (see guide/guide_snapshot.h), else from the rows.
EpgGuide read(SqliteDb &db, const QString &accountKey);
// In one transaction: the account's EPG rows are replaced by the guide's programmes, in the guide's order,
// with their load snapshot.
void write(SqliteDb &db, const QString &accountKey, const EpgGuide &guide);

// Replaces the account's guide with the programmes handed to it (a guide of a million programmes is never
// held whole: the descriptions wait in a temporary file), all in one transaction with its load snapshot:
// nothing of it is visible before commit(), and a failure, or an installer dropped without commit(),
// leaves the previous guide and its snapshot whole. The rows are written ordered by start, all at commit():
// until then the installer does not touch the database. Lives on the connection's thread.
class Installer final : public Xmltv::Sink
{
public:
    Installer(SqliteDb &db, const QString &accountKey);
    ~Installer() override;
    Installer(const Installer &) = delete;
    Installer &operator=(const Installer &) = delete;

    void add(std::string_view channel, qint64 startMs, qint64 stopMs, std::optional<std::string_view> title,
        std::optional<std::string_view> desc) override;
    [[nodiscard]] size_t size() const;
    // Commits the rows and gives the guide in memory.
    EpgGuide commit();

private:
    struct Private;
    class RowFeed;
    std::unique_ptr<Private> d;
};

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
