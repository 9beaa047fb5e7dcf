/*
 * Keeps a programme guide as compact columns and converts times between XMLTV text, UTC
 * milliseconds and local text. EpgGuideBuilder::add interns strings into StringPool and appends to
 * columns that start narrow and widen once a value does not fit. The order of calls matters:
 * sortByStart moves entries, setRowIds attaches ids to the positions that result, and finish
 * indexes the entries by channel and hands the same data, uncopied, to a read-only EpgGuide.
 * Readers then address entries by position, alone or through entriesOf, and descriptions come from
 * memory or, by row id, from a DescriptionSource.
 */
#include "guide/epg_guide.h"

#include "util/memory.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QThreadPool>
#include <QTime>

#include <algorithm>
#include <functional>
#include <numeric>

namespace {

constexpr qint64 kHourMs = 3600000;
constexpr qint64 kDayMs = 86400000;

// Division rounding towards minus infinity, for a positive or negative dividend. Plain division
// rounds towards zero, which would put instants before 1970 in the wrong hour or day: -1 ms
// divided by kHourMs gives 0, while the hour it lies in is -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool isLeap(qint64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be known to lie in 1..12, since it indexes the table unchecked. Callers
// test it earlier in the same condition and rely on short-circuit evaluation.
int daysInMonth(qint64 y, int m)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads n decimal digits at p (the caller checked they are digits).
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

bool allDigits(std::string_view s, size_t from, size_t n)
{
    // The length test comes first, so a text that is too short answers false instead of being read
    // past its end. Callers of digits depend on this check.
    if (from + n > s.size()) return false;
    for (size_t i = from; i < from + n; ++i)
        if (!isDigit(s[i])) return false;
    return true;
}

// Fills from the right and pads with zeros: value 7 in width 3 gives "007". No terminator is
// written, and digits beyond the width are lost, so year 10000 in width 4 would come out as
// "0000".
void put(char *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Seconds east of UTC of an XMLTV zone suffix ("" means UTC).
std::optional<int> zoneOffset(std::string_view zone)
{
    zone = trimmed(zone);
    if (zone.empty() || zone == "UTC" || zone == "GMT" || zone == "Z" || zone == "UT") return 0;
    if (zone == "BST") return 3600;
    // Any other name is refused rather than taken as UTC, because a wrong guess would shift the
    // programme silently.
    if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
    const int sign = zone[0] == '-' ? -1 : 1;
    zone.remove_prefix(1);
    int hours = 0, minutes = 0;
    // Three spellings are read after the sign: "0530", "05:30" and "05". So "+0530" gives 5 * 3600
    // + 30 * 60 = 19800, and "-03:30" gives -12600.
    if (zone.size() == 4 && allDigits(zone, 0, 4)) {
        hours = digits(zone.data(), 2);
        minutes = digits(zone.data() + 2, 2);
    } else if (zone.size() == 5 && allDigits(zone, 0, 2) && zone[2] == ':' && allDigits(zone, 3, 2)) {
        hours = digits(zone.data(), 2);
        minutes = digits(zone.data() + 3, 2);
    } else if (zone.size() == 2 && allDigits(zone, 0, 2)) {
        hours = digits(zone.data(), 2);
    } else {
        return std::nullopt;
    }
    if (hours > 14 || minutes > 59) return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

} // namespace

// Only the exact pattern "hh" selects the 12-hour clock; any other pattern gives 24 hours. 15:05
// becomes "03:05 PM" or "15:05".
QString epgDateConvert(const QDateTime &dateTime, QStringView hourPattern)
{
    // The C locale: the marker reads AM/PM whatever the machine's language.
    if (hourPattern == u"hh") return QLocale::c().toString(dateTime, QStringLiteral("hh:mm AP"));
    return dateTime.toString(QStringLiteral("HH:mm"));
}

namespace GuideTime {

// Days from 1970-01-01 in the Gregorian calendar, negative before it. The arithmetic lets the year
// begin in March, so that the leap day is the last day of a year and needs no special case;
// January and February count to the year before. For 2024-03-01: era 5, yoe 24, doy 0, doe 24 *
// 365 + 6 = 8766, and 5 * 146097 + 8766 - 719468 = 19783.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, through the same 400-year eras of 146097 days and years beginning
// in March. Day 19783 gives era 5, doe 8766, yoe 24, doy 0 and mp 0, which is 1 March 2024. The
// last line moves January and February back into the following calendar year.
void civilFromDays(qint64 z, qint64 &y, int &m, int &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Reads "yyyyMMddHHmmss" or "yyyyMMddHHmm" followed by an optional zone, and returns UTC
// milliseconds. "20240301120000 +0100" is noon one hour east of UTC: 19783 * 86400 + 43200 - 3600
// = 1709290800 seconds. An impossible date, a second of 60 or an unknown zone gives nullopt.
std::optional<qint64> parseXmltv(std::string_view text)
{
    text = trimmed(text);
    size_t n = 0;
    while (n < text.size() && isDigit(text[n]))
        ++n;
    // Counting the whole run of digits first means that 13 or 15 digits are refused, not cut to a
    // shorter form. It also finds where the zone begins when no space precedes it.
    if (n != 14 && n != 12) return std::nullopt;
    const char *p = text.data();
    const qint64 year = digits(p, 4);
    const int month = digits(p + 4, 2), day = digits(p + 6, 2), hour = digits(p + 8, 2),
              minute = digits(p + 10, 2);
    const int second = n == 14 ? digits(p + 12, 2) : 0;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    const auto offset = zoneOffset(text.substr(n));
    if (!offset) return std::nullopt;
    // The offset is subtracted because it counts seconds east of UTC: local clocks there are
    // ahead.
    const qint64 seconds
        = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - *offset;
    return seconds * 1000;
}

// Tells whether the local date of an instant has a year from 1 to 9999, the range that format can
// write in four digits. The first test settles ordinary times without asking for the zone. Near
// the edge the offset counts: 9999-12-31 20:00 UTC is already in year 10000 at +05:00 and is
// refused.
bool storable(qint64 utcMs)
{
    // Two days inside the edges no zone's offset can leave the years; near them the local date decides.
    static const qint64 safeFrom = daysFromCivil(1, 1, 3) * kDayMs;
    static const qint64 safeTo = daysFromCivil(9999, 12, 29) * kDayMs;
    if (utcMs >= safeFrom && utcMs < safeTo) return true;
    if (utcMs < safeFrom - 3 * kDayMs || utcMs >= safeTo + 3 * kDayMs) return false;
    qint64 y;
    int m, d;
    civilFromDays(floorDiv(utcMs + qint64(LocalZone::offsetAt(utcMs)) * 1000, kDayMs), y, m, d);
    return y >= 1 && y <= 9999;
}

// This goes through QDateTime for every call, which is why format keeps the answer for each UTC
// hour in a slot.
int LocalZone::offsetAt(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc();
}

// Writes exactly 23 characters, "yyyy-MM-dd HH:mm:ss.zzz", without a terminator. The year must lie
// within four digits, which storable checks.
void LocalZone::format(qint64 utcMs, char out[23])
{
    const qint64 key = floorDiv(utcMs, kHourMs);
    // The slot is chosen by the hour modulo kSlots, so different hours can share one; the stored
    // key tells whose offset it holds, and a mismatch simply overwrites it. The cast keeps the
    // index in range for the negative hours before 1970.
    Slot &slot = m_utcHours[size_t(key) % kSlots];
    if (slot.key != key) {
        slot.key = key;
        slot.hour.offset = offsetAt(key * kHourMs);
        // The offsets at the first and the last millisecond of the hour are compared. When they
        // differ the zone changes in between, and the cached offset must not serve the whole hour.
        slot.hour.uniform = offsetAt(key * kHourMs + kHourMs - 1) == slot.hour.offset;
    }
    // Inside an hour in which the zone changes (a daylight-saving switch) each instant is asked for.
    const int offset = slot.hour.uniform ? slot.hour.offset : offsetAt(utcMs);
    const qint64 local = utcMs + qint64(offset) * 1000;
    const qint64 days = floorDiv(local, kDayMs);
    qint64 msOfDay = local - days * kDayMs;
    qint64 y;
    int m, d;
    civilFromDays(days, y, m, d);
    put(out, int(y), 4);
    out[4] = '-';
    put(out + 5, m, 2);
    out[7] = '-';
    put(out + 8, d, 2);
    out[10] = ' ';
    put(out + 11, int(msOfDay / kHourMs), 2);
    msOfDay %= kHourMs;
    out[13] = ':';
    put(out + 14, int(msOfDay / 60000), 2);
    msOfDay %= 60000;
    out[16] = ':';
    put(out + 17, int(msOfDay / 1000), 2);
    out[19] = '.';
    put(out + 20, int(msOfDay % 1000), 3);
}

QString LocalZone::formatText(qint64 utcMs)
{
    char buf[23];
    format(utcMs, buf);
    return QString::fromLatin1(buf, 23);
}

// Reads local time and returns UTC milliseconds. The fixed layout is converted by arithmetic from
// a cached start of its local hour; whatever that path cannot settle, including numbers out of
// range, goes on to Epg::parseTime, and only its failure gives nullopt.
std::optional<qint64> LocalZone::parse(std::string_view text)
{
    // "yyyy-MM-dd HH:mm:ss" with an optional fraction: what this program writes.
    const bool usual = text.size() >= 19 && allDigits(text, 0, 4) && text[4] == '-' && allDigits(text, 5, 2)
        && text[7] == '-' && allDigits(text, 8, 2) && (text[10] == ' ' || text[10] == 'T')
        && allDigits(text, 11, 2) && text[13] == ':' && allDigits(text, 14, 2) && text[16] == ':'
        && allDigits(text, 17, 2)
        && (text.size() == 19
            || (text[19] == '.' && text.size() >= 21 && text.size() <= 23
                && allDigits(text, 20, text.size() - 20)));
    if (usual) {
        const char *p = text.data();
        const qint64 y = digits(p, 4);
        const int mo = digits(p + 5, 2), d = digits(p + 8, 2), h = digits(p + 11, 2), mi = digits(p + 14, 2),
                  s = digits(p + 17, 2);
        int ms = 0;
        if (text.size() > 19) {
            const int n = int(text.size() - 20);
            // The fraction's digits are scaled to milliseconds: ".5" gives 500, ".25" gives 250
            // and ".125" gives 125.
            ms = digits(p + 20, n) * (n == 1 ? 100 : n == 2 ? 10 : 1);
        }
        if (mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo) && h <= 23 && mi <= 59 && s <= 59) {
            const qint64 days = daysFromCivil(y, mo, d);
            // The local clock reading counted as if it were UTC. It serves only to name the local
            // hour and the distance into it; the real instant comes from the slot's utcStart.
            const qint64 naive = days * kDayMs + h * kHourMs + mi * 60000 + s * 1000 + ms;
            const qint64 key = floorDiv(naive, kHourMs);
            Slot &slot = m_localHours[size_t(key) % kSlots];
            if (slot.key != key) {
                const QDateTime a(QDate(int(y), mo, d), QTime(h, 0), Qt::LocalTime);
                qint64 ny;
                int nm, nd;
                const qint64 nextNaive = (key + 1) * kHourMs;
                civilFromDays(floorDiv(nextNaive, kDayMs), ny, nm, nd);
                const QDateTime next(QDate(int(ny), nm, nd),
                    QTime(int((nextNaive - floorDiv(nextNaive, kDayMs) * kDayMs) / kHourMs), 0),
                    Qt::LocalTime);
                slot.key = key;
                slot.hour.utcStart = a.toMSecsSinceEpoch();
                // A local hour is uniform only if the next one begins exactly one hour later in
                // UTC. When clocks go back from 03:00 to 02:00, the hour from 02:00 is passed
                // twice and the difference is no longer one hour, so its times are left to the
                // general reader.
                slot.hour.uniform = a.isValid() && next.isValid()
                    && next.toMSecsSinceEpoch() - slot.hour.utcStart == kHourMs;
            }
            if (slot.hour.uniform) return slot.hour.utcStart + (naive - key * kHourMs);
        }
    }
    // Any other form, or a local time within an hour in which the zone changes: the general reader.
    const QDateTime t = Epg::parseTime(QString::fromUtf8(text.data(), qsizetype(text.size())));
    if (!t.isValid()) return std::nullopt;
    return t.toMSecsSinceEpoch();
}

} // namespace GuideTime

// ---------------------------------------------------------------------------------------------------

quint32 StringPool::intern(std::string_view s)
{
    // Returns the id of an equal string already in the pool, or appends the bytes and gives the
    // next id. The table is grown before the mask is taken, since growing changes its size. It
    // stays at most half full, which guarantees an empty slot to end the probing.
    if ((size_t(count()) + 1) * 2 > m_slots.size()) grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = std::hash<std::string_view> {}(s)&mask;
    while (true) {
        const quint32 v = m_slots[i];
        // A slot holds the id plus one, so that 0 can mean empty while id 0 stays usable.
        if (v == 0) {
            const quint32 id = count();
            m_bytes.append(s.data(), s.size());
            m_offsets.push_back(m_bytes.size());
            m_slots[i] = id + 1;
            return id;
        }
        if (view(v - 1) == s) return v - 1;
        i = (i + 1) & mask;
    }
}

quint32 StringPool::find(std::string_view s) const
{
    // Without a lookup table every search answers kNull, even for strings the pool holds. This is
    // the state after dropLookup, or after adopt with lookup off.
    if (m_slots.empty()) return kNull;
    const size_t mask = m_slots.size() - 1;
    size_t i = std::hash<std::string_view> {}(s)&mask;
    while (true) {
        const quint32 v = m_slots[i];
        if (v == 0) return kNull;
        if (view(v - 1) == s) return v - 1;
        i = (i + 1) & mask;
    }
}

void StringPool::grow()
{
    // The size stays a power of two, as masking the hash requires. For an adopted pool of 3000
    // strings, at least 6002 slots are needed, so 1024 doubles to 8192.
    size_t size = std::max<size_t>(1024, m_slots.size() * 2);
    // At most half full (an adopted pool comes with all its strings at once).
    while (size < (size_t(count()) + 1) * 2)
        size *= 2;
    std::vector<quint32> table(size, 0);
    const size_t mask = size - 1;
    // Ids are placed again by hash without comparing texts, because the strings themselves do not
    // move and keep their ids.
    for (quint32 id = 0; id < count(); ++id) {
        size_t i = std::hash<std::string_view> {}(view(id)) & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = id + 1;
    }
    m_slots.swap(table);
}

void StringPool::dropLookup()
{
    // Swapping with an empty vector gives the memory back; clear would keep the capacity. Ids stay
    // valid, and a later intern builds the table anew from the stored strings.
    std::vector<quint32>().swap(m_slots);
}

namespace {

// Counts capacity rather than size, since reserved but unused room takes memory too.
template<typename V> size_t capacityBytes(const V &v)
{
    return v.capacity() * sizeof(typename V::value_type);
}

} // namespace

void StringPool::shrink()
{
    Memory::fitIfSmall(m_bytes);
    Memory::fitIfSmall(m_offsets);
}

// Takes over ready-made storage, where string i lies between offsets[i] and offsets[i + 1]. The
// offsets must begin at 0, never decrease and end at the byte count, or a view could reach outside
// the bytes. The count must stay below kNull, which is reserved for "no string".
std::optional<StringPool> StringPool::adopt(std::string bytes, std::vector<quint64> offsets, bool lookup)
{
    if (offsets.empty() || offsets.front() != 0 || offsets.back() != bytes.size()
        || !std::is_sorted(offsets.begin(), offsets.end()) || offsets.size() - 1 >= kNull)
        return std::nullopt;
    StringPool pool;
    pool.m_bytes = std::move(bytes);
    pool.m_offsets = std::move(offsets);
    if (lookup) pool.grow();
    return pool;
}

size_t StringPool::bytes() const
{
    return m_bytes.capacity() + m_offsets.capacity() * sizeof(quint64) + m_slots.capacity() * sizeof(quint32);
}

// ---------------------------------------------------------------------------------------------------

bool GuideTimes::fits(qint64 ms) const
{
    // The narrow form keeps whole seconds from m_base in 32 bits, about 68 years either way. A
    // time with a fraction of a second does not fit and makes the whole column wide.
    if (ms % 1000 != 0) return false;
    const qint64 offset = ms / 1000 - m_base;
    return offset >= std::numeric_limits<qint32>::min() && offset <= std::numeric_limits<qint32>::max();
}

void GuideTimes::widenToMilliseconds()
{
    widen([this](qint32 s) { return (m_base + s) * 1000; });
}

void GuideTimes::push_back(qint64 ms)
{
    // The first value fixes the base for the whole column. With 1709290800000 first, the base is
    // 1709290800 and the entry is 0; a programme an hour later is stored as 3600.
    if (!m_wide && m_small.empty()) m_base = ms / 1000;
    if (!m_wide && !fits(ms)) widenToMilliseconds();
    if (m_wide)
        m_large.push_back(ms);
    else
        m_small.push_back(qint32(ms / 1000 - m_base));
}

void GuideTimes::set(size_t i, qint64 ms)
{
    if (!m_wide && !fits(ms)) widenToMilliseconds();
    if (m_wide)
        m_large[i] = ms;
    else
        m_small[i] = qint32(ms / 1000 - m_base);
}

bool GuideTimes::isSorted() const
{
    // The narrow offsets share one base, so their order is the order of the times.
    return m_wide ? std::is_sorted(m_large.begin(), m_large.end())
                  : std::is_sorted(m_small.begin(), m_small.end());
}

// Replaces lengths by absolute stop times, computed as start plus length. The start column must
// therefore still hold the start that belongs to each stored length. An entry being set or added
// right now gets its own stop from the caller afterwards.
void GuideStops::toTimes(const GuideTimes &start)
{
    GuideTimes times;
    times.reserve(std::max(m_length.capacity(), m_length.size() + 1));
    for (size_t i = 0; i < m_length.size(); ++i)
        times.push_back(start[i] + qint64(m_length[i]) * 1000);
    std::vector<quint16>().swap(m_length);
    m_times = std::move(times);
    m_lengths = false;
}

// A stop is kept as its length in seconds as long as all lengths fit; a quint16 ends at 65535
// seconds, a little over 18 hours. The first one that does not fit turns the whole column into
// times for good.
void GuideStops::push_back(qint64 startMs, qint64 stopMs, const GuideTimes &start)
{
    if (m_lengths && !fits(stopMs - startMs)) toTimes(start);
    if (m_lengths)
        m_length.push_back(quint16((stopMs - startMs) / 1000));
    else
        m_times.push_back(stopMs);
}

void GuideStops::set(size_t i, qint64 startMs, qint64 stopMs, const GuideTimes &start)
{
    if (m_lengths && !fits(stopMs - startMs)) toTimes(start);
    if (m_lengths)
        m_length[i] = quint16((stopMs - startMs) / 1000);
    else
        m_times.set(i, stopMs);
}

void GuideIdColumn::push_back(quint32 id)
{
    // The narrow null is a 16-bit value of its own, so widening must translate it to
    // StringPool::kNull; copied as a number it would become an ordinary id.
    if (!m_wide && !fits(id))
        widen([](quint16 v) { return v == kNarrowNull ? StringPool::kNull : quint32(v); });
    if (m_wide)
        m_large.push_back(id);
    else
        m_small.push_back(id == StringPool::kNull ? kNarrowNull : quint16(id));
}

void GuideIdColumn::set(size_t i, quint32 id)
{
    // Values moved within the column: they fit its width.
    if (m_wide)
        m_large[i] = id;
    else
        m_small[i] = id == StringPool::kNull ? kNarrowNull : quint16(id);
}

// ---------------------------------------------------------------------------------------------------

EpgGuide::EpgGuide()
{
    // All default guides share one immutable empty object, so creating one allocates nothing after
    // the first and d is never null. The single 0 in channelFirst is the closing bound of an index
    // without channels.
    static const auto empty = [] {
        auto e = std::make_shared<Data>();
        e->channelFirst = { 0 };
        return std::shared_ptr<const Data>(e);
    }();
    d = empty;
}

EpgGuide EpgGuide::fromList(const QList<Epg> &rows)
{
    // The guide has one userid for all its entries, taken from the first row; those of the other
    // rows are not looked at.
    EpgGuideBuilder b(rows.isEmpty() ? QString() : rows.first().userid);
    b.reserve(size_t(rows.size()));
    for (const Epg &e : rows) {
        const QByteArray channel = e.channel.toUtf8();
        const QByteArray title = e.title.value_or(QString()).toUtf8();
        const QByteArray desc = e.desc.value_or(QString()).toUtf8();
        // The byte arrays need to live only until add returns, because the pools copy the text.
        // Null and empty texts stay distinct: only a missing one is passed as nullopt.
        b.add(std::string_view(channel.constData(), size_t(channel.size())), e.start.toMSecsSinceEpoch(),
            e.stop.toMSecsSinceEpoch(),
            e.title ? std::optional(std::string_view(title.constData(), size_t(title.size()))) : std::nullopt,
            e.desc ? std::optional(std::string_view(desc.constData(), size_t(desc.size()))) : std::nullopt,
            e.id);
    }
    return b.finish();
}

Epg EpgGuide::at(qsizetype i) const
{
    const size_t k = size_t(i);
    Epg e;
    e.id = rowIdOf(i);
    e.userid = d->userid;
    e.channel = d->channels.text(d->channel[k]);
    e.start = QDateTime::fromMSecsSinceEpoch(d->start[k], Qt::LocalTime);
    e.stop = QDateTime::fromMSecsSinceEpoch(d->stopMs(k), Qt::LocalTime);
    e.title = textOf(d->title[k]);
    e.desc = desc(i);
    return e;
}

QList<Epg> EpgGuide::toList() const
{
    std::vector<quint32> all(static_cast<size_t>(size()));
    std::iota(all.begin(), all.end(), 0u);
    return records(all);
}

// Builds the rows in the order of the given positions. Descriptions are fetched in one batch
// beforehand, so a DescriptionSource is asked once and not once per row as with repeated calls of
// at. Note the two indexes: texts follow i, the columns follow k.
QList<Epg> EpgGuide::records(std::span<const quint32> entries) const
{
    const std::vector<OptText> texts = descs(entries);
    QList<Epg> out;
    out.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t k = entries[i];
        Epg e;
        e.id = rowIdOf(qsizetype(k));
        e.userid = d->userid;
        e.channel = d->channels.text(d->channel[k]);
        e.start = QDateTime::fromMSecsSinceEpoch(d->start[k], Qt::LocalTime);
        e.stop = QDateTime::fromMSecsSinceEpoch(d->stopMs(k), Qt::LocalTime);
        e.title = textOf(d->title[k]);
        e.desc = texts[i];
        out.append(std::move(e));
    }
    return out;
}

OptText EpgGuide::desc(qsizetype i) const
{
    const quint32 k = quint32(i);
    return descs(std::span<const quint32>(&k, 1)).front();
}

// Returns one result per requested entry, in the same order. Descriptions held in memory are used
// first; otherwise they are read by row id, and without a source or row ids all of them are null.
std::vector<OptText> EpgGuide::descs(std::span<const quint32> entries) const
{
    std::vector<OptText> out;
    if (!d->desc.empty()) {
        out.reserve(entries.size());
        for (const quint32 k : entries)
            out.push_back(textOf(d->desc[k]));
        return out;
    }
    if (!d->descriptions || (d->rowId.empty() && !d->firstRowId)) return std::vector<OptText>(entries.size());
    std::vector<qint64> ids;
    ids.reserve(entries.size());
    for (const quint32 k : entries)
        ids.push_back(*rowIdOf(qsizetype(k)));
    out = d->descriptions->read(ids);
    // A source that returns fewer texts than asked is padded with nulls, since callers index the
    // result by request.
    out.resize(entries.size());
    return out;
}

// Gives the channel's slice of byChannel, with positions in ascending order, or an empty span for
// an unknown channel. The span points into the guide's data and is valid only while a guide
// holding that data lives.
std::span<const quint32> EpgGuide::entriesOf(const QString &channel) const
{
    const QByteArray utf8 = channel.toUtf8();
    const quint32 c = d->channels.find(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (c == StringPool::kNull) return {};
    return std::span<const quint32>(
        d->byChannel.data() + d->channelFirst[c], d->channelFirst[c + 1] - d->channelFirst[c]);
}

size_t EpgGuide::bytes() const
{
    return d->texts.bytes() + d->channels.bytes() + d->start.bytes() + d->stop.bytes() + d->channel.bytes()
        + d->title.bytes() + capacityBytes(d->desc) + capacityBytes(d->rowId) + capacityBytes(d->channelFirst)
        + capacityBytes(d->byChannel);
}

void releaseElsewhere(EpgGuide &&guide)
{
    // A small guide is not moved from, so it stays with the caller and is released there.
    if (guide.size() < 10000) return;
    QThreadPool::globalInstance()->start([g = std::move(guide)]() mutable {
        // The data is dropped before the memory is handed back, as the lambda would otherwise
        // still hold it at that moment. If another guide shares the data, only this reference goes
        // away.
        g = EpgGuide();
        Memory::handBackSoon();
    });
}

// ---------------------------------------------------------------------------------------------------

EpgGuideBuilder::EpgGuideBuilder(const QString &userid, bool keepDescriptions)
    : m_d(std::make_shared<EpgGuide::Data>())
    , m_keepDescriptions(keepDescriptions)
{
    m_d->userid = userid;
}

// Works on columns that are already filled, so that they can be sorted and finished like added
// ones. finish passes this same object on to the guide.
EpgGuideBuilder::EpgGuideBuilder(std::shared_ptr<EpgGuide::Data> entries, bool keepDescriptions)
    : m_d(std::move(entries))
    , m_keepDescriptions(keepDescriptions)
{ }

void EpgGuideBuilder::reserve(size_t n)
{
    m_d->start.reserve(n);
    m_d->stop.reserve(n);
    m_d->channel.reserve(n);
    m_d->title.reserve(n);
    if (m_keepDescriptions) m_d->desc.reserve(n);
}

void EpgGuideBuilder::add(std::string_view channel, qint64 startMs, qint64 stopMs,
    std::optional<std::string_view> title, std::optional<std::string_view> desc, std::optional<qint64> rowId)
{
    // Programmes of one channel mostly come one after another: skip the lookup for a repeated channel.
    if (m_lastChannelId == StringPool::kNull || channel != m_lastChannel) {
        m_lastChannelId = m_d->channels.intern(channel);
        m_lastChannel.assign(channel);
    }
    m_d->start.push_back(startMs);
    // The start goes in first, because the stop column may have to rebuild its earlier entries
    // from the start column.
    m_d->stop.push_back(startMs, stopMs, m_d->start);
    m_d->channel.push_back(m_lastChannelId);
    m_d->title.push_back(title ? m_d->texts.intern(*title) : StringPool::kNull);
    if (m_keepDescriptions) m_d->desc.push_back(desc ? m_d->texts.intern(*desc) : StringPool::kNull);
    if (rowId) {
        // Earlier entries without a row id are filled with 0, keeping ids aligned with positions.
        // If only the third entry brings an id, 7, the column becomes 0, 0, 7. finish pads the
        // entries after the last id likewise.
        m_d->rowId.resize(m_d->start.size() - 1, 0);
        m_d->rowId.push_back(*rowId);
    }
}

namespace {

// A min-heap on (start, position) keeps the earliest run at its front.
template<typename Run> bool later(const Run &a, const Run &b)
{
    // The comparison is reversed because the standard heap functions keep the greatest element in
    // front. On equal starts the lower position wins, which makes the merge stable.
    return a.start != b.start ? a.start > b.start : a.at > b.at;
}

} // namespace

// Merges stretches of the column that are each sorted already. runFirst holds their first
// positions in ascending order, and each run ends where the next begins. Empty runs are left out
// of the heap, but the others keep their original index.
StartMerge::StartMerge(const GuideTimes &start, std::span<const quint32> runFirst)
    : m_start(start)
{
    const size_t n = start.size();
    m_heap.reserve(runFirst.size());
    for (size_t r = 0; r < runFirst.size(); ++r) {
        const quint32 end = r + 1 < runFirst.size() ? runFirst[r + 1] : quint32(n);
        if (runFirst[r] < end) m_heap.push_back({ start[runFirst[r]], runFirst[r], end, quint32(r) });
    }
    std::make_heap(m_heap.begin(), m_heap.end(), later<Run>);
}

std::optional<std::vector<quint32>> StartMerge::runsOf(const GuideTimes &start)
{
    std::vector<quint32> runs;
    const size_t n = start.size();
    for (size_t i = 0; i < n; ++i) {
        // A new run begins only where the start drops; equal starts continue the run. Starts 10,
        // 20, 5, 15 give runs at 0 and 2. The test on each new run abandons a badly ordered column
        // early.
        if (i > 0 && start[i] >= start[i - 1]) continue;
        runs.push_back(quint32(i));
        if (!pays(runs.size(), n)) return std::nullopt;
    }
    return runs;
}

bool StartMerge::next(quint32 &entry, quint32 &run)
{
    if (m_heap.empty()) return false;
    std::pop_heap(m_heap.begin(), m_heap.end(), later<Run>);
    // pop_heap has moved the earliest run to the back, where it can be advanced in place and
    // pushed again with its new start. For 10, 20, 5, 15 the positions come out as 2, 0, 3, 1.
    Run &r = m_heap.back();
    entry = r.at;
    run = r.index;
    if (++r.at < r.end) {
        r.start = m_start[r.at];
        std::push_heap(m_heap.begin(), m_heap.end(), later<Run>);
    } else {
        m_heap.pop_back();
    }
    return true;
}

namespace {

// The order by start of a column of a few runs, by their merge; empty when the runs are too many and
// short for a merge to pay.
std::vector<quint32> mergedOrder(const GuideTimes &start)
{
    const size_t n = start.size();
    const auto runs = StartMerge::runsOf(start);
    if (!runs) return {};
    StartMerge merge(start, *runs);
    std::vector<quint32> order;
    order.reserve(n);
    quint32 entry = 0, run = 0;
    while (merge.next(entry, run))
        order.push_back(entry);
    return order;
}

} // namespace

// Orders all columns by start and returns, for each new position, the old position of its entry,
// so that a caller can reorder data of its own. An empty result means nothing moved. It must run
// before finish, which indexes by position and then leaves the builder with new, empty data.
std::vector<quint32> EpgGuideBuilder::sortByStart()
{
    auto &d = *m_d;
    const size_t n = d.start.size();
    if (d.start.isSorted()) return {};
    std::vector<quint32> order = mergedOrder(d.start);
    // The column is unsorted here and so not empty, which means an empty order can only say that
    // merging does not pay.
    if (order.empty()) {
        // Sorting the (start, position) pairs themselves keeps the comparisons on contiguous memory; the
        // position breaks ties, so the order is stable.
        std::vector<std::pair<qint64, quint32>> keyed(n);
        for (size_t i = 0; i < n; ++i)
            keyed[i] = { d.start[i], quint32(i) };
        std::sort(keyed.begin(), keyed.end());
        order.resize(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = keyed[i].second;
    }
    // In place, cycle by cycle, all columns together: a copy of each column in turn would add its size to
    // the peak of an install. The top bit of an order entry marks it done, and is cleared after.
    constexpr quint32 kDone = 0x80000000u;
    // A column that was not filled, such as desc when descriptions are not kept, is left alone.
    const bool titles = d.title.size() == n, descs = d.desc.size() == n, rowIds = d.rowId.size() == n;
    struct Entry
    {
        qint64 start, stop;
        quint32 channel, title, desc;
        qint64 rowId;
    };
    auto get = [&](size_t k) {
        return Entry { d.start[k], d.stopMs(k), d.channel[k], titles ? d.title[k] : 0, descs ? d.desc[k] : 0,
            rowIds ? d.rowId[k] : 0 };
    };
    // An entry travels with its absolute stop, and start and stop are written together: a stop
    // stored as a length means something only next to its own start.
    auto put = [&](size_t k, const Entry &e) {
        d.start.set(k, e.start);
        d.stop.set(k, e.start, e.stop, d.start);
        d.channel.set(k, e.channel);
        if (titles) d.title.set(k, e.title);
        if (descs) d.desc[k] = e.desc;
        if (rowIds) d.rowId[k] = e.rowId;
    };
    for (size_t i = 0; i < n; ++i) {
        if (order[i] & kDone) continue;
        // Entry i is saved because the first step of the cycle overwrites it. With starts 30, 10,
        // 20 the order is 1, 2, 0: position 0 takes 10, position 1 takes 20, and position 2, whose
        // source is i itself, takes the saved 30.
        const Entry first = get(i);
        size_t j = i;
        while (true) {
            const size_t from = order[j];
            order[j] |= kDone;
            if (from == i) {
                put(j, first);
                break;
            }
            put(j, get(from));
            j = from;
        }
    }
    for (quint32 &k : order)
        k &= ~kDone;
    return order;
}

void EpgGuideBuilder::setRowIds(std::vector<qint64> rowIds)
{
    // Ids belong to positions as they are now, so they must be set after sorting, in the sorted
    // order.
    m_d->rowId = std::move(rowIds);
}

EpgGuide EpgGuideBuilder::finish(std::shared_ptr<DescriptionSource> descriptions)
{
    auto &d = *m_d;
    d.descriptions = std::move(descriptions);
    if (!d.rowId.empty()) d.rowId.resize(d.start.size(), 0);
    // Rows written in the guide's order have consecutive ids: the first one says them all.
    bool consecutive = !d.rowId.empty();
    for (size_t i = 1; consecutive && i < d.rowId.size(); ++i)
        consecutive = d.rowId[i] == d.rowId[i - 1] + 1;
    // Ids 5, 6, 7 are reduced to firstRowId 5, and the column's memory is released. A gap, or a 0
    // filled in for a missing id, normally breaks the sequence and keeps the column.
    if (consecutive) {
        d.firstRowId = d.rowId.front();
        std::vector<qint64>().swap(d.rowId);
    }
    const quint32 channels = d.channels.count();
    d.channelFirst.assign(size_t(channels) + 1, 0);
    const size_t n = d.channel.size();
    // A counting sort by channel. Counts are stored one place to the right, so the running sum
    // turns them into first positions. Channels 0, 1, 0 give 0, 2, 1, then 0, 2, 3, and byChannel
    // becomes 0, 2, 1. Each channel id must be below the pool's count.
    for (size_t i = 0; i < n; ++i)
        ++d.channelFirst[d.channel[i] + 1];
    std::partial_sum(d.channelFirst.begin(), d.channelFirst.end(), d.channelFirst.begin());
    d.byChannel.resize(n);
    // The write positions advance in a copy, as channelFirst itself must keep the bounds for
    // entriesOf. Going through the entries in order keeps each channel's programmes in guide
    // order.
    std::vector<quint32> next(d.channelFirst.begin(), d.channelFirst.end() - 1);
    for (quint32 i = 0; i < quint32(n); ++i)
        d.byChannel[next[d.channel[i]]++] = i;
    // Texts are never looked up again; the channel ids are (entriesOf).
    d.texts.dropLookup();
    d.texts.shrink();
    d.channels.shrink();
    d.start.shrink_to_fit();
    d.stop.shrink_to_fit();
    d.channel.shrink_to_fit();
    d.title.shrink_to_fit();
    Memory::fitIfSmall(d.desc);
    Memory::fitIfSmall(d.rowId);
    EpgGuide guide(std::shared_ptr<const EpgGuide::Data>(std::move(m_d)));
    // The guide now owns the old data, so the builder gets fresh columns and cannot change it any
    // more. The userid is not carried over. The remembered channel id must be forgotten too: it
    // refers to the old pool, and the next add for that channel would otherwise store an id the
    // new pool does not have.
    m_d = std::make_shared<EpgGuide::Data>();
    m_lastChannelId = StringPool::kNull;
    return guide;
}
