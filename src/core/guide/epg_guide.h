#pragma once

#include "records/model.h"
#include "util/memory.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A programme time of a local date-time: "HH:mm" on the 24-hour clock, or "hh:mm AP" ("08:15 PM") with
// the 12-hour pattern "hh" (the user's time format; screens go through
// GlobalMethodsVarialbles::epgDateConvert, which passes it).
QString epgDateConvert(const QDateTime &dateTime, QStringView hourPattern = u"HH");

// Guide times at the scale of a provider's guide (millions of programmes): parsing and formatting
// without a QDateTime per value, with the local zone's rules looked up once per hour of time.
namespace GuideTime {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 daysFromCivil(qint64 y, int m, int d);
void civilFromDays(qint64 days, qint64 &y, int &m, int &d);

// An XMLTV time as milliseconds since the epoch. Accepts "YYYYMMDDhhmmss" or "YYYYMMDDhhmm" followed by
// an optional zone: "+HHMM"/"-HHMM" (also "+HH:MM"), "UTC", "GMT", "Z", "BST" (British Summer Time,
// +0100, as the XMLTV project's own samples write it), or nothing, which means UTC. Anything else
// (fewer digits, an impossible date, an unknown zone name) is nullopt.
std::optional<qint64> parseXmltv(std::string_view text);

// Whether the instant's local date lies in the years 1 to 9999, the only ones the stored text form (four
// digits of year) can hold and read back.
bool storable(qint64 utcMs);

// Conversions between instants and the stored local text form "yyyy-MM-dd HH:mm:ss.zzz" with the local
// zone's rules in force at each instant. Keeps a per-hour cache, so use one object per batch (a parse,
// a load) on one thread; a change of the machine's zone shows in the next batch.
class LocalZone
{
public:
    // Writes the 23 characters of the local text form of the instant.
    void format(qint64 utcMs, char out[23]);
    QString formatText(qint64 utcMs);
    // The instant of a stored local text. The usual form is read directly; any other form goes through
    // the lenient ISO-8601 reader of Epg::parseTime. nullopt when it cannot be read.
    std::optional<qint64> parse(std::string_view text);
    // Offset of local time from UTC at the instant, in seconds.
    static int offsetAt(qint64 utcMs);

private:
    struct Hour
    {
        int offset = 0; // format: offset in seconds; parse: unused
        qint64 utcStart = 0; // parse: the instant of the local hour's start
        bool uniform = false; // no zone change inside this hour
    };
    // Hours by number (UTC hours for format, local ones for parse), direct-mapped: a guide spans a few
    // weeks, so the hours it needs all fit.
    struct Slot
    {
        qint64 key = std::numeric_limits<qint64>::min();
        Hour hour;
    };
    static constexpr size_t kSlots = 4096;
    std::vector<Slot> m_utcHours = std::vector<Slot>(kSlots);
    std::vector<Slot> m_localHours = std::vector<Slot>(kSlots);
};

} // namespace GuideTime

// Deduplicated UTF-8 strings addressed by a 32-bit id: a guide repeats the same titles, descriptions and
// channel ids thousands of times.
class StringPool
{
public:
    static constexpr quint32 kNull = 0xffffffffu;

    quint32 intern(std::string_view s);
    // kNull when the pool does not hold the text (or no longer has its lookup table).
    [[nodiscard]] quint32 find(std::string_view s) const;
    [[nodiscard]] std::string_view view(quint32 id) const
    {
        return std::string_view(m_bytes.data() + m_offsets[id], size_t(m_offsets[id + 1] - m_offsets[id]));
    }
    [[nodiscard]] QString text(quint32 id) const
    {
        const std::string_view v = view(id);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }
    [[nodiscard]] quint32 count() const { return quint32(m_offsets.size() - 1); }
    // Frees the lookup table once no more strings are added (find() then answers kNull).
    void dropLookup();
    void shrink();
    [[nodiscard]] size_t bytes() const;
    // The pool's storage as it is: its bytes, and where each string begins (count() + 1 offsets, the last
    // one the end of the bytes).
    [[nodiscard]] std::string_view storedBytes() const { return m_bytes; }
    [[nodiscard]] std::span<const quint64> storedOffsets() const { return m_offsets; }
    // A pool of such storage, with its lookup table when asked; nullopt when the offsets do not describe
    // the bytes.
    static std::optional<StringPool> adopt(std::string bytes, std::vector<quint64> offsets, bool lookup);

private:
    void grow();
    std::string m_bytes;
    std::vector<quint64> m_offsets { 0 };
    std::vector<quint32> m_slots; // open addressing: id + 1, 0 = empty
};

