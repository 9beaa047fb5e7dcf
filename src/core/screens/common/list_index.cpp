#include "screens/common/list_index.h"

#include "catalogue/catalogue_store.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>

namespace {

// Recent searches kept: enough for typing a name and taking letters back.
constexpr std::size_t kSearchesKept = 8;
// Answers kept of each kind: a screen's list and the same list of a dialog, and spares.
constexpr std::size_t kAnswersKept = 3;
// Rows a write may add and remove for the index to follow it row by row.
constexpr std::size_t kMostEdited = 256;

// Whether the name holds the needle (code unit for code unit, as QString::contains). A search reads
// every name of 200,000 at its first letter: a plain loop that looks for the needle's first unit costs
// a fraction of the general path of QString::contains, called once per name.
bool holdsText(QStringView name, const QString &needle)
{
    const qsizetype n = needle.size();
    const qsizetype h = name.size();
    if (n == 0) return true;
    if (n > h) return false;
    const QChar *s = name.constData();
    const QChar *p = needle.constData();
    const QChar first = p[0];
    for (qsizetype i = 0, last = h - n; i <= last; ++i) {
        if (s[i] == first && std::equal(p + 1, p + n, s + i + 1)) return true;
    }
    return false;
}

} // namespace

void ListIndexCore::LowerNames::set(std::size_t i, const QString &name)
{
    const QString lower = name.toLower();
    // Past 4 G units (never with real names) a row's name reads as empty rather than wrapping.
    if (m_units.size() + std::size_t(lower.size()) > std::numeric_limits<std::uint32_t>::max()) {
        m_at[i] = {};
        return;
    }
    m_at[i] = { std::uint32_t(m_units.size()), std::uint32_t(lower.size()) };
    const auto *u = reinterpret_cast<const char16_t *>(lower.constData());
    m_units.insert(m_units.end(), u, u + lower.size());
}

void ListIndexCore::LowerNames::splice(std::size_t at, std::size_t removed, std::size_t added)
{
    const auto from = m_at.begin() + std::ptrdiff_t(at);
    m_at.insert(m_at.erase(from, from + std::ptrdiff_t(removed)), added, {});
}

int ListIndexCore::code(const QString &categoryId)
{
    const auto it = m_codes.constFind(categoryId);
    if (it != m_codes.constEnd()) return *it;
    const int c = int(m_codes.size());
    m_codes.insert(categoryId, c);
    m_codeNames.push_back(categoryId);
    return c;
}

void ListIndexCore::fillRow(std::size_t i, const ListRowValues &v)
{
    m_nameDigest[i] = nameDigest(v.name);
    m_lower.set(i, v.name);
    m_flags[i] = std::uint8_t((isCopyCategory(v.category) ? Copy : 0) | (v.locked ? OwnLock : 0));
    m_marks[i] = v.marks;
    m_latest[i] = v.latest;
    m_recent[i] = v.recentOrder;
    m_cat[i] = code(v.category);
    m_realCat[i] = (m_flags[i] & Copy) ? code(v.realCategory) : m_cat[i];
    m_shown[i] = v.shown;
    m_serial[i] = ++m_nextSerial;
}

void ListIndexCore::apply(const ListRowReader &rows, quint64 revision, const Scan &scan)
{
    const auto oldN = int(m_lower.size());
    const auto newN = int(rows.size());
    m_revision = revision;
    m_data = rows.data();
    m_size = rows.size();
    // Generations are unique across indexes, so that a model handed another index's rows never takes
    // them for a later state of the ones it shows.
    static std::atomic<quint64> generations { 0 };
    const quint64 from = m_generation;
    m_generation = ++generations;
    if (!update(rows, scan)) {
        rebuild(rows);
        m_deltaFrom = 0;
        for (auto &answers : m_answers)
            answers.clear();
        return;
    }
    m_delta.first = int(scan.head);
    m_delta.oldEnd = oldN - int(scan.tail);
    m_delta.shift = newN - oldN;
    m_delta.added = newN - int(scan.head) - int(scan.tail);
    m_delta.shown.clear();
    for (const auto &shown : scan.shown)
        m_delta.shown.push_back(int(shown.first));
    std::sort(m_delta.shown.begin(), m_delta.shown.end());
    m_deltaFrom = from;
    // A heart in a list of 200,000 rows: working out the answers again (and the views comparing all
    // their rows) cost more than everything else the heart does before its frame.
    for (int kind = 0; kind < 2; ++kind) {
        std::deque<Answer> &answers = m_answers[std::size_t(kind)];
        for (auto it = answers.begin(); it != answers.end();)
            it = patch(*it, kind == 1) ? it + 1 : answers.erase(it);
    }
}

