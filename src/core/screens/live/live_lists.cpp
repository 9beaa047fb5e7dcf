#include "screens/live/live_lists.h"

#include "state/database_helper.h"

#include <algorithm>
#include <numeric>

namespace {

const QString &text(const std::optional<QString> &v)
{
    static const QString empty;
    return v ? *v : empty;
}

bool isCopy(const LiveChannel &c)
{
    const QString &cat = text(c.categoryId);
    return cat == DbHelper::kFav || cat == DbHelper::kRecent;
}

// Recent searches kept: enough for typing a name and taking letters back.
constexpr std::size_t kSearchesKept = 8;

} // namespace

QVector<int> LiveIndex::categoryRows(const QList<LiveCategory> &categories, const QString &search)
{
    const QString needle = search.toLower();
    QVector<int> rows;
    rows.reserve(categories.size());
    for (int i = 0; i < categories.size(); ++i) {
        const LiveCategory &c = categories.at(i);
        if (c.isLocked) continue;
        if (!needle.isEmpty() && !c.categoryName.value_or(QString()).toLower().contains(needle)) continue;
        rows.append(i);
    }
    return rows;
}

int LiveIndex::code(const QString &categoryId)
{
    const auto it = m_codes.constFind(categoryId);
    if (it != m_codes.constEnd()) return *it;
    const int c = int(m_codes.size());
    m_codes.insert(categoryId, c);
    m_codeNames.push_back(categoryId);
    return c;
}

std::uint8_t LiveIndex::flagsOf(const LiveChannel &c)
{
    return std::uint8_t((isCopy(c) ? Copy : 0) | (c.isLocked ? OwnLock : 0)
        | (text(c.epgChannelId).isEmpty() ? 0 : HasGuide));
}

void LiveIndex::fillRow(std::size_t i, const LiveChannel &c)
{
    m_names[i] = text(c.name);
    m_lower[i] = m_names[i].toLower();
    m_flags[i] = flagsOf(c);
    m_stream[i] = c.streamId.value_or(0);
    m_cat[i] = code(text(c.categoryId));
    m_realCat[i] = (m_flags[i] & Copy) ? code(c.oldCategoryId) : m_cat[i];
}

bool LiveIndex::sameRow(std::size_t i, const LiveChannel &c) const
{
    return m_flags[i] == flagsOf(c) && m_stream[i] == c.streamId.value_or(0) && m_names[i] == text(c.name)
        && m_codeNames[std::size_t(m_cat[i])] == text(c.categoryId)
        && (!(m_flags[i] & Copy) || m_codeNames[std::size_t(m_realCat[i])] == c.oldCategoryId);
}

void LiveIndex::prepare(const QList<LiveChannel> &channels, quint64 revision)
{
    if (m_revision == revision && m_data == channels.constData() && m_size == channels.size()) return;
    m_revision = revision;
    m_data = channels.constData();
    m_size = channels.size();
    if (!update(channels)) rebuild(channels);
    m_lockedCode.assign(m_codes.size(), 0);
    m_channelAnswer.valid = false;
    m_epgAnswer.valid = false;
}

void LiveIndex::rebuild(const QList<LiveChannel> &channels)
{
    const auto n = std::size_t(channels.size());
    m_names.assign(n, QString());
    m_lower.assign(n, QString());
    m_flags.assign(n, 0);
    m_stream.assign(n, 0);
    m_cat.assign(n, 0);
    m_realCat.assign(n, 0);
    m_codes.clear();
    m_codeNames.clear();
    for (std::size_t i = 0; i < n; ++i)
        fillRow(i, channels.at(qsizetype(i)));
    for (auto &b : m_buckets)
        b.clear();
    for (auto &o : m_allOrders)
        o.clear();
    m_searches.clear();
}

