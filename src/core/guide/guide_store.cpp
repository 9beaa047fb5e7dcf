#include "guide/guide_store.h"

#include "db/raw_statement.h"
#include "db/sqlite_db.h"
#include "guide/guide_snapshot.h"
#include "util/hand_off.h"
#include "util/off_thread.h"

#include <QLoggingCategory>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <numeric>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcGuideStore, "zentora.guide")

namespace {

const QString kNoEpg = QStringLiteral("NO EPG FOUND");

qint64 wholeSeconds(qint64 ms)
{
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// A database that lives in the connection only: no other connection can read its descriptions later.
bool inMemory(const SqliteDb &db)
{
    const QString path = db.path();
    return path.isEmpty() || path == QLatin1String(":memory:")
        || path.startsWith(QLatin1String("file::memory:"));
}

// The descriptions of a stored guide, read by row id through a connection of their own: asked for from
// any thread (the lines on screen, one channel's list), a few at a time.
class StoredDescriptions final : public DescriptionSource
{
public:
    explicit StoredDescriptions(QString path)
        : m_path(std::move(path))
    { }
    ~StoredDescriptions() override { close(); }

    std::vector<OptText> read(std::span<const qint64> rowIds) override
    {
        std::vector<OptText> out(rowIds.size());
        std::lock_guard lock(m_mutex);
        if (!open()) return out;
        // One read transaction for the batch.
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < rowIds.size(); ++i) {
            sqlite3_bind_int64(m_stmt, 1, rowIds[i]);
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW) {
                if (const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, 0)))
                    out[i] = QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, 0));
            } else if (rc != SQLITE_DONE) {
                qCDebug(lcGuideStore) << "guide description not read:" << sqlite3_errmsg(m_db);
            }
            sqlite3_reset(m_stmt);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        return out;
    }