// Whether an answer worked out under these locks holds under the locks now. Codes come only with
// rows a write added (the first "FAV" copy, say), and an answer is patched for those rows or dropped:
// codes it never knew are the same to it when they are unlocked.
bool ListIndexCore::sameLocks(const std::vector<char> &locked) const
{
    return locked.size() <= m_lockedCode.size()
        && std::equal(locked.cbegin(), locked.cend(), m_lockedCode.cbegin())
        && std::all_of(m_lockedCode.cbegin() + std::ptrdiff_t(locked.size()), m_lockedCode.cend(),
            [](char c) { return c == 0; });
}

bool ListIndexCore::patch(Answer &answer, bool marked) const
{
    // The locks the answer was worked out with are the ones the new rows are judged by.
    if (!sameLocks(answer.locked)) return false;
    const ListQuery &q = answer.query;
    const RowDelta &d = m_delta;
    const QString needle = q.search.toLower();
    const int cat = m_codes.value(q.categoryId, -1);
    // The added rows the answer lists, as the question asks (see computeRows and computeMarked).
    std::vector<int> more;
    for (int r = d.first; r < d.first + d.added; ++r) {
        const auto i = std::size_t(r);
        // A category that came with the write has no lock state yet.
        if (std::size_t(m_realCat[i]) >= m_lockedCode.size()) return false;
        if (!listableAt(r) || !hasMarks(r, q.marks)) continue;
        const bool copy = (m_flags[i] & Copy) != 0;
        const bool listed = !needle.isEmpty() ? !copy && holdsText(m_lower[i], needle)
            : marked                          ? true
            : q.categoryId == kAll            ? !copy
                                              : m_cat[i] == cat;
        if (listed) more.push_back(r);
    }
    const QVector<int> &rows = answer.rows;
    // The rows that stayed keep their order under every sort. Answers in stored order (positions
    // ascending) take the added rows at their place; the others only stay when the write touched none
    // of their rows.
    const bool stored
        = marked || !needle.isEmpty() || (q.categoryId != kRecent && (q.sort < Latest || q.sort > ZToA));
    if (!stored) {
        return more.empty() && std::none_of(rows.cbegin(), rows.cend(), [&](int r) { return r >= d.first; });
    }
    const auto split = std::lower_bound(rows.cbegin(), rows.cend(), d.first);
    if (split == rows.cend() && more.empty()) return true;
    QVector<int> out;
    out.reserve(rows.size() + qsizetype(more.size()));
    out.resize(split - rows.cbegin());
    std::copy(rows.cbegin(), split, out.begin());
    for (const int r : more)
        out.append(r);
    for (auto it = split; it != rows.cend(); ++it) {
        if (*it >= d.oldEnd) out.append(*it + d.shift);
    }
    answer.rows = std::move(out);
    return true;
}

void ListIndexCore::rebuild(const ListRowReader &rows)
{
    const auto n = std::size_t(rows.size());
    // Room for the rows a heart or a play appends (see update()), as the loaded lists have: without it the
    // first of them moves every per-row array of 200,000 rows to a bigger block.
    const auto room = std::size_t(CatalogueStore::withRoomForCopies(qsizetype(n)));
    const auto reserve = [room](auto &...values) { (values.reserve(room), ...); };
    reserve(m_nameDigest, m_lower, m_flags, m_marks, m_latest, m_recent, m_cat, m_realCat, m_shown, m_serial);
    m_nameDigest.assign(n, 0);
    m_lower.clear(n); // keeps the block of the last build for this one
    m_flags.assign(n, 0);
    m_marks.assign(n, 0);
    m_latest.assign(n, 0);
    m_recent.assign(n, 0);
    m_cat.assign(n, 0);
    m_realCat.assign(n, 0);
    m_shown.assign(n, 0);
    m_serial.assign(n, 0);
    m_codes.clear();
    m_codeNames.clear();
    for (std::size_t i = 0; i < n; ++i)
        fillRow(i, rows.at(qsizetype(i)));
    for (auto &b : m_buckets)
        b.clear();
    for (auto &o : m_allOrders)
        o.clear();
    m_searches.clear();
}