// Most writes to a big list touch a few rows: a heart appends or removes a "FAV" copy, a played channel
// appends a "RECENT" copy and may drop the oldest. Rebuilding for those took about 180 ms with 200,000
// channels (lower-casing every name and sorting them again), so the rows that differ are found by
// comparing what the index keeps of each row from both ends, and only they are taken out of and put
// into the orders and searches. Anything bigger (a fresh download) is rebuilt.
bool LiveIndex::update(const QList<LiveChannel> &channels)
{
    constexpr std::size_t kMostEdited = 256;
    const std::size_t oldN = m_lower.size();
    const auto newN = std::size_t(channels.size());
    if (oldN == 0) return false;
    const std::size_t common = std::min(oldN, newN);
    std::size_t head = 0;
    while (head < common && sameRow(head, channels.at(qsizetype(head))))
        ++head;
    std::size_t tail = 0;
    while (tail < common - head && sameRow(oldN - 1 - tail, channels.at(qsizetype(newN - 1 - tail))))
        ++tail;
    const std::size_t removed = oldN - head - tail;
    const std::size_t added = newN - head - tail;
    if (removed + added > kMostEdited) return false;
    if (removed == 0 && added == 0) return true;

    const int first = int(head);
    const int oldEnd = int(oldN - tail);
    const int shift = int(added) - int(removed);
    // Positions before the edit stay, removed ones go, later ones move by the size difference; the
    // relative order of what stays is unchanged, so every kept order stays sorted.
    const auto remap = [&](std::vector<int> &rows) {
        std::size_t w = 0;
        for (const int r : rows) {
            if (r < first)
                rows[w++] = r;
            else if (r >= oldEnd)
                rows[w++] = r + shift;
        }
        rows.resize(w);
    };

    // The per-row values: the removed rows' go, room is made for the added ones.
    const auto splice = [&](auto &values) {
        const auto at = values.begin() + std::ptrdiff_t(head);
        values.insert(values.erase(at, at + std::ptrdiff_t(removed)), added, {});
    };
    splice(m_names);
    splice(m_lower);
    splice(m_flags);
    splice(m_stream);
    splice(m_cat);
    splice(m_realCat);
    for (std::size_t i = head; i < head + added; ++i)
        fillRow(i, channels.at(qsizetype(i)));

    for (int sort = Default; sort <= ZToA; ++sort) {
        std::vector<std::vector<int>> &b = m_buckets[std::size_t(sort)];
        if (b.empty()) continue;
        std::vector<int> &all = m_allOrders[std::size_t(sort)];
        for (auto &bucket : b)
            remap(bucket);
        remap(all);
        b.resize(m_codes.size());
        const auto before = [&](int x, int y) { return precedes(sort, x, y); };
        for (int r = first; r < first + int(added); ++r) {
            auto &bucket = b[std::size_t(m_cat[std::size_t(r)])];
            bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), r, before), r);
            if (!(m_flags[std::size_t(r)] & Copy))
                all.insert(std::lower_bound(all.begin(), all.end(), r, before), r);
        }
    }
    for (auto &[needle, rows] : m_searches) {
        remap(rows);
        std::vector<int> found;
        for (int r = first; r < first + int(added); ++r) {
            if (!(m_flags[std::size_t(r)] & Copy) && m_lower[std::size_t(r)].contains(needle))
                found.push_back(r);
        }
        rows.insert(std::lower_bound(rows.begin(), rows.end(), first), found.begin(), found.end());
    }
    return true;
}

bool LiveIndex::precedes(int sort, int a, int b) const
{
    const auto x = std::size_t(a);
    const auto y = std::size_t(b);
    switch (sort) {
    case Latest:
        if (m_stream[x] != m_stream[y]) return m_stream[x] > m_stream[y];
        break;
    case AToZ:
    case ZToA:
        if (const int c = m_lower[x].compare(m_lower[y]); c != 0) return sort == AToZ ? c < 0 : c > 0;
        break;
    default:
        break;
    }
    return a < b;
}

void LiveIndex::markLocked(const QList<LiveCategory> &categories)
{
    std::fill(m_lockedCode.begin(), m_lockedCode.end(), 0);
    for (const LiveCategory &c : categories) {
        if (!c.isLocked) continue;
        const int at = m_codes.value(c.categoryId.value_or(QString()), -1);
        if (at >= 0) m_lockedCode[std::size_t(at)] = 1;
    }
}