// A column of one value per programme in one of two widths: narrow while every value fits, wide from
// the first one that does not. The columns below say what fits.
template<typename Narrow, typename Wide> class TwoWidthColumn
{
public:
    [[nodiscard]] size_t size() const { return m_wide ? m_large.size() : m_small.size(); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    void reserve(size_t n)
    {
        if (m_wide)
            m_large.reserve(n);
        else
            m_small.reserve(n);
    }
    void shrink_to_fit()
    {
        Memory::fitIfSmall(m_small);
        Memory::fitIfSmall(m_large);
    }
    [[nodiscard]] size_t bytes() const
    {
        return m_small.capacity() * sizeof(Narrow) + m_large.capacity() * sizeof(Wide);
    }
    [[nodiscard]] bool wide() const { return m_wide; }
    // The column's storage as it is: the narrow values, or the wide ones.
    [[nodiscard]] std::span<const Narrow> narrowValues() const { return m_small; }
    [[nodiscard]] std::span<const Wide> wideValues() const { return m_large; }

protected:
    // A column of stored values as they are.
    template<typename Column, typename Values> static Column adopted(Values values)
    {
        Column c;
        c.adopt(std::move(values));
        return c;
    }
    void adopt(std::vector<Narrow> values)
    {
        m_wide = false;
        m_small = std::move(values);
        m_large.clear();
    }
    void adopt(std::vector<Wide> values)
    {
        m_wide = true;
        m_large = std::move(values);
        m_small.clear();
    }
    // From narrow to wide, each value converted by `convert`.
    template<typename Convert> void widen(Convert convert)
    {
        std::vector<Wide> large;
        large.reserve(std::max(m_small.capacity(), m_small.size() + 1));
        for (const Narrow v : m_small)
            large.push_back(convert(v));
        std::vector<Narrow>().swap(m_small);
        m_large.swap(large);
        m_wide = true;
    }
    bool m_wide = false;
    std::vector<Narrow> m_small;
    std::vector<Wide> m_large;
};

// A column of instants (ms since the epoch), one per programme. Guides give whole seconds close to each
// other: while every value is a whole second within some 68 years of the first one, the column holds
// 32-bit seconds from that base, half the room of the milliseconds. The first value that does not fit
// (a stored time with milliseconds, a guide reaching across centuries) widens it to 64-bit milliseconds.
class GuideTimes : public TwoWidthColumn<qint32, qint64>
{
public:
    [[nodiscard]] qint64 operator[](size_t i) const
    {
        return m_wide ? m_large[i] : (m_base + qint64(m_small[i])) * 1000;
    }
    void push_back(qint64 ms);
    void set(size_t i, qint64 ms);
    [[nodiscard]] bool isSorted() const;

    // The narrow values' base (seconds since the epoch); they are seconds from it, the wide values
    // milliseconds.
    [[nodiscard]] qint64 base() const { return m_base; }
    static GuideTimes narrow(qint64 base, std::vector<qint32> seconds)
    {
        auto t = adopted<GuideTimes>(std::move(seconds));
        t.m_base = base;
        return t;
    }
    static GuideTimes widened(std::vector<qint64> ms) { return adopted<GuideTimes>(std::move(ms)); }

private:
    [[nodiscard]] bool fits(qint64 ms) const;
    void widenToMilliseconds();
    qint64 m_base = 0; // seconds since the epoch
};

// The stop of each programme, read with its start. While every programme is a whole number of seconds
// from 0 to 65,535 long (18 hours: a guide's programmes), the column holds those 16-bit lengths, half
// the room of the instants; the first one that does not fit (a day-long filler, a stop before its start,
// milliseconds) turns it into the instants themselves.
class GuideStops
{
public:
    [[nodiscard]] qint64 at(size_t i, const GuideTimes &start) const
    {
        return m_lengths ? start[i] + qint64(m_length[i]) * 1000 : m_times[i];
    }
    [[nodiscard]] size_t size() const { return m_lengths ? m_length.size() : m_times.size(); }
    void reserve(size_t n)
    {
        if (m_lengths)
            m_length.reserve(n);
        else
            m_times.reserve(n);
    }
    void shrink_to_fit()
    {
        Memory::fitIfSmall(m_length);
        m_times.shrink_to_fit();
    }
    [[nodiscard]] size_t bytes() const { return m_length.capacity() * sizeof(quint16) + m_times.bytes(); }
    // `start` is the column of the starts, already holding this entry's (for the instants the lengths
    // become).
    void push_back(qint64 startMs, qint64 stopMs, const GuideTimes &start);
    void set(size_t i, qint64 startMs, qint64 stopMs, const GuideTimes &start);

    // The column's storage as it is: lengths in seconds, or instants.
    [[nodiscard]] bool lengths() const { return m_lengths; }
    [[nodiscard]] std::span<const quint16> seconds() const { return m_length; }
    [[nodiscard]] const GuideTimes &times() const { return m_times; }
    static GuideStops ofLengths(std::vector<quint16> seconds)
    {
        GuideStops s;
        s.m_length = std::move(seconds);
        return s;
    }
    static GuideStops ofTimes(GuideTimes times)
    {
        GuideStops s;
        s.m_lengths = false;
        s.m_times = std::move(times);
        return s;
    }

private:
    [[nodiscard]] static bool fits(qint64 lengthMs)
    {
        return lengthMs >= 0 && lengthMs % 1000 == 0
            && lengthMs / 1000 <= std::numeric_limits<quint16>::max();
    }
    void toTimes(const GuideTimes &start);
    bool m_lengths = true;
    std::vector<quint16> m_length;
    GuideTimes m_times;
};

// A column of ids (StringPool::kNull for none), one per programme: a programme's channel, its title.
// 16 bits each while every id is below 65,535 (a stored guide's text pool holds only its titles, which
// repeat per series; a guide has some thousands of channels), 32 beyond. The narrow form writes kNull as
// 0xffff.
class GuideIdColumn : public TwoWidthColumn<quint16, quint32>
{
public:
    static constexpr quint16 kNarrowNull = 0xffff;

    [[nodiscard]] quint32 operator[](size_t i) const
    {
        if (m_wide) return m_large[i];
        return m_small[i] == kNarrowNull ? StringPool::kNull : m_small[i];
    }
    void push_back(quint32 id);
    void set(size_t i, quint32 id);

    static GuideIdColumn of(std::vector<quint16> small) { return adopted<GuideIdColumn>(std::move(small)); }
    static GuideIdColumn of(std::vector<quint32> large) { return adopted<GuideIdColumn>(std::move(large)); }

private:
    [[nodiscard]] static bool fits(quint32 id) { return id == StringPool::kNull || id < kNarrowNull; }
};

// The entries of a start column in order by start (ties in position order), one at a time: a merge of
// its runs, stretches of entries already in that order. A guide's document is mostly a few such runs, one
// per channel, so the merge needs no memory per entry.
class StartMerge
{
public:
    // Whether merging that many runs of that many entries pays, against sorting them: not for many short
    // runs.
    [[nodiscard]] static bool pays(size_t runs, size_t entries) { return runs <= entries / 8 + 64; }
    // Runs begin at the given entries (the first one at 0, ascending), each in order by start.
    StartMerge(const GuideTimes &start, std::span<const quint32> runFirst);
    // The runs of the column, each as long as it stays in order; nullopt when they are too many for a
    // merge to pay.
    static std::optional<std::vector<quint32>> runsOf(const GuideTimes &start);
    // The next entry and its run (an index of runFirst); false after the last one.
    bool next(quint32 &entry, quint32 &run);

private:
    struct Run
    {
        qint64 start;
        quint32 at, end, index;
    };
    const GuideTimes &m_start;
    std::vector<Run> m_heap; // a min-heap on (start, position)
};

// Where the descriptions of a stored guide are read: by row id, a few at a time (the lines on screen, one
// channel's list), so that a guide's descriptions, most of its bytes, stay on disk.
class DescriptionSource
{
public:
    virtual ~DescriptionSource() = default;
    // The description of each row, in the order given; nullopt for a NULL one or a row no longer stored.
    virtual std::vector<OptText> read(std::span<const qint64> rowIds) = 0;
};

// The guide of one account, held compactly: one entry per programme in stored order (ascending start)
// in parallel arrays, texts deduplicated, and per channel the list of its entries. A million programmes
// take some tens of megabytes instead of the hundreds a list of Epg records would.
//
// A guide read from the database (or installed into it) keeps no descriptions: it reads them through its
// description source by row id when asked. A guide built from records or a parse keeps them.
//
// Immutable and implicitly shared: copies are cheap and may be read from any thread.
class EpgGuide
{
public:
    struct Data
    {
        QString userid;
        StringPool texts; // titles, and the descriptions the guide keeps
        StringPool channels; // guide channel ids
        GuideTimes start;
        GuideStops stop; // read through stopMs()
        GuideIdColumn channel, title;
        std::vector<quint32> desc; // empty when the descriptions are read through `descriptions`
        // Row ids: explicit, or when that vector is empty and firstRowId is set, firstRowId + entry (rows
        // written in the guide's order). Neither for a guide that was never stored.
        std::vector<qint64> rowId;
        std::optional<qint64> firstRowId;
        std::shared_ptr<DescriptionSource> descriptions;
        // Entries of channel c, in stored order: byChannel[channelFirst[c] .. channelFirst[c + 1]).
        std::vector<quint32> channelFirst, byChannel;

        [[nodiscard]] qint64 stopMs(size_t i) const { return stop.at(i, start); }
    };

    EpgGuide();
    explicit EpgGuide(std::shared_ptr<const Data> d)
        : d(std::move(d))
    { }
    // For small guides (tests, callers holding records): entries in the list's order.
    static EpgGuide fromList(const QList<Epg> &rows);

    [[nodiscard]] qsizetype size() const { return qsizetype(d->start.size()); }
    [[nodiscard]] bool isEmpty() const { return d->start.empty(); }
    [[nodiscard]] Epg at(qsizetype i) const;
    // The entries as records; `entries` chooses some (in that order), all by default.
    [[nodiscard]] QList<Epg> toList() const;
    [[nodiscard]] QList<Epg> records(std::span<const quint32> entries) const;
    // Entry indices of a guide channel's programmes in stored order; empty when it has none.
    [[nodiscard]] std::span<const quint32> entriesOf(const QString &channel) const;
    [[nodiscard]] qint64 startMs(qsizetype i) const { return d->start[size_t(i)]; }
    [[nodiscard]] qint64 stopMs(qsizetype i) const { return d->stopMs(size_t(i)); }
    [[nodiscard]] OptText title(qsizetype i) const { return textOf(d->title[size_t(i)]); }
    [[nodiscard]] OptText desc(qsizetype i) const;
    // The descriptions of several entries at once (one read of the database for a stored guide).
    [[nodiscard]] std::vector<OptText> descs(std::span<const quint32> entries) const;
    [[nodiscard]] const Data &data() const { return *d; }
    [[nodiscard]] std::optional<qint64> rowIdOf(qsizetype i) const
    {
        if (!d->rowId.empty()) return d->rowId[size_t(i)];
        if (d->firstRowId) return *d->firstRowId + i;
        return std::nullopt;
    }
    // Memory held by the arrays and texts.
    [[nodiscard]] size_t bytes() const;

private:
    [[nodiscard]] OptText textOf(quint32 id) const
    {
        return id == StringPool::kNull ? OptText() : OptText(d->texts.text(id));
    }
    std::shared_ptr<const Data> d;
};

// Hands a guide to a pool thread to be released there when it held the last reference: freeing the
// arrays of a million programmes is not the user-interface thread's work.
void releaseElsewhere(EpgGuide &&guide);

// Builds an EpgGuide entry by entry (from a parse or a database read).
class EpgGuideBuilder
{
public:
    // Without `keepDescriptions` the descriptions given to add() are dropped: the finished guide reads
    // them through the source given to finish().
    explicit EpgGuideBuilder(const QString &userid, bool keepDescriptions = true);
    // Goes on from entries already made (the stored snapshot of a guide).
    EpgGuideBuilder(std::shared_ptr<EpgGuide::Data> entries, bool keepDescriptions);
    void reserve(size_t n);
    void add(std::string_view channel, qint64 startMs, qint64 stopMs, std::optional<std::string_view> title,
        std::optional<std::string_view> desc, std::optional<qint64> rowId = std::nullopt);
    [[nodiscard]] size_t size() const { return m_d->start.size(); }
    // Orders the entries by start, earliest first; entries with the same start keep their order. Gives
    // the earlier position of each entry, or nothing when they were in order already.
    std::vector<quint32> sortByStart();
    // Row ids of the entries in their present order, replacing those given to add().
    void setRowIds(std::vector<qint64> rowIds);
    // Row ids that are consecutive in the entries' present order, from this one on.
    void setFirstRowId(qint64 first)
    {
        std::vector<qint64>().swap(m_d->rowId);
        m_d->firstRowId = first;
    }
    // Changes an entry's times (the order by start may be lost: sortByStart() again).
    void retime(size_t entry, qint64 startMs, qint64 stopMs)
    {
        m_d->start.set(entry, startMs);
        m_d->stop.set(entry, startMs, stopMs, m_d->start);
    }
    [[nodiscard]] const EpgGuide::Data &data() const { return *m_d; }
    EpgGuide finish(std::shared_ptr<DescriptionSource> descriptions = nullptr);

private:
    std::shared_ptr<EpgGuide::Data> m_d;
    bool m_keepDescriptions;
    std::string m_lastChannel;
    quint32 m_lastChannelId = StringPool::kNull;
};