// Most writes to a big list touch a few rows: a heart appends or removes a "FAV" copy and writes the
// flag of the item's rows in place, a played item appends a "RECENT" copy and may drop the oldest.
// Rebuilding for those took about 180 ms with 200,000 channels (lower-casing every name and sorting them
// again), so the rows that differ are found by comparing what the index keeps of each row from both
// ends, and only they are taken out of and put into the orders and searches. Rows that stay keep their
// key; a changed shown value only moves their digest. Anything bigger (a fresh download) is rebuilt.
bool ListIndexCore::update(const ListRowReader &rows, const Scan &scan)
{
    const std::size_t oldN = m_lower.size();
    const auto newN = std::size_t(rows.size());
    if (oldN == 0) return false;
    const std::size_t head = scan.head;
    const std::size_t tail = scan.tail;
    const std::size_t removed = oldN - head - tail;
    const std::size_t added = newN - head - tail;
    if (removed + added > kMostEdited) return false;

    if (removed != 0 || added != 0) {
        const int first = int(head);
        const int oldEnd = int(oldN - tail);
        const int shift = int(added) - int(removed);
        // An edit at the end of the list (a heart's copy appended or taken away again) leaves every other
        // row where it was: only the removed rows leave the orders they are in, found by their category,
        // instead of a pass over every order of 200,000 rows.
        const bool atEnd = tail == 0;
        struct Gone
        {
            int row;
            int cat;
            bool copy;
        };
        std::vector<Gone> gone;
        if (atEnd) {
            for (int r = first; r < oldEnd; ++r)
                gone.push_back({ r, m_cat[std::size_t(r)], (m_flags[std::size_t(r)] & Copy) != 0 });
        }
        // Positions before the edit stay, removed ones go, later ones move by the size difference; the
        // relative order of what stays is unchanged, so every kept order stays sorted.
        const auto remap = [&](std::vector<int> &list) {
            std::size_t w = 0;
            for (const int r : list) {
                if (r < first)
                    list[w++] = r;
                else if (r >= oldEnd)
                    list[w++] = r + shift;
            }
            list.resize(w);
        };

        // The per-row values: the removed rows' go, room is made for the added ones.
        const auto splice = [&](auto &values) {
            const auto at = values.begin() + std::ptrdiff_t(head);
            values.insert(values.erase(at, at + std::ptrdiff_t(removed)), added, {});
        };
        splice(m_nameDigest);
        m_lower.splice(head, removed, added);
        splice(m_flags);
        splice(m_marks);
        splice(m_latest);
        splice(m_recent);
        splice(m_cat);
        splice(m_realCat);
        splice(m_shown);
        splice(m_serial);
        for (std::size_t i = head; i < head + added; ++i)
            fillRow(i, rows.at(qsizetype(i)));

        for (int sort = Default; sort <= ZToA; ++sort) {
            std::vector<std::vector<int>> &b = m_buckets[std::size_t(sort)];
            if (b.empty()) continue;
            std::vector<int> &all = m_allOrders[std::size_t(sort)];
            if (atEnd) {
                for (const Gone &g : gone) {
                    std::vector<int> &bucket = b[std::size_t(g.cat)];
                    bucket.erase(std::remove(bucket.begin(), bucket.end(), g.row), bucket.end());
                    if (!g.copy) all.erase(std::remove(all.begin(), all.end(), g.row), all.end());
                }
            } else {
                for (auto &bucket : b)
                    remap(bucket);
                remap(all);
            }
            b.resize(m_codes.size());
            const auto before = [&](int x, int y) { return precedes(sort, x, y); };
            for (int r = first; r < first + int(added); ++r) {
                auto &bucket = b[std::size_t(m_cat[std::size_t(r)])];
                bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), r, before), r);
                if (!(m_flags[std::size_t(r)] & Copy))
                    all.insert(std::lower_bound(all.begin(), all.end(), r, before), r);
            }
        }
        for (auto &[needle, found] : m_searches) {
            if (atEnd)
                found.erase(std::lower_bound(found.begin(), found.end(), first), found.end());
            else
                remap(found);
            std::vector<int> more;
            for (int r = first; r < first + int(added); ++r) {
                if (!(m_flags[std::size_t(r)] & Copy) && holdsText(m_lower[std::size_t(r)], needle))
                    more.push_back(r);
            }
            found.insert(std::lower_bound(found.begin(), found.end(), first), more.begin(), more.end());
        }
    }
    for (const auto &[at, digest] : scan.shown)
        m_shown[at] = digest;
    return true;
}

void ListIndexCore::rowKeys(
    const QVector<int> &positions, std::vector<quint64> &keys, std::vector<quint64> &digests) const
{
    keys.resize(std::size_t(positions.size()));
    digests.resize(std::size_t(positions.size()));
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const auto at = std::size_t(positions[i]);
        keys[std::size_t(i)] = m_serial[at];
        digests[std::size_t(i)] = m_shown[at];
    }
}