private:
    bool open()
    {
        if (m_stmt) return true;
        // Never creates the file: a guide outliving its database reads no descriptions.
        if (sqlite3_open_v2(
                m_path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                != SQLITE_OK
            || sqlite3_prepare_v2(m_db, "SELECT desc FROM EPG WHERE id=?", -1, &m_stmt, nullptr)
                != SQLITE_OK) {
            qCDebug(lcGuideStore) << "guide descriptions cannot be read:"
                                  << (m_db ? sqlite3_errmsg(m_db) : "out of memory");
            close();
            return false;
        }
        // A writer in rollback-journal mode holds readers off while it commits.
        sqlite3_busy_timeout(m_db, 250);
        return true;
    }
    void close()
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    QString m_path;
    std::mutex m_mutex;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

std::shared_ptr<DescriptionSource> descriptionsOf(const SqliteDb &db)
{
    return inMemory(db) ? nullptr : std::make_shared<StoredDescriptions>(db.path());
}

EpgGuide readAll(SqliteDb &db, const QString &accountKey)
{
    const bool keepDescriptions = inMemory(db);
    // "+userid": read in row order (stored order) by a scan, never row by row through an index that an
    // earlier version may have left in the file. The descriptions, most of the bytes, are not read.
    RawStatement st(db,
        keepDescriptions ? "SELECT id, channel, start, stop, title, desc FROM EPG WHERE +userid=? ORDER BY id"
                         : "SELECT id, channel, start, stop, title FROM EPG WHERE +userid=? ORDER BY id");
    const QByteArray key = accountKey.toUtf8();
    st.bind(1, std::string_view(key.constData(), size_t(key.size())));
    // No room reserved ahead: counting the rows would read the whole table once more, and the arrays
    // grow in a few steps.
    EpgGuideBuilder builder(accountKey, keepDescriptions);
    GuideTime::LocalZone zone;
    qint64 unreadable = 0;
    while (st.step()) {
        const auto start = zone.parse(st.text(2).value_or(std::string_view()));
        const auto stop = zone.parse(st.text(3).value_or(std::string_view()));
        // A row written by another program, or damaged, costs that row only, not the whole guide.
        if (!start || !stop) {
            ++unreadable;
            continue;
        }
        builder.add(st.text(1).value_or(std::string_view()), *start, *stop, st.text(4),
            keepDescriptions ? st.text(5) : std::nullopt, st.integer(0));
    }
    if (unreadable > 0) qCDebug(lcGuideStore) << unreadable << "guide rows with an unreadable time left out";
    // Rows are stored in the order the guide's document gave them (mostly channel by channel).
    builder.sortByStart();
    return builder.finish(descriptionsOf(db));
}

// Deletes the account's guide rows with their snapshot, inside the caller's transaction.
void deleteGuide(SqliteDb &db, std::string_view key)
{
    // With no other account's guide in the table, emptying it is far quicker than a delete by condition.
    RawStatement others(db, "SELECT 1 FROM EPG WHERE userid<>? LIMIT 1");
    others.bind(1, key);
    if (others.step()) {
        RawStatement del(db, "DELETE FROM EPG WHERE userid=?");
        del.bind(1, key);
        del.step();
        GuideSnapshot::forget(db, key);
    } else {
        db.exec(QStringLiteral("DELETE FROM EPG"));
        GuideSnapshot::forget(db, std::nullopt);
    }
}

constexpr const char *kInsert = "INSERT INTO EPG(userid,channel,start,stop,desc,title) VALUES(?,?,?,?,?,?)";

void writeAll(SqliteDb &db, const QString &accountKey, const EpgGuide &guide)
{
    const QByteArray key = accountKey.toUtf8();
    const std::string_view keyView(key.constData(), size_t(key.size()));
    SqlTransaction tx(db);
    const qint64 sequence = GuideSnapshot::sequence(db);
    deleteGuide(db, keyView);
    const EpgGuide::Data &d = guide.data();
    // The rows as a load reads them back: times through their stored form, ordered by start.
    EpgGuideBuilder stored(accountKey, inMemory(db));
    stored.reserve(d.start.size());
    RawStatement insert(db, kInsert);
    insert.bind(1, keyView);
    GuideTime::LocalZone zone;
    char start[23], stop[23];
    auto text = [&](quint32 id) -> std::optional<std::string_view> {
        if (id == StringPool::kNull) return std::nullopt;
        return d.texts.view(id);
    };
    // A guide that reads its descriptions from a database gets them in batches.
    constexpr size_t kBatch = 4096;
    std::vector<OptText> descs;
    std::vector<quint32> batch;
    QByteArray descUtf8;
    for (size_t i = 0; i < d.start.size(); ++i) {
        zone.format(d.start[i], start);
        zone.format(d.stopMs(i), stop);
        insert.bind(2, d.channels.view(d.channel[i]));
        insert.bind(3, std::string_view(start, 23));
        insert.bind(4, std::string_view(stop, 23));
        std::optional<std::string_view> descView;
        if (!d.desc.empty()) {
            descView = text(d.desc[i]);
        } else {
            if (i % kBatch == 0) {
                batch.resize(std::min(kBatch, d.start.size() - i));
                std::iota(batch.begin(), batch.end(), quint32(i));
                descs = guide.descs(batch);
            }
            const OptText &desc = descs[i % kBatch];
            descUtf8 = desc ? desc->toUtf8() : QByteArray();
            if (desc) descView = std::string_view(descUtf8.constData(), size_t(descUtf8.size()));
        }
        insert.bind(5, descView);
        insert.bind(6, text(d.title[i]));
        insert.step();
        insert.reset();
        const auto readStart = zone.parse(std::string_view(start, 23));
        const auto readStop = zone.parse(std::string_view(stop, 23));
        if (readStart && readStop) {
            stored.add(d.channels.view(d.channel[i]), *readStart, *readStop, text(d.title[i]), descView,
                sqlite3_last_insert_rowid(db.handle()));
        }
    }
    stored.sortByStart();
    const EpgGuide snapshot = stored.finish();
    GuideSnapshot::store(db, keyView, sequence, &snapshot);
    tx.commit();
}

QString programmeLine(const EpgGuide &guide, qsizetype i, QStringView hourPattern)
{
    return epgDateConvert(QDateTime::fromMSecsSinceEpoch(guide.startMs(i), Qt::LocalTime), hourPattern)
        + QLatin1Char('/')
        + epgDateConvert(QDateTime::fromMSecsSinceEpoch(guide.stopMs(i), Qt::LocalTime), hourPattern)
        + QStringLiteral(" - ") + guide.title(i).value_or(QString());
}

} // namespace

