#include "guide/guide_snapshot.h"

#include "db/raw_statement.h"
#include "db/schema.h"

#include <QLoggingCategory>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <type_traits>

Q_DECLARE_LOGGING_CATEGORY(lcGuideStore)

namespace {

// The earlier layout, still read: 64-bit times and 32-bit channels, no bases.
struct HeaderV1
{
    quint32 magic = 0;
    quint32 flags = 0;
    quint64 entries = 0;
    quint64 channels = 0, channelBytes = 0;
    quint64 texts = 0, textBytes = 0;
    qint64 firstRowId = 0;

    static constexpr quint32 kMagic = 0x5a474c31; // "ZGL1"
};

// The snapshot's bytes: this header, then start, stop, channel, title, (desc,) (row ids,) the channel
// pool's offsets and bytes, the text pool's offsets and bytes. The times are 32-bit seconds from their
// column's base, or 64-bit milliseconds where a flag says so; the stops are 16-bit lengths in seconds
// unless a flag says they are times; the channels and titles 16-bit numbers, or 32-bit. Native byte
// order: the file is read on the machine that wrote it, and the magic tells another order or layout.
// The layout before this one ("ZGL2") had the same header, stops always as times, 32-bit titles.
struct Header
{
    quint32 magic = kMagic;
    quint32 flags = 0;
    quint64 entries = 0;
    quint64 channels = 0, channelBytes = 0;
    quint64 texts = 0, textBytes = 0;
    qint64 firstRowId = 0;
    qint64 startBase = 0, stopBase = 0;

    static constexpr quint32 kMagic = 0x5a474c33; // "ZGL3"
    static constexpr quint32 kMagicV2 = 0x5a474c32; // "ZGL2"
    static constexpr quint32 kRowIds = 1; // explicit row ids (else firstRowId + entry)
    static constexpr quint32 kDescriptions = 2; // the guide keeps its descriptions
    static constexpr quint32 kWideStart = 4;
    static constexpr quint32 kWideStop = 8;
    static constexpr quint32 kWideChannels = 16;
    static constexpr quint32 kWideTitles = 32;
    static constexpr quint32 kStopTimes = 64;

    [[nodiscard]] quint64 entryBytes() const
    {
        return ((flags & kWideStart) ? 8 : 4)
            + (!(flags & kStopTimes)      ? 2
                    : (flags & kWideStop) ? 8
                                          : 4)
            + ((flags & kWideChannels) ? 4 : 2) + ((flags & kWideTitles) ? 4 : 2)
            + ((flags & kDescriptions) ? 4 : 0) + ((flags & kRowIds) ? 8 : 0);
    }
};
static_assert(std::is_trivially_copyable_v<Header>);
static_assert(std::is_trivially_copyable_v<HeaderV1>);

// A table name cannot be a bound parameter, so it replaces %1 here; the values stay as ? for
// bind().
std::string sql(const char *text)
{
    return QString::fromLatin1(text).arg(QLatin1String(Schema::kGuideLoadTable)).toStdString();
}

// The zone's part in turning stored times into instants: its name and its offsets over the guide.
QString zoneSignature(const EpgGuide::Data &d)
{
    QString out = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!d.start.empty()) {
        out += QStringLiteral(" %1 %2")
                   .arg(GuideTime::LocalZone::offsetAt(d.start[0]))
                   .arg(GuideTime::LocalZone::offsetAt(d.start[d.start.size() - 1]));
    }
    return out;
}

// A blob written or read in sections, at most an int's worth of bytes per call.
class Blob
{
public:
    // The row must exist with its blob at full length: an open blob handle can overwrite bytes but
    // not change the size.
    Blob(SqliteDb &db, qint64 rowid, bool write)
        : m_db(db.handle())
    {
        const std::string table = Schema::kGuideLoadTable;
        check(sqlite3_blob_open(m_db, "main", table.c_str(), "data", rowid, write ? 1 : 0, &m_blob));
    }
    ~Blob() { sqlite3_blob_close(m_blob); }
    Blob(const Blob &) = delete;
    Blob &operator=(const Blob &) = delete;