// Rows by lower-cased name, equal names in row order (what a stable sort gives). Sorting 200,000 names
// through their strings took over 100 ms; the first eight code units of each name, packed into two
// integers whose order is the names' order, sort in one contiguous array, and only rows whose first
// eight units are the same are compared as strings.
std::vector<int> LiveIndex::nameOrder(bool descending) const
{
    struct Key
    {
        quint64 hi, lo;
        int row;
    };
    std::vector<Key> keys(m_lower.size());
    for (std::size_t i = 0; i < m_lower.size(); ++i) {
        const QString &n = m_lower[i];
        quint64 part[2] = { 0, 0 };
        const qsizetype len = std::min<qsizetype>(n.size(), 8);
        for (qsizetype k = 0; k < len; ++k)
            part[k / 4] |= quint64(n.at(k).unicode()) << (48 - 16 * (k % 4));
        keys[i] = { part[0], part[1], int(i) };
    }
    const auto prefixLess
        = [](const Key &a, const Key &b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; };
    const auto less = [&](const Key &a, const Key &b) {
        if (a.hi != b.hi || a.lo != b.lo) return descending ? prefixLess(b, a) : prefixLess(a, b);
        const int c = m_lower[std::size_t(a.row)].compare(m_lower[std::size_t(b.row)]);
        if (c != 0) return descending ? c > 0 : c < 0;
        return a.row < b.row;
    };
    std::sort(keys.begin(), keys.end(), less);
    std::vector<int> out(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        out[i] = keys[i].row;
    return out;
}

const std::vector<std::vector<int>> &LiveIndex::buckets(const QList<LiveChannel> &channels, int sort)
{
    if (sort < 0 || sort > 3) sort = Default;
    std::vector<std::vector<int>> &b = m_buckets[sort];
    if (!b.empty() || channels.isEmpty()) return b;
    std::vector<int> o(m_lower.size());
    std::iota(o.begin(), o.end(), 0);
    // Equal keys keep the server's order. Names compare by UTF-16 code unit after lower-casing, with no
    // locale collation, so the order is the same on every machine.
    switch (sort) {
    case Latest:
        std::sort(o.begin(), o.end(), [&](int a, int b) { return precedes(Latest, a, b); });
        break;
    case AToZ:
    case ZToA:
        o = nameOrder(sort == ZToA);
        break;
    default:
        break;
    }
    b.assign(m_codes.size(), {});
    std::vector<int> &all = m_allOrders[sort];
    all.clear();
    all.reserve(o.size());
    for (const int i : o) {
        b[std::size_t(m_cat[i])].push_back(i);
        if (!(m_flags[i] & Copy)) all.push_back(i);
    }
    return b;
}

const std::vector<int> &LiveIndex::matches(const QString &needle)
{
    for (auto it = m_searches.begin(); it != m_searches.end(); ++it) {
        if (it->first == needle) {
            if (it != m_searches.begin()) {
                auto hit = std::move(*it);
                m_searches.erase(it);
                m_searches.push_front(std::move(hit));
            }
            return m_searches.front().second;
        }
    }
    // A name that contains the new search contains every part of it, so the matches of an earlier
    // search contained in this one (the same text with a letter less, typically) are enough to scan.
    const std::vector<int> *from = nullptr;
    qsizetype longest = -1;
    for (const auto &[text, rows] : m_searches) {
        if (text.size() > longest && needle.contains(text)) {
            from = &rows;
            longest = text.size();
        }
    }
    std::vector<int> out;
    if (from) {
        for (const int i : *from) {
            if (m_lower[std::size_t(i)].contains(needle)) out.push_back(i);
        }
    } else {
        for (std::size_t i = 0; i < m_lower.size(); ++i) {
            if (!(m_flags[i] & Copy) && m_lower[i].contains(needle)) out.push_back(int(i));
        }
    }
    m_searches.emplace_front(needle, std::move(out));
    if (m_searches.size() > kSearchesKept) m_searches.pop_back();
    return m_searches.front().second;
}

QVector<int> LiveIndex::channelRows(const QList<LiveChannel> &channels, quint64 revision,
    const QList<LiveCategory> &categories, const QString &search, const QString &categoryId, int sort)
{
    prepare(channels, revision);
    markLocked(categories);
    Answer &a = m_channelAnswer;
    if (!a.same(search, categoryId, sort, m_lockedCode)) {
        a.rows = computeChannelRows(channels, search, categoryId, sort);
        a.search = search;
        a.categoryId = categoryId;
        a.sort = sort;
        a.locked = m_lockedCode;
        a.valid = true;
    }
    return a.rows;
}

QVector<int> LiveIndex::computeChannelRows(
    const QList<LiveChannel> &channels, const QString &search, const QString &categoryId, int sort)
{
    QVector<int> rows;
    if (!search.isEmpty()) {
        for (const int i : matches(search.toLower())) {
            if (listableAt(i)) rows.append(i);
        }
        return rows;
    }
    const int cat = m_codes.value(categoryId, -1);
    if (categoryId == DbHelper::kRecent) {
        if (cat < 0) return rows;
        for (const int i : buckets(channels, Default)[std::size_t(cat)]) {
            if (listableAt(i)) rows.append(i);
        }
        // Most recently watched first, whatever the chosen sort.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return channels.at(a).recentlyWatchedId > channels.at(b).recentlyWatchedId;
        });
        return rows;
    }
    const auto &b = buckets(channels, sort);
    const std::vector<int> *source = nullptr;
    if (categoryId == DbHelper::kAll)
        source = &m_allOrders[sort < 0 || sort > 3 ? Default : sort];
    else if (cat >= 0 && std::size_t(cat) < b.size())
        source = &b[std::size_t(cat)];
    if (!source) return rows;
    rows.reserve(qsizetype(source->size()));
    for (const int i : *source) {
        if (listableAt(i)) rows.append(i);
    }
    return rows;
}

QVector<int> LiveIndex::epgChannelRows(const QList<LiveChannel> &channels, quint64 revision,
    const QList<LiveCategory> &categories, const QString &search)
{
    prepare(channels, revision);
    markLocked(categories);
    Answer &a = m_epgAnswer;
    if (!a.same(search, QString(), 0, m_lockedCode)) {
        a.rows = computeEpgChannelRows(search);
        a.search = search;
        a.locked = m_lockedCode;
        a.valid = true;
    }
    return a.rows;
}

QVector<int> LiveIndex::computeEpgChannelRows(const QString &search)
{
    QVector<int> rows;
    if (!search.isEmpty()) {
        for (const int i : matches(search.toLower())) {
            if ((m_flags[std::size_t(i)] & HasGuide) && listableAt(i)) rows.append(i);
        }
        return rows;
    }
    rows.reserve(qsizetype(m_flags.size()));
    for (std::size_t i = 0; i < m_flags.size(); ++i) {
        if ((m_flags[i] & HasGuide) && listableAt(int(i))) rows.append(int(i));
    }
    return rows;
}