bool ListIndexCore::precedes(int sort, int a, int b) const
{
    const auto x = std::size_t(a);
    const auto y = std::size_t(b);
    switch (sort) {
    case Latest:
        if (m_latest[x] != m_latest[y]) return m_latest[x] > m_latest[y];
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

void ListIndexCore::markLocked(const QStringList &lockedCategories)
{
    m_lockedCode.assign(m_codes.size(), 0);
    for (const QString &id : lockedCategories) {
        const int at = m_codes.value(id, -1);
        if (at >= 0) m_lockedCode[std::size_t(at)] = 1;
    }
}

// Rows by lower-cased name, equal names in row order (what a stable sort gives). Sorting 200,000 names
// through their strings took over 100 ms; the first eight code units of each name, packed into two
// integers whose order is the names' order, sort in one contiguous array, and only rows whose first
// eight units are the same are compared as strings.
std::vector<int> ListIndexCore::nameOrder(bool descending) const
{
    struct Key
    {
        quint64 hi, lo;
        int row;
    };
    std::vector<Key> keys(m_lower.size());
    for (std::size_t i = 0; i < m_lower.size(); ++i) {
        const QStringView n = m_lower[i];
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

const std::vector<std::vector<int>> &ListIndexCore::buckets(int sort)
{
    if (sort < Default || sort > ZToA) sort = Default;
    std::vector<std::vector<int>> &b = m_buckets[std::size_t(sort)];
    if (!b.empty() || m_lower.empty()) return b;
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
    std::vector<int> &all = m_allOrders[std::size_t(sort)];
    all.clear();
    all.reserve(o.size());
    for (const int i : o) {
        b[std::size_t(m_cat[std::size_t(i)])].push_back(i);
        if (!(m_flags[std::size_t(i)] & Copy)) all.push_back(i);
    }
    return b;
}

const std::vector<int> &ListIndexCore::matches(const QString &needle)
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
    for (const auto &[text, found] : m_searches) {
        if (text.size() > longest && needle.contains(text)) {
            from = &found;
            longest = text.size();
        }
    }
    std::vector<int> out;
    if (from) {
        for (const int i : *from) {
            if (holdsText(m_lower[std::size_t(i)], needle)) out.push_back(i);
        }
    } else {
        for (std::size_t i = 0; i < m_lower.size(); ++i) {
            if (!(m_flags[i] & Copy) && holdsText(m_lower[i], needle)) out.push_back(int(i));
        }
    }
    m_searches.emplace_front(needle, std::move(out));
    if (m_searches.size() > kSearchesKept) m_searches.pop_back();
    return m_searches.front().second;
}

QVector<int> ListIndexCore::remembered(
    bool marked, const ListQuery &query, const std::function<QVector<int>()> &compute)
{
    std::deque<Answer> &answers = m_answers[marked ? 1 : 0];
    for (const Answer &a : answers) {
        if (a.query == query && sameLocks(a.locked)) return a.rows;
    }
    answers.push_front({ query, m_lockedCode, compute() });
    if (answers.size() > kAnswersKept) answers.pop_back();
    return answers.front().rows;
}

QVector<int> ListIndexCore::answer(const ListQuery &query)
{
    return remembered(false, query, [&] { return computeRows(query); });
}

QVector<int> ListIndexCore::answerMarked(const QString &search, std::uint8_t marks)
{
    ListQuery query;
    query.search = search;
    query.marks = marks;
    return remembered(true, query, [&] { return computeMarked(search, marks); });
}

QVector<int> ListIndexCore::computeRows(const ListQuery &query)
{
    QVector<int> rows;
    const auto listed = [&](int i) { return listableAt(i) && hasMarks(i, query.marks); };
    if (!query.search.isEmpty()) {
        for (const int i : matches(query.search.toLower())) {
            if (listed(i)) rows.append(i);
        }
        return rows;
    }
    const int cat = m_codes.value(query.categoryId, -1);
    if (query.categoryId == kRecent) {
        if (cat < 0) return rows;
        for (const int i : buckets(Default)[std::size_t(cat)]) {
            if (listed(i)) rows.append(i);
        }
        // Most recently watched first, whatever the chosen sort.
        std::stable_sort(rows.begin(), rows.end(),
            [&](int a, int b) { return m_recent[std::size_t(a)] > m_recent[std::size_t(b)]; });
        return rows;
    }
    const int sort = query.sort < Default || query.sort > ZToA ? Default : query.sort;
    const auto &b = buckets(sort);
    const std::vector<int> *source = nullptr;
    if (query.categoryId == kAll)
        source = &m_allOrders[std::size_t(sort)];
    else if (cat >= 0 && std::size_t(cat) < b.size())
        source = &b[std::size_t(cat)];
    if (!source) return rows;
    rows.reserve(qsizetype(source->size()));
    for (const int i : *source) {
        if (listed(i)) rows.append(i);
    }
    return rows;
}

QVector<int> ListIndexCore::computeMarked(const QString &search, std::uint8_t marks)
{
    QVector<int> rows;
    if (!search.isEmpty()) {
        for (const int i : matches(search.toLower())) {
            if (hasMarks(i, marks) && listableAt(i)) rows.append(i);
        }
        return rows;
    }
    rows.reserve(qsizetype(m_marks.size()));
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        if (hasMarks(int(i), marks) && listableAt(int(i))) rows.append(int(i));
    }
    return rows;
}