    [[nodiscard]] qint64 size() const { return sqlite3_blob_bytes(m_blob); }
    void seek(qint64 at) { m_at = at; }
    void write(const void *data, size_t size)
    {
        for (size_t done = 0; done < size;) {
            const int n = int(std::min<size_t>(size - done, 1 << 30));
            check(sqlite3_blob_write(m_blob, static_cast<const char *>(data) + done, n, int(m_at)));
            done += size_t(n);
            m_at += n;
        }
    }
    void read(void *out, size_t size)
    {
        for (size_t done = 0; done < size;) {
            const int n = int(std::min<size_t>(size - done, 1 << 30));
            check(sqlite3_blob_read(m_blob, static_cast<char *>(out) + done, n, int(m_at)));
            done += size_t(n);
            m_at += n;
        }
    }
    template<typename T> void write(const std::vector<T> &v) { write(v.data(), v.size() * sizeof(T)); }
    template<typename T> void write(std::span<const T> v) { write(v.data(), v.size() * sizeof(T)); }
    template<typename T> std::vector<T> read(size_t n)
    {
        std::vector<T> v(n);
        read(v.data(), n * sizeof(T));
        return v;
    }

private:
    void check(int rc) const
    {
        // A failing SQLite call throws, so load() can end in a DbError as well as in nullopt.
        if (rc != SQLITE_OK) throw DbError(std::string("guide snapshot: ") + sqlite3_errmsg(m_db));
    }
    sqlite3 *m_db;
    sqlite3_blob *m_blob = nullptr;
    qint64 m_at = 0;
};

// A column's values in the width it has.
template<typename Narrow, typename Wide> void writeColumn(Blob &blob, const TwoWidthColumn<Narrow, Wide> &c)
{
    if (c.wide())
        blob.write(c.wideValues());
    else
        blob.write(c.narrowValues());
}

// Whether the row of that id is still the account's.
bool heldBy(SqliteDb &db, qint64 id, std::string_view key)
{
    // False for a row that is gone as well as for one held by another account.
    RawStatement st(db, "SELECT userid FROM EPG WHERE id=?");
    st.bind(1, id);
    return st.step() && st.text(0) == key;
}

// Every reference of the entries points into its pool, and the entries are in order.
bool consistent(const EpgGuide::Data &d)
{
    const quint32 channels = d.channels.count(), texts = d.texts.count();
    auto inTexts = [texts](quint32 id) { return id == StringPool::kNull || id < texts; };
    for (size_t i = 0; i < d.channel.size(); ++i) {
        if (d.channel[i] >= channels || !inTexts(d.title[i])) return false;
    }
    return std::all_of(d.desc.begin(), d.desc.end(), inTexts) && d.start.isSorted();
}

} // namespace

namespace GuideSnapshot {

// The highest id ever given out in EPG, 0 before the first insert. Deleting rows does not lower
// it, which is why load() also looks up the first and last row.
qint64 sequence(SqliteDb &db)
{
    RawStatement st(db, "SELECT seq FROM sqlite_sequence WHERE name='EPG'");
    return st.step() ? st.integer(0) : 0;
}

void store(SqliteDb &db, std::string_view key, qint64 before, const EpgGuide *guide)
{
    const qint64 after = sequence(db);
    {
        RawStatement others(db, sql("UPDATE %1 SET stamp=? WHERE stamp=? AND userid<>?").c_str());
        others.bind(1, after);
        others.bind(2, before);
        others.bind(3, key);
        others.step();
    }
    if (!guide) return;
    const EpgGuide::Data &d = guide->data();
    const size_t n = d.start.size();
    if (n > 0 && d.rowId.empty() && !d.firstRowId) return;

    Header h;
    h.entries = n;
    h.channels = d.channels.count();
    h.channelBytes = d.channels.storedBytes().size();
    h.texts = d.texts.count();
    h.textBytes = d.texts.storedBytes().size();
    if (!d.rowId.empty()) h.flags |= Header::kRowIds;
    if (!d.desc.empty()) h.flags |= Header::kDescriptions;
    if (d.start.wide()) h.flags |= Header::kWideStart;
    if (!d.stop.lengths()) h.flags |= Header::kStopTimes;
    if (!d.stop.lengths() && d.stop.times().wide()) h.flags |= Header::kWideStop;
    if (d.channel.wide()) h.flags |= Header::kWideChannels;
    if (d.title.wide()) h.flags |= Header::kWideTitles;
    h.firstRowId = d.firstRowId.value_or(0);
    h.startBase = d.start.base();
    h.stopBase = d.stop.lengths() ? 0 : d.stop.times().base();
    const qint64 size = qint64(sizeof(Header)) + qint64(n) * qint64(h.entryBytes())
        + qint64(h.channels + 1 + h.texts + 1) * 8 + qint64(h.channelBytes + h.textBytes);

    // Larger than the database takes in one value (a guide of tens of millions of programmes): loaded
    // from the rows.
    if (size > sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, -1)) return;

