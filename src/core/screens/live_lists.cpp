/*
 * Turns the loaded channel and category lists into vectors of row numbers for a search text, a
 * category and a sort. Both channel queries first run prepare, which derives lower-cased names,
 * flags and category codes for one revision of the list, then markLocked, and then reuse their
 * last answer or compute a new one. Sorted orders and recent searches are built on first need and
 * kept until prepare sees another list. Row numbers point into the list passed in and mean nothing
 * for another one. The queries write these members without taking a lock, so calls on one object
 * must not overlap.
 */
#include "live_lists.h"

#include "model/database_helper.h"


#include <algorithm>
#include <numeric>

namespace {

// Rows filed under favourites or recent repeat a channel whose own category is in oldCategoryId.
// They are told apart so that the "all" order and the searches do not show a channel twice.
bool isCopy(const LiveChannel &c)
{
    const QString &cat = c.categoryId ? *c.categoryId : QString();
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
        if (c.isLocked)
            continue;
        // A category without a name is matched as empty text, so it drops out as soon as something
        // is searched.
        if (!needle.isEmpty() && !c.categoryName.value_or(QString()).toLower().contains(needle))
            continue;
        rows.append(i);
    }
    return rows;
}

// Gives category ids dense numbers in order of first sight: the first id gets 0, the next new one
// 1. The codes can therefore index plain vectors sized by m_codes.
int LiveIndex::code(const QString &categoryId)
{
    const auto it = m_codes.constFind(categoryId);
    if (it != m_codes.constEnd())
        return *it;
    const int c = int(m_codes.size());
    m_codes.insert(categoryId, c);
    return c;
}

void LiveIndex::prepare(const QList<LiveChannel> &channels, quint64 revision)
{
    // Revision, storage address and size must all agree before the derived data is reused; a
    // difference in one of them rebuilds everything.
    if (m_revision == revision && m_data == channels.constData() && m_size == channels.size())
        return;
    m_revision = revision;
    m_data = channels.constData();
    m_size = channels.size();
    const auto n = std::size_t(channels.size());
    m_lower.assign(n, QString());
    m_flags.assign(n, 0);
    m_cat.assign(n, 0);
    m_realCat.assign(n, 0);
    m_codes.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const LiveChannel &c = channels.at(qsizetype(i));
        m_lower[i] = c.name.value_or(QString()).toLower();
        const bool copy = isCopy(c);
        m_flags[i] = std::uint8_t((copy ? Copy : 0) | (c.isLocked ? OwnLock : 0)
                                  | (c.epgChannelId.value_or(QString()).isEmpty() ? 0 : HasGuide));
        m_cat[i] = code(c.categoryId.value_or(QString()));
        // m_cat decides the bucket a row goes into, while m_realCat keeps the category a copy came
        // from. With rows in "7", "7" and a favourite whose old category is "7", m_cat becomes 0,
        // 0, 1 and m_realCat 0, 0, 0.
        m_realCat[i] = copy ? code(c.oldCategoryId) : m_cat[i];
    }
    // An empty vector is the mark for "not built yet", so clearing is enough to have buckets()
    // sort again for the new list.
    for (auto &b : m_buckets)
        b.clear();
    for (auto &o : m_allOrders)
        o.clear();
    m_searches.clear();
    // Sized after the loop, when the last code has been handed out.
    m_lockedCode.assign(m_codes.size(), 0);
    m_channelAnswer.valid = false;
    m_epgAnswer.valid = false;
}

// Runs on each query, because a category can be locked or unlocked while the channel list stays
// the same. It relies on the codes of prepare, which must come first.
void LiveIndex::markLocked(const QList<LiveCategory> &categories)
{
    std::fill(m_lockedCode.begin(), m_lockedCode.end(), 0);
    for (const LiveCategory &c : categories) {
        if (!c.isLocked)
            continue;
        // A category that no channel refers to has no code and needs no mark.
        const int at = m_codes.value(c.categoryId.value_or(QString()), -1);
        if (at >= 0)
            m_lockedCode[std::size_t(at)] = 1;
    }
}