namespace GuideStore {

EpgGuide read(SqliteDb &db, const QString &accountKey)
{
    // One read transaction: the snapshot's checks, and the read of whichever source they chose, see the
    // same file.
    const bool own = sqlite3_get_autocommit(db.handle()) != 0;
    if (own) db.exec(QStringLiteral("BEGIN"));
    try {
        std::optional<EpgGuide> guide;
        try {
            guide = GuideSnapshot::load(db, accountKey, inMemory(db), descriptionsOf(db));
        } catch (const DbError &e) {
            qCDebug(lcGuideStore) << "guide snapshot not read:" << e.what();
        }
        if (!guide) guide = readAll(db, accountKey);
        if (own) db.exec(QStringLiteral("COMMIT"));
        return std::move(*guide);
    } catch (...) {
        if (own) sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void write(SqliteDb &db, const QString &accountKey, const EpgGuide &guide)
{
    writeAll(db, accountKey, guide);
}

// While the document is read, the programmes are held compactly (times, channel and title references)
// and their descriptions, most of a guide's bytes, go to a spill file in document order. The rows are
// written at commit, ordered by start. A document is a few runs of programmes in time order (one per
// channel, usually): ordered by start, each run's descriptions are still taken in file order, so a small
// buffer per run reads them back sequentially.
struct Installer::Private
{
    static constexpr quint32 kNoDesc = 0xffffffffu; // a programme without a description

    Private(SqliteDb &db, const QString &accountKey)
        : db(db)
        , key(accountKey.toUtf8())
        , builder(accountKey, inMemory(db))
        , spill(std::tmpfile())
    {
        if (!spill) throw DbError("no temporary file for the guide's descriptions");
        static constexpr size_t kBuffer = 1 << 20;
        std::setvbuf(spill, nullptr, _IOFBF, kBuffer);
    }
    ~Private()
    {
        if (spill) std::fclose(spill);
    }

    // Reads one run's descriptions in order, through its `chunk` bytes of buffer.
    struct Run
    {
        qint64 next = 0; // file offset of the run's next description
        char *buffer = nullptr; // the file's bytes from bufferAt on
        size_t held = 0;
        qint64 bufferAt = 0;
    };
    std::string_view take(Run &run, quint32 length, size_t chunk, std::string &large)
    {
        const qint64 at = run.next;
        run.next += length;
        if (at >= run.bufferAt && run.next <= run.bufferAt + qint64(run.held))
            return std::string_view(run.buffer + (at - run.bufferAt), length);
        if (length > chunk) {
            large.resize(length);
            readAt(large.data(), length, at);
            return large;
        }
        run.held = size_t(readAt(run.buffer, chunk, at, true));
        run.bufferAt = at;
        if (run.held < length) throw DbError("the guide's descriptions could not be read back");
        return std::string_view(run.buffer, length);
    }
    qint64 readAt(char *out, size_t size, qint64 offset, bool partial = false)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pread(fileno(spill), out + done, size - done, off_t(offset + qint64(done)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        if (done < size && !partial) throw DbError("the guide's descriptions could not be read back");
        return qint64(done);
    }

    SqliteDb &db;
    QByteArray key;
    std::optional<SqlTransaction> tx; // from commit() on
    EpgGuideBuilder builder;
    std::FILE *spill = nullptr;
    qint64 sequence = 0; // EPG's before the install
    qint64 spilled = 0;
    std::vector<quint32> runFirst; // the first programme of each run
    std::vector<qint64> runOffset; // where each run's descriptions begin in the spill file
    qint64 lastStart = 0;

    // The run a programme of the document belongs to.
    [[nodiscard]] size_t runOf(quint32 programme) const
    {
        return size_t(std::upper_bound(runFirst.begin(), runFirst.end(), programme) - runFirst.begin() - 1);
    }
};

// Makes the rows' values in start order on a thread of its own while the rows before them are written:
// formatting and checking two times and reading a description back from the spill file per row is a
// fifth of the write of a million rows, and the write itself can use only one core. The entries come
// from a merge of the document's runs (its columns as parsed), or in a document of too many runs for a
// merge from the columns already put in order.
class Installer::RowFeed
{
public:
    // The rows of a batch ready to be bound: their times in stored form and their descriptions.
    struct Batch
    {
        static constexpr size_t kRows = 1024;
        size_t rows = 0;
        std::vector<std::array<char, 46>> times = std::vector<std::array<char, 46>>(kRows); // start, stop
        std::vector<std::pair<size_t, quint32>> descs = std::vector<std::pair<size_t, quint32>>(kRows);
        std::vector<quint32> entries = std::vector<quint32>(kRows); // each row's entry in the columns
        std::string text; // the batch's descriptions, back to back

        [[nodiscard]] std::optional<std::string_view> desc(size_t k) const
        {
            const auto [at, length] = descs[k];
            if (length == Private::kNoDesc) return std::nullopt;
            return std::string_view(text.data() + at, length);
        }
    };

    // An entry's times as a load reads them back; `entry` is its place in start order.
    struct Retime
    {
        size_t entry = 0;
        qint64 startMs = 0, stopMs = 0;
    };
    struct Outcome
    {
        bool readable = true;
        std::vector<Retime> retimes;
    };

    // Without a merge, the columns are in order, and each entry's place in the document is `order`
    // (empty when the document was in order).
    RowFeed(Private &d, std::optional<StartMerge> merge, const std::vector<quint32> &order, size_t chunk)
        : m_d(d)
        , m_merge(std::move(merge))
        , m_order(order)
        , m_chunk(chunk)
        , m_readers(std::max<size_t>(1, d.runFirst.size()))
    {
        // The runs' buffers are one block with pages of its own, handed back whole when the feed goes:
        // thousands of small ones would stay resident in the heap after it, adding their megabytes to the
        // rest of the install's peak.
        m_buffers.reset(new char[m_readers.size() * chunk]);
        for (size_t r = 0; r < m_readers.size(); ++r) {
            if (r < d.runFirst.size()) m_readers[r].next = d.runOffset[r];
            m_readers[r].buffer = m_buffers.get() + r * chunk;
        }
        for (auto &b : m_batches) {
            b.text.reserve(size_t(256) << 10);
            m_handOff.addFree(&b);
        }
        m_thread = std::thread([this] { produce(); });
    }
    ~RowFeed() { stop(); }
    RowFeed(const RowFeed &) = delete;
    RowFeed &operator=(const RowFeed &) = delete;

    // The next batch in order; null after the last (or when making them failed: finish() says why).
    const Batch *next() { return m_handOff.takeReady(); }
    void done(const Batch *batch) { m_handOff.giveBack(const_cast<Batch *>(batch)); }
    // Waits for the thread; rethrows what stopped it.
    Outcome finish()
    {
        stop();
        if (m_error) std::rethrow_exception(m_error);
        return std::move(m_outcome);
    }

private:
    void stop()
    {
        m_handOff.cancel();
        if (m_thread.joinable()) m_thread.join();
    }

    void produce()
    {
        try {
            make();
        } catch (...) {
            m_error = std::current_exception();
        }
        m_handOff.end();
    }

    void make()
    {
        const EpgGuide::Data &g = m_d.builder.data();
        const size_t n = g.start.size();
        std::string large;
        GuideTime::LocalZone zone;
        for (size_t i = 0; i < n;) {
            Batch *b = m_handOff.takeFree();
            if (!b) return;
            b->rows = std::min(Batch::kRows, n - i);
            b->text.clear();
            for (size_t k = 0; k < b->rows; ++k, ++i) {
                quint32 entry = quint32(i), run = 0;
                if (!m_merge)
                    run = quint32(m_d.runOf(m_order.empty() ? entry : m_order[i]));
                else if (!m_merge->next(entry, run))
                    throw DbError("the guide's rows could not be put in order");
                b->entries[k] = entry;
                quint32 length = 0;
                std::memcpy(
                    &length, m_d.take(m_readers[run], sizeof length, m_chunk, large).data(), sizeof length);
                b->descs[k] = { b->text.size(), length };
                if (length != Private::kNoDesc)
                    b->text.append(m_d.take(m_readers[run], length, m_chunk, large));
                char *start = b->times[k].data();
                char *stop = start + 23;
                zone.format(g.start[entry], start);
                zone.format(g.stopMs(entry), stop);
                const auto readStart = zone.parse(std::string_view(start, 23));
                const auto readStop = zone.parse(std::string_view(stop, 23));
                if (!readStart || !readStop)
                    m_outcome.readable = false;
                else if (*readStart != g.start[entry] || *readStop != g.stopMs(entry))
                    m_outcome.retimes.push_back({ i, *readStart, *readStop });
            }
            m_handOff.handOver(b);
        }
    }

    Private &m_d;
    std::optional<StartMerge> m_merge;
    const std::vector<quint32> &m_order;
    const size_t m_chunk;
    std::vector<Private::Run> m_readers;
    std::unique_ptr<char[]> m_buffers;
    std::array<Batch, 4> m_batches;
    HandOff<Batch> m_handOff;
    std::exception_ptr m_error;
    Outcome m_outcome;
    std::thread m_thread;
};

Installer::Installer(SqliteDb &db, const QString &accountKey)
    : d(std::make_unique<Private>(db, accountKey))
{ }

Installer::~Installer() = default;

void Installer::add(std::string_view channel, qint64 startMs, qint64 stopMs,
    std::optional<std::string_view> title, std::optional<std::string_view> desc)
{
    const size_t n = d->builder.size();
    if (n == 0 || startMs < d->lastStart) {
        d->runFirst.push_back(quint32(n));
        d->runOffset.push_back(d->spilled);
    }
    d->lastStart = startMs;
    // Each description goes to the file after its length (kNoDesc: none), so that the install holds
    // nothing per programme for them.
    const quint32 length = desc ? quint32(desc->size()) : Private::kNoDesc;
    if (std::fwrite(&length, sizeof length, 1, d->spill) != 1
        || (desc && !desc->empty() && std::fwrite(desc->data(), 1, desc->size(), d->spill) != desc->size()))
        throw DbError("the guide's descriptions could not be written to a temporary file");
    d->spilled += qint64(sizeof length) + (desc ? qint64(desc->size()) : 0);
    d->builder.add(channel, startMs, stopMs, title, desc);
}

size_t Installer::size() const
{
    return d->builder.size();
}

EpgGuide Installer::commit()
{
    if (std::fflush(d->spill) != 0) throw DbError("the guide's descriptions could not be written");
    // The file is written only from here on, in one transaction: the parse, which can follow a slow
    // download for minutes, holds no lock that would keep the program's other writes waiting.
    d->tx.emplace(d->db);
    d->sequence = GuideSnapshot::sequence(d->db);
    deleteGuide(d->db, std::string_view(d->key.constData(), size_t(d->key.size())));
    const EpgGuide::Data &g = d->builder.data();
    const size_t n = g.start.size();
    // A document of a few runs (one per channel, usually) is merged as it is written, and its columns are
    // put in order only after, when the feed's buffers are gone: the install's peak holds the columns and
    // either the buffers or the sort's order, never both. A document of too many runs for a merge is put
    // in order first.
    const size_t runs = std::max<size_t>(1, d->runFirst.size());
    const bool merged = StartMerge::pays(runs, n);
    std::vector<quint32> order;
    if (!merged) order = d->builder.sortByStart();

    // Some megabytes of buffers in all, split between the runs; past some thousands of runs each
    // description is read on its own instead, so that a document in no order costs no buffer a run.
    constexpr size_t kBuffers = size_t(8) << 20, kLeastChunk = 512;
    const size_t chunk
        = runs > kBuffers / kLeastChunk ? 0 : std::clamp<size_t>(kBuffers / runs, kLeastChunk, 64 << 10);
    std::optional<RowFeed> feed(std::in_place, *d,
        merged ? std::optional<StartMerge>(std::in_place, g.start, d->runFirst) : std::nullopt, order, chunk);

    RawStatement insert(d->db, kInsert);
    insert.bind(1, std::string_view(d->key.constData(), size_t(d->key.size())));
    // Row ids grow by one per insert here (no other writer inside the transaction): the first one says
    // them all, checked against the last.
    qint64 firstRowId = 0;
    size_t i = 0;
    while (const RowFeed::Batch *batch = feed->next()) {
        for (size_t k = 0; k < batch->rows; ++k, ++i) {
            const quint32 e = batch->entries[k];
            insert.bind(2, g.channels.view(g.channel[e]));
            insert.bind(3, std::string_view(batch->times[k].data(), 23));
            insert.bind(4, std::string_view(batch->times[k].data() + 23, 23));
            insert.bind(5, batch->desc(k));
            insert.bind(
                6, g.title[e] == StringPool::kNull ? std::nullopt : std::optional(g.texts.view(g.title[e])));
            insert.step();
            insert.reset();
            if (i == 0) firstRowId = sqlite3_last_insert_rowid(d->db.handle());
        }
        feed->done(batch);
    }
    const RowFeed::Outcome made = feed->finish();
    // Its buffers, and what said where each row's description was, go before the columns are put in
    // order and the guide builds its per-channel lists.
    feed.reset();
    std::vector<quint32>().swap(order);
    if (i != n) throw DbError("the guide's rows were not all written");
    // The same order as the merge's (by start, ties in document order): entry k is the k-th row written.
    if (merged) d->builder.sortByStart();
    // The guide holds the times as a load reads them back from their stored form: they differ only for
    // a local time that names two instants (when clocks go back).
    for (const RowFeed::Retime &r : made.retimes)
        d->builder.retime(r.entry, r.startMs, r.stopMs);
    const bool readable = made.readable, retimed = !made.retimes.empty();
    std::fclose(d->spill);
    d->spill = nullptr;
    if (n > 0 && sqlite3_last_insert_rowid(d->db.handle()) != firstRowId + qint64(n) - 1)
        throw DbError("the guide's rows were not numbered in order");
    if (retimed) {
        std::vector<qint64> rowIds(n);
        std::iota(rowIds.begin(), rowIds.end(), firstRowId);
        d->builder.setRowIds(std::move(rowIds));
        d->builder.sortByStart();
    } else if (n > 0) {
        d->builder.setFirstRowId(firstRowId);
    }
    EpgGuide guide = d->builder.finish(descriptionsOf(d->db));
    GuideSnapshot::store(d->db, std::string_view(d->key.constData(), size_t(d->key.size())), d->sequence,
        readable ? &guide : nullptr);
    d->tx->commit();
    return guide;
}

NowAndNext nowAndNext(const EpgGuide &guide, const QString &channelId, qint64 nowMs, QStringView hourPattern)
{
    const auto entries = guide.entriesOf(channelId);
    const qint64 now = wholeSeconds(nowMs);
    NowAndNext out { QStringList(4, kNoEpg), QStringList(4, QString()), 0 };

    std::optional<qsizetype> current;
    for (const quint32 k : entries) {
        if (wholeSeconds(guide.startMs(k)) <= now && wholeSeconds(guide.stopMs(k)) >= now) {
            current = k;
            break;
        }
    }
    if (!current || guide.title(*current).value_or(QString()).isEmpty()) return out;

    const qint64 length = wholeSeconds(guide.stopMs(*current) - guide.startMs(*current));
    out.progress = length > 0 ? double(wholeSeconds(nowMs - guide.startMs(*current))) / double(length) : 0.0;
    QList<qsizetype> shown { *current };
    for (int line = 0; line < 4; ++line) {
        const qsizetype k = shown.at(line);
        out.titles[line] = programmeLine(guide, k, hourPattern);
        if (line == 3) break;
        // The next line: the first programme of the channel starting when this one ends or later. One
        // already shown (a zero-length programme at that moment) is not shown twice.
        const qint64 from = guide.stopMs(k);
        std::optional<qsizetype> next;
        for (const quint32 e : entries) {
            if (guide.startMs(e) >= from && !shown.contains(qsizetype(e))) {
                next = e;
                break;
            }
        }
        if (!next) break;
        shown.append(*next);
    }
    std::vector<quint32> entriesShown(shown.begin(), shown.end());
    const std::vector<OptText> descs = guide.descs(entriesShown);
    for (size_t line = 0; line < descs.size(); ++line)
        out.descs[qsizetype(line)] = descs[line].value_or(QString());
    return out;
}

QList<Epg> upcoming(const EpgGuide &guide, const QString &channelId, qint64 nowMs)
{
    const qint64 now = wholeSeconds(nowMs);
    std::vector<quint32> coming;
    for (const quint32 k : guide.entriesOf(channelId)) {
        if (wholeSeconds(guide.stopMs(k)) >= now) coming.push_back(k);
    }
    return guide.records(coming);
}

QCoro::Task<QList<Epg>> startingFrom(QList<Epg> list, qint64 timeMs)
{
    auto search = [list = std::move(list), timeMs] {
        QList<Epg> out;
        for (const Epg &e : list) {
            if (e.start.toMSecsSinceEpoch() >= timeMs) out.append(e);
        }
        return out;
    };
    co_return co_await offThread(std::move(search));
}

} // namespace GuideStore