    RawStatement insert(db,
        sql("INSERT OR REPLACE INTO %1(userid,stamp,firstId,lastId,zone,data) VALUES(?,?,?,?,?,?)").c_str());
    insert.bind(1, key);
    insert.bind(2, after);
    if (n > 0) {
        const auto [lowest, highest] = d.rowId.empty()
            ? std::pair(*d.firstRowId, *d.firstRowId + qint64(n) - 1)
            : std::pair(*std::min_element(d.rowId.begin(), d.rowId.end()),
                *std::max_element(d.rowId.begin(), d.rowId.end()));
        insert.bind(3, lowest);
        insert.bind(4, highest);
    } else {
        insert.bind(3, std::optional<std::string_view>());
        insert.bind(4, std::optional<std::string_view>());
    }
    const QByteArray zone = zoneSignature(d).toUtf8();
    insert.bind(5, std::string_view(zone.constData(), size_t(zone.size())));
    insert.bindZeroBlob(6, size);
    insert.step();

    Blob blob(db, sqlite3_last_insert_rowid(db.handle()), true);
    blob.write(&h, sizeof h);
    writeColumn(blob, d.start);
    if (d.stop.lengths())
        blob.write(d.stop.seconds());
    else
        writeColumn(blob, d.stop.times());
    writeColumn(blob, d.channel);
    writeColumn(blob, d.title);
    blob.write(d.desc);
    blob.write(d.rowId);
    blob.write(d.channels.storedOffsets());
    blob.write(d.channels.storedBytes().data(), d.channels.storedBytes().size());
    blob.write(d.texts.storedOffsets());
    blob.write(d.texts.storedBytes().data(), d.texts.storedBytes().size());
}

// Removes one account's snapshot, or those of all accounts without a key; the EPG rows stay.
void forget(SqliteDb &db, std::optional<std::string_view> key)
{
    if (key) {
        RawStatement del(db, sql("DELETE FROM %1 WHERE userid=?").c_str());
        del.bind(1, *key);
        del.step();
    } else {
        RawStatement del(db, sql("DELETE FROM %1").c_str());
        del.step();
    }
}

