#include "guide/guide_store.h"

#include "db/sqlite_db.h"
#include "util/off_thread.h"

#include <QLoggingCategory>

#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcGuideStore, "zentora.guide")

namespace {

const QString kNoEpg = QStringLiteral("NO EPG FOUND");

qint64 wholeSeconds(qint64 ms)
{
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// A prepared statement of the raw API: the guide moves a million rows, without a QVariant per value.
class RawStatement
{
public:
    RawStatement(SqliteDb &db, const char *sql)
        : m_db(db.handle())
    {
        check(sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr));
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DbError(std::string("guide statement failed: ") + sqlite3_errmsg(m_db));
    }
    // Texts are bound without a copy: they must stay valid until the next step.
    void bind(int i, std::string_view text)
    {
        check(sqlite3_bind_text(m_stmt, i, text.data(), int(text.size()), SQLITE_STATIC));
    }
    void bind(int i, std::optional<std::string_view> text)
    {
        if (text)
            bind(i, *text);
        else
            check(sqlite3_bind_null(m_stmt, i));
    }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        check(rc);
        return rc == SQLITE_ROW;
    }
    void reset() { sqlite3_reset(m_stmt); }
    [[nodiscard]] std::optional<std::string_view> text(int i) const
    {
        // NULL reads as a null pointer (an empty text is never one).
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        if (!p) return std::nullopt;
        return std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i)));
    }
    [[nodiscard]] qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

EpgGuide readAll(SqliteDb &db, const QString &accountKey)
{
    // Enough room from the start saves growing a million-entry guide. The table's row count bounds the
    // account's (and SQLite counts a table without reading its rows); the span of the row numbers does
    // not, as it grows with every reinstall.
    const qint64 estimate = db.scalar(QStringLiteral("SELECT COUNT(*) FROM EPG")).toLongLong();
    // "+userid": read in row order (stored order) by a scan, never row by row through an index that an
    // earlier version may have left in the file.
    RawStatement st(db, "SELECT id, channel, start, stop, title, desc FROM EPG WHERE +userid=? ORDER BY id");
    const QByteArray key = accountKey.toUtf8();
    st.bind(1, std::string_view(key.constData(), size_t(key.size())));
    EpgGuideBuilder builder(accountKey);
    builder.reserve(size_t(std::clamp<qint64>(estimate, 0, 50000000)));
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
        builder.add(
            st.text(1).value_or(std::string_view()), *start, *stop, st.text(4), st.text(5), st.integer(0));
    }
    if (unreadable > 0) qCDebug(lcGuideStore) << unreadable << "guide rows with an unreadable time left out";
    return builder.finish();
}

void writeAll(SqliteDb &db, const QString &accountKey, const EpgGuide &guide)
{
    const QByteArray key = accountKey.toUtf8();
    const std::string_view keyView(key.constData(), size_t(key.size()));
    SqlTransaction tx(db);
    {
        // With no other account's guide in the table, emptying it is far quicker than a delete by condition.
        RawStatement others(db, "SELECT 1 FROM EPG WHERE userid<>? LIMIT 1");
        others.bind(1, keyView);
        if (others.step()) {
            RawStatement del(db, "DELETE FROM EPG WHERE userid=?");
            del.bind(1, keyView);
            del.step();
        } else {
            db.exec(QStringLiteral("DELETE FROM EPG"));
        }
    }
    const EpgGuide::Data &d = guide.data();
    RawStatement insert(db, "INSERT INTO EPG(userid,channel,start,stop,desc,title) VALUES(?,?,?,?,?,?)");
    insert.bind(1, keyView);
    GuideTime::LocalZone zone;
    char start[23], stop[23];
    auto text = [&](quint32 id) -> std::optional<std::string_view> {
        if (id == StringPool::kNull) return std::nullopt;
        return d.texts.view(id);
    };
    for (size_t i = 0; i < d.start.size(); ++i) {
        zone.format(d.start[i], start);
        zone.format(d.stop[i], stop);
        insert.bind(2, d.channels.view(d.channel[i]));
        insert.bind(3, std::string_view(start, 23));
        insert.bind(4, std::string_view(stop, 23));
        insert.bind(5, text(d.desc[i]));
        insert.bind(6, text(d.title[i]));
        insert.step();
        insert.reset();
    }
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
    return readAll(db, accountKey);
}

void write(SqliteDb &db, const QString &accountKey, const EpgGuide &guide)
{
    writeAll(db, accountKey, guide);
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
        out.descs[line] = guide.desc(k).value_or(QString());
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
    return out;
}

QList<Epg> upcoming(const EpgGuide &guide, const QString &channelId, qint64 nowMs)
{
    const qint64 now = wholeSeconds(nowMs);
    QList<Epg> out;
    for (const quint32 k : guide.entriesOf(channelId)) {
        if (wholeSeconds(guide.stopMs(k)) >= now) out.append(guide.at(k));
    }
    return out;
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