// Rows by lower-cased name, equal names in row order (what a stable sort gives). Sorting 200,000 names
// through their strings took over 100 ms; the first eight code units of each name, packed into two
// integers whose order is the names' order, sort in one contiguous array, and only rows whose first
// eight units are the same are compared as strings.
std::vector<int> LiveIndex::nameOrder(bool descending) const
{
    struct Key {
        quint64 hi, lo;
        int row;
    };
    std::vector<Key> keys(m_lower.size());
    for (std::size_t i = 0; i < m_lower.size(); ++i) {
        const QString &n = m_lower[i];
        quint64 part[2] = {0, 0};
        const qsizetype len = std::min<qsizetype>(n.size(), 8);
        for (qsizetype k = 0; k < len; ++k)
            part[k / 4] |= quint64(n.at(k).unicode()) << (48 - 16 * (k % 4));
        keys[i] = {part[0], part[1], int(i)};
    }
    const auto prefixLess = [](const Key &a, const Key &b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; };
    const auto less = [&](const Key &a, const Key &b) {
        if (a.hi != b.hi || a.lo != b.lo)
            return descending ? prefixLess(b, a) : prefixLess(a, b);
        const int c = m_lower[std::size_t(a.row)].compare(m_lower[std::size_t(b.row)]);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        // std::sort is not stable, so the row number settles equal names. It is ascending in both
        // directions; reversing an A to Z result would turn equal names around.
        return a.row < b.row;
    };
    std::sort(keys.begin(), keys.end(), less);
    std::vector<int> out(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        out[i] = keys[i].row;
    return out;
}

// Fills the category buckets and, in the same pass, m_allOrders for that sort. A caller must
// therefore call this before reading m_allOrders.
const std::vector<std::vector<int>> &LiveIndex::buckets(const QList<LiveChannel> &channels, int sort)
{
    if (sort < 0 || sort > 3)
        sort = Default;
    std::vector<std::vector<int>> &b = m_buckets[sort];
    if (!b.empty() || channels.isEmpty())
        return b;
    std::vector<int> o(m_lower.size());
    std::iota(o.begin(), o.end(), 0);
    // Equal keys keep the server's order. Names compare by UTF-16 code unit after lower-casing, with no
    // locale collation, so the order is the same on every machine.
    switch (sort) {
    case Latest:
        std::stable_sort(o.begin(), o.end(), [&](int a, int b) {
            return channels.at(a).streamId.value_or(0) > channels.at(b).streamId.value_or(0);
        });
        break;
    case AToZ:
    case ZToA:
        o = nameOrder(sort == ZToA);
        break;
    default:
        break;
    }
    // One bucket for each code, including codes known only from oldCategoryId, whose buckets stay
    // empty.
    b.assign(m_codes.size(), {});
    std::vector<int> &all = m_allOrders[sort];
    all.clear();
    all.reserve(o.size());
    for (const int i : o) {
        b[std::size_t(m_cat[i])].push_back(i);
        if (!(m_flags[i] & Copy))
            all.push_back(i);
    }
    return b;
}

// Takes an already lower-cased needle and yields matching rows in list order. The reference points
// into m_searches, so use it before the next call to matches or prepare.
const std::vector<int> &LiveIndex::matches(const QString &needle)
{
    for (auto it = m_searches.begin(); it != m_searches.end(); ++it) {
        if (it->first == needle) {
            if (it != m_searches.begin()) {
                // Moved out before the erase, which destroys the entry and invalidates the
                // iterator.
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
        // The longest contained search has the fewest rows to scan: after "bb" and "bbc", the
        // needle "bbc n" starts from the matches of "bbc".
        if (text.size() > longest && needle.contains(text)) {
            from = &rows;
            longest = text.size();
        }
    }
    std::vector<int> out;
    if (from) {
        for (const int i : *from) {
            if (m_lower[std::size_t(i)].contains(needle))
                out.push_back(i);
        }
    } else {
        for (std::size_t i = 0; i < m_lower.size(); ++i) {
            // Copies are dropped in this full scan; narrowed scans inherit that, since their rows
            // descend from one.
            if (!(m_flags[i] & Copy) && m_lower[i].contains(needle))
                out.push_back(int(i));
        }
    }
    m_searches.emplace_front(needle, std::move(out));
    // The oldest entry may be the one "from" points to, so it can go only now that the scan is
    // over.
    if (m_searches.size() > kSearchesKept)
        m_searches.pop_back();
    return m_searches.front().second;
}

QVector<int> LiveIndex::channelRows(const QList<LiveChannel> &channels, quint64 revision,
                                    const QList<LiveCategory> &categories, const QString &search,
                                    const QString &categoryId, int sort)
{
    prepare(channels, revision);
    markLocked(categories);
    Answer &a = m_channelAnswer;
    // The lock marks are part of the comparison, so a changed lock gives a new answer even for the
    // same search, category and sort.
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

QVector<int> LiveIndex::computeChannelRows(const QList<LiveChannel> &channels, const QString &search,
                                           const QString &categoryId, int sort)
{
    QVector<int> rows;
    if (!search.isEmpty()) {
        // A search runs over the whole list: the chosen category and sort have no effect on its
        // result.
        for (const int i : matches(search.toLower())) {
            if (listableAt(i))
                rows.append(i);
        }
        return rows;
    }
    // Looked up without code(), which would add an unknown id and leave m_codes larger than the
    // vectors sized from it.
    const int cat = m_codes.value(categoryId, -1);
    if (categoryId == DbHelper::kRecent) {
        if (cat < 0)
            return rows;
        // Starting from the default order lets the stable sort below keep rows with equal
        // recentlyWatchedId in list order.
        for (const int i : buckets(channels, Default)[std::size_t(cat)]) {
            if (listableAt(i))
                rows.append(i);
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
    if (!source)
        return rows;
    rows.reserve(qsizetype(source->size()));
    for (const int i : *source) {
        if (listableAt(i))
            rows.append(i);
    }
    return rows;
}

QVector<int> LiveIndex::epgChannelRows(const QList<LiveChannel> &channels, quint64 revision,
                                       const QList<LiveCategory> &categories, const QString &search)
{
    prepare(channels, revision);
    markLocked(categories);
    Answer &a = m_epgAnswer;
    // The guide list has no category or sort, so constants stand in for both and those fields of
    // the answer are not written.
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
        // Shares the search cache with the channel list, so the same text typed in either place is
        // scanned once while it stays cached.
        for (const int i : matches(search.toLower())) {
            if ((m_flags[std::size_t(i)] & HasGuide) && listableAt(i))
                rows.append(i);
        }
        return rows;
    }
    rows.reserve(qsizetype(m_flags.size()));
    for (std::size_t i = 0; i < m_flags.size(); ++i) {
        if ((m_flags[i] & HasGuide) && listableAt(int(i)))
            rows.append(int(i));
    }
    return rows;
}