std::optional<EpgGuide> load(
    SqliteDb &db, const QString &key, bool keepDescriptions, std::shared_ptr<DescriptionSource> descriptions)
{
    const QByteArray keyUtf8 = key.toUtf8();
    const std::string_view keyView(keyUtf8.constData(), size_t(keyUtf8.size()));
    RawStatement row(db, sql("SELECT stamp, firstId, lastId, zone, rowid FROM %1 WHERE userid=?").c_str());
    row.bind(1, keyView);
    if (!row.step()) return std::nullopt;
    if (row.integer(0) != sequence(db)) {
        qCDebug(lcGuideStore) << "guide snapshot stale: rows were added since";
        return std::nullopt;
    }
    if (!row.isNull(1) && (!heldBy(db, row.integer(1), keyView) || !heldBy(db, row.integer(2), keyView))) {
        qCDebug(lcGuideStore) << "guide snapshot stale: rows were deleted since";
        return std::nullopt;
    }
    const QString zone = QString::fromUtf8(row.text(3).value_or(std::string_view()).data(),
        qsizetype(row.text(3).value_or(std::string_view()).size()));

    Blob blob(db, row.integer(4), false);
    Header h;
    if (blob.size() < qint64(sizeof h)) return std::nullopt;
    blob.read(&h, sizeof h);
    const bool v1 = h.magic == HeaderV1::kMagic;
    // The earlier layouts' stops and titles mostly fit the narrow forms.
    const bool earlier = v1 || h.magic == Header::kMagicV2;
    if (v1) {
        // Its header is the start of this one: the arrays begin right after it.
        HeaderV1 old;
        std::memcpy(&old, &h, sizeof old);
        blob.seek(sizeof old);
        h = Header();
        h.flags = old.flags | Header::kWideStart | Header::kWideStop | Header::kStopTimes
            | Header::kWideChannels | Header::kWideTitles;
        h.entries = old.entries;
        h.channels = old.channels;
        h.channelBytes = old.channelBytes;
        h.texts = old.texts;
        h.textBytes = old.textBytes;
        h.firstRowId = old.firstRowId;
    } else if (h.magic == Header::kMagicV2) {
        h.flags |= Header::kStopTimes | Header::kWideTitles;
    } else if (h.magic != Header::kMagic) {
        return std::nullopt;
    }
    const bool rowIds = h.flags & Header::kRowIds, descs = h.flags & Header::kDescriptions;
    // Sizes checked before anything is allocated by them: the largest one the blob can hold.
    const quint64 limit = quint64(blob.size());
    if (descs != keepDescriptions || h.entries > limit / 10 || h.channels > limit / 8 || h.texts > limit / 8
        || h.channelBytes > limit || h.textBytes > limit)
        return std::nullopt;
    const quint64 n = h.entries;
    const quint64 size = (v1 ? sizeof(HeaderV1) : sizeof(Header)) + n * h.entryBytes()
        + (h.channels + 1 + h.texts + 1) * 8 + h.channelBytes + h.textBytes;
    if (size != limit || (!rowIds && n > 0 && h.firstRowId <= 0)) return std::nullopt;

    auto d = std::make_shared<EpgGuide::Data>();
    d->userid = key;
    auto readTimes = [&](bool wide, qint64 base) {
        if (!wide) return GuideTimes::narrow(base, blob.read<qint32>(n));
        std::vector<qint64> ms = blob.read<qint64>(n);
        if (!v1) return GuideTimes::widened(std::move(ms));
        // The earlier layout's times mostly fit the narrow form.
        GuideTimes t;
        t.reserve(n);
        for (const qint64 v : ms)
            t.push_back(v);
        return t;
    };
    d->start = readTimes(h.flags & Header::kWideStart, h.startBase);
    if (!(h.flags & Header::kStopTimes)) {
        d->stop = GuideStops::ofLengths(blob.read<quint16>(n));
    } else if (!earlier) {
        d->stop = GuideStops::ofTimes(readTimes(h.flags & Header::kWideStop, h.stopBase));
    } else {
        const GuideTimes stops = readTimes(h.flags & Header::kWideStop, h.stopBase);
        d->stop.reserve(n);
        for (size_t i = 0; i < n; ++i)
            d->stop.push_back(d->start[i], stops[i], d->start);
    }
    // Ids of 32 bits in an earlier layout mostly fit the narrow form.
    auto readIds = [&](bool wide, bool earlierLayout) {
        if (!wide) return GuideIdColumn::of(blob.read<quint16>(n));
        if (!earlierLayout) return GuideIdColumn::of(blob.read<quint32>(n));
        GuideIdColumn ids;
        ids.reserve(n);
        for (const quint32 id : blob.read<quint32>(n))
            ids.push_back(id);
        return ids;
    };
    d->channel = readIds(h.flags & Header::kWideChannels, v1);
    d->title = readIds(h.flags & Header::kWideTitles, earlier);
    if (descs) d->desc = blob.read<quint32>(n);
    if (rowIds) d->rowId = blob.read<qint64>(n);
    if (!rowIds && n > 0) d->firstRowId = h.firstRowId;
    auto channelOffsets = blob.read<quint64>(h.channels + 1);
    std::string channelBytes(h.channelBytes, '\0');
    blob.read(channelBytes.data(), channelBytes.size());
    auto textOffsets = blob.read<quint64>(h.texts + 1);
    std::string textBytes(h.textBytes, '\0');
    blob.read(textBytes.data(), textBytes.size());
    auto channels = StringPool::adopt(std::move(channelBytes), std::move(channelOffsets), true);
    auto texts = StringPool::adopt(std::move(textBytes), std::move(textOffsets), false);
    if (!channels || !texts) return std::nullopt;
    d->channels = std::move(*channels);
    d->texts = std::move(*texts);
    if (!consistent(*d)) {
        qCDebug(lcGuideStore) << "guide snapshot damaged";
        return std::nullopt;
    }
    if (zoneSignature(*d) != zone) {
        qCDebug(lcGuideStore) << "guide snapshot stale: the local zone changed";
        return std::nullopt;
    }
    return EpgGuideBuilder(std::move(d), keepDescriptions).finish(std::move(descriptions));
}

} // namespace GuideSnapshot
