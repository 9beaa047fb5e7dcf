#pragma once

#include "catalogue/list_edit.h"
#include "screens/common/row_identity.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// The rows a browsing screen shows, as positions in one loaded list (channels, movies, series), under
// the rules every browsing screen shares: a search is a case-insensitive part of the name and runs over
// all categories in stored order; "ALL" lists every row that is not a copy; a category lists its rows;
// the sorts are 0 Default (stored order), 1 Latest (newest first), 2 A to Z and 3 Z to A (lower-cased
// names, code unit by code unit); "CONTINUE WATCHING" lists the most recently watched first whatever
// the sort; locked rows and the rows of locked categories are never listed, nor are their copies.
//
// With 200,000 rows a scan of the records at every keystroke or category change is too slow for the UI
// thread, so the index works out once per list what the rules look at (lower-cased names, whether a row
// is a copy, its category and real category as small numbers, its marks), the sorted orders split by
// category, and the matches of recent searches. It brings them up to date when the list's revision (moved
// by every writer of the list), its address or its size changes: row by row after a small write (a heart,
// a played item), anew after a big one. It keeps no copy of the list: a copy would make every write to
// the loaded list copy all of it.
//
// The index also gives every row an identity for the rows model: a row keeps its key while the index can
// follow it through writes, and its digest changes when one of the values it shows changes (a heart).

// One question to the index.
struct ListQuery
{
    QString search; // "" for none
    QString categoryId; // "ALL", a pseudo category or a real one
    int sort = 0;
    // Only rows carrying every one of these marks (ListRowValues::marks): a screen that lists a part of
    // the rows (the catch-up screen: channels with an archive).
    std::uint8_t marks = 0;
    bool operator==(const ListQuery &) const = default;
};

// What the index reads of one record; the traits of a record type (screens/common/list_traits.h) say
// where each value is.
struct ListRowValues
{
    QString name;
    QString category;
    QString realCategory; // the category a copy stands for (oldCategoryId)
    bool locked;
    std::uint8_t marks; // record-specific flags a query may ask for (a channel's guide, its archive)
    qint64 latest; // the "Latest" key, highest first
    qint64 recentOrder; // "CONTINUE WATCHING" order, highest first (recentlyWatchedId)
    quint64 shown; // a digest of the other values a row shows (the heart, a progress bar)
};

class ListRowReader
{
public:
    virtual ~ListRowReader() = default;
    [[nodiscard]] virtual qsizetype size() const = 0;
    [[nodiscard]] virtual const void *data() const = 0;
    [[nodiscard]] virtual ListRowValues at(qsizetype i) const = 0;
};

// The rules over the values of ListRowValues; ListIndex<Record> below reads them from records.
class ListIndexCore : public RowIdentity
{
public:
    enum Sort { Default = 0, Latest = 1, AToZ = 2, ZToA = 3 };

    static inline const QString kAll = QStringLiteral("ALL");
    static inline const QString kRecent = QStringLiteral("RECENT");
    static inline const QString kFav = QStringLiteral("FAV");
    static inline const QString kAdded = QStringLiteral("ADDED");
    // Rows of these categories are copies of rows of real categories.
    [[nodiscard]] static bool isCopyCategory(const QString &id)
    {
        return id == kFav || id == kRecent || id == kAdded;
    }

    [[nodiscard]] qsizetype size() const { return qsizetype(m_lower.size()); }
    [[nodiscard]] quint64 rowKey(int position) const override { return m_serial[std::size_t(position)]; }
    [[nodiscard]] quint64 rowDigest(int position) const override { return m_shown[std::size_t(position)]; }
    void rowKeys(const QVector<int> &positions, std::vector<quint64> &keys,
        std::vector<quint64> &digests) const override;
    [[nodiscard]] quint64 generation() const override { return m_generation; }
    [[nodiscard]] const RowDelta *deltaSince(quint64 generation) const override
    {
        return m_deltaFrom != 0 && generation == m_deltaFrom ? &m_delta : nullptr;
    }

protected:
    // What a pass over the list from both ends found: the first `head` and the last `tail` rows are the
    // rows the index holds (as far as the rules go); of those, these show another value now.
    struct Scan
    {
        std::size_t head = 0;
        std::size_t tail = 0;
        std::vector<std::pair<std::size_t, quint64>> shown; // position in the list, new digest
    };
    // Whether the index holds this list as it is.
    [[nodiscard]] bool holds(const void *data, qsizetype size, quint64 revision) const
    {
        return m_revision == revision && m_data == data && m_size == size;
    }
    [[nodiscard]] std::size_t heldRows() const { return m_lower.size(); }
    // What the index keeps of a name to see whether a write changed it (64 bits: a row's own name
    // string would keep the text of a list that was read again alive).
    [[nodiscard]] static quint64 nameDigest(const QString &name) { return quint64(qHash(name, 0x5a454e54)); }
    [[nodiscard]] quint64 heldRevision() const { return m_revision; }
    [[nodiscard]] quint64 shownAt(std::size_t i) const { return m_shown[i]; }
    // Whether row i of the index still describes a row of these values as far as the rules go.
    [[nodiscard]] bool sameRow(std::size_t i, const QString &name, const QString &category,
        const QString &realCategory, bool locked, std::uint8_t marks, qint64 latest, qint64 recentOrder) const
    {
        const std::uint8_t flags
            = std::uint8_t((isCopyCategory(category) ? Copy : 0) | (locked ? OwnLock : 0));
        return m_flags[i] == flags && m_marks[i] == marks && m_latest[i] == latest
            && m_recent[i] == recentOrder && m_nameDigest[i] == nameDigest(name)
            && m_codeNames[std::size_t(m_cat[i])] == category
            && (!(flags & Copy) || m_codeNames[std::size_t(m_realCat[i])] == realCategory);
    }
    // Brings the index up to the list after a scan of it: row by row when the rows between the equal
    // ends are few, anew otherwise.
    void apply(const ListRowReader &rows, quint64 revision, const Scan &scan);
    void markLocked(const QStringList &lockedCategories);
    // The browsing rule.
    QVector<int> answer(const ListQuery &query);
    // The rows carrying the marks: with a search the matching rows that are not copies, else every row
    // (copies too), in stored order. The full guide's channel list.
    QVector<int> answerMarked(const QString &search, std::uint8_t marks);

private:
    enum Flag : std::uint8_t { Copy = 1, OwnLock = 2 };

    bool update(const ListRowReader &rows, const Scan &scan);
    void rebuild(const ListRowReader &rows);
    void fillRow(std::size_t i, const ListRowValues &v);
    // The order of two rows under a sort: the sort's key, then row order (a stable sort's result).
    [[nodiscard]] bool precedes(int sort, int a, int b) const;
    // Whether a row may be listed: neither it nor the category it belongs to is locked. A copy belongs to
    // its real category: a locked category hides its rows everywhere, also their copies, even where a
    // row's own flag was never written.
    [[nodiscard]] bool listableAt(int i) const
    {
        return !(m_flags[std::size_t(i)] & OwnLock) && !m_lockedCode[std::size_t(m_realCat[std::size_t(i)])];
    }
    [[nodiscard]] bool hasMarks(int i, std::uint8_t marks) const
    {
        return (m_marks[std::size_t(i)] & marks) == marks;
    }
    int code(const QString &categoryId);
    const std::vector<std::vector<int>> &buckets(int sort);
    [[nodiscard]] std::vector<int> nameOrder(bool descending) const;
    // Non-copy rows whose lower-cased name contains the needle, in stored order.
    const std::vector<int> &matches(const QString &needle);
    QVector<int> computeRows(const ListQuery &query);
    QVector<int> computeMarked(const QString &search, std::uint8_t marks);

    const void *m_data = nullptr;
    qsizetype m_size = 0;
    quint64 m_revision = 0;
    quint64 m_nextSerial = 0;
    quint64 m_generation = 0;
    // The lower-cased names, one after another in one block of UTF-16: as one string each they took
    // some 80 bytes a row, a third of the index of 200,000 channels. Rows a small write removes leave
    // their text behind until the next rebuild.
    class LowerNames
    {
    public:
        [[nodiscard]] std::size_t size() const { return m_at.size(); }
        [[nodiscard]] bool empty() const { return m_at.empty(); }
        [[nodiscard]] QStringView operator[](std::size_t i) const
        {
            const Span s = m_at[i];
            return QStringView(m_units.data() + s.begin, qsizetype(s.length));
        }
        void reserve(std::size_t rows) { m_at.reserve(rows); }
        void clear(std::size_t rows)
        {
            m_units.clear();
            m_at.assign(rows, {});
        }
        void set(std::size_t i, const QString &name);
        // Rows [at, at + removed) go, `added` empty rows take their place.
        void splice(std::size_t at, std::size_t removed, std::size_t added);

    private:
        struct Span
        {
            std::uint32_t begin = 0;
            std::uint32_t length = 0;
        };
        std::vector<char16_t> m_units;
        std::vector<Span> m_at;
    };

    std::vector<quint64> m_nameDigest; // as loaded, to see which rows a write changed
    LowerNames m_lower;
    std::vector<std::uint8_t> m_flags;
    std::vector<std::uint8_t> m_marks;
    std::vector<qint64> m_latest;
    std::vector<qint64> m_recent;
    std::vector<int> m_cat; // category of the row
    std::vector<int> m_realCat; // the category a copy stands for; the row's own otherwise
    std::vector<quint64> m_shown;
    std::vector<quint64> m_serial;
    QHash<QString, int> m_codes;
    std::vector<QString> m_codeNames; // category id of each code
    std::vector<char> m_lockedCode;
    std::array<std::vector<std::vector<int>>, 4> m_buckets; // per sort: rows of each category in that order
    std::array<std::vector<int>, 4> m_allOrders; // per sort: the non-copies in that order
    std::deque<std::pair<QString, std::vector<int>>> m_searches;

    // The last answers of each kind (browsing, marked rows), reused while the list, the locks and the
    // question are the same (most refreshes follow a change elsewhere: a heart, the player, the other
    // list's search). Kept apart so that a search typed letter by letter does not push out the answer
    // of the other list.
    struct Answer
    {
        ListQuery query;
        std::vector<char> locked;
        QVector<int> rows;
    };
    QVector<int> remembered(
        bool marked, const ListQuery &query, const std::function<QVector<int>()> &compute);
    // After a small write (m_delta): whether the answer could be brought to the list as it is now (it
    // then holds the rows a fresh answer would).
    bool patch(Answer &answer, bool marked) const;
    [[nodiscard]] bool sameLocks(const std::vector<char> &locked) const;
    std::array<std::deque<Answer>, 2> m_answers;
    // The last small write, from the generation before it (0: the last change was not small).
    RowDelta m_delta;
    quint64 m_deltaFrom = 0;
};

// The traits of a record type say where the index finds each value; specialisations for the catalogue
// records are in screens/common/list_traits.h.
template<typename R> struct ListTraits;

template<typename R, typename Traits = ListTraits<R>> class ListIndex : public ListIndexCore
{
public:
    // The rows shown for the query, given the loaded list, its revision and the categories (for their locks).
    // `edit`, when given, is what the list's last write did (read when the index held the list as it was
    // just before it).
    template<typename C>
    QVector<int> rows(const QList<R> &list, quint64 revision, const QList<C> &categories,
        const ListQuery &query, const ListEdit *edit = nullptr)
    {
        prepare(list, revision, lockedIds(categories), edit);
        return answer(query);
    }
    template<typename C>
    QVector<int> markedRows(const QList<R> &list, quint64 revision, const QList<C> &categories,
        const QString &search, std::uint8_t marks, const ListEdit *edit = nullptr)
    {
        prepare(list, revision, lockedIds(categories), edit);
        return answerMarked(search, marks);
    }

private:
    // The pass over the list runs here, with the traits inlined: after a write it was told about it reads
    // the rows the write touched, after any other it reads every row from both ends.
    void prepare(
        const QList<R> &list, quint64 revision, const QStringList &lockedCategories, const ListEdit *edit)
    {
        if (!holds(list.constData(), list.size(), revision)) {
            Scan scan;
            const std::size_t oldN = heldRows();
            const auto newN = std::size_t(list.size());
            const std::size_t common = std::min(oldN, newN);
            const auto same = [&](std::size_t held, std::size_t at) {
                const R &r = list.at(qsizetype(at));
                return sameRow(held, Traits::name(r), Traits::category(r), Traits::realCategory(r),
                    Traits::locked(r), Traits::marks(r), Traits::latest(r), Traits::recentOrder(r));
            };
            const auto noteShown = [&](std::size_t held, std::size_t at) {
                if (const quint64 shown = Traits::shown(list.at(qsizetype(at))); shown != shownAt(held))
                    scan.shown.emplace_back(at, shown);
            };
            const bool edited
                = edit && edit->follows(heldRevision(), qsizetype(oldN), revision, qsizetype(newN));
            if (edited) {
                // The writer's word for the rows it left alone; the rows it wrote are compared, and one
                // that the rules see differently ends the kept part there.
                scan.head = std::size_t(edit->head);
                scan.tail = std::size_t(edit->tail);
                const auto heldOf = [&](std::size_t at) {
                    return at < scan.head ? at : at >= newN - scan.tail ? at - newN + oldN : oldN;
                };
                for (const qsizetype touched : edit->touched) {
                    const auto at = std::size_t(touched);
                    const std::size_t held = at < newN ? heldOf(at) : oldN;
                    if (held == oldN || same(held, at)) continue;
                    if (at < scan.head)
                        scan.head = at;
                    else
                        scan.tail = newN - 1 - at;
                }
                for (const qsizetype touched : edit->touched) {
                    const auto at = std::size_t(touched);
                    if (const std::size_t held = at < newN ? heldOf(at) : oldN; held != oldN)
                        noteShown(held, at);
                }
            } else {
                const auto look = [&](std::size_t held, std::size_t at) {
                    if (!same(held, at)) return false;
                    noteShown(held, at);
                    return true;
                };
                while (scan.head < common && look(scan.head, scan.head))
                    ++scan.head;
                while (scan.tail < common - scan.head && look(oldN - 1 - scan.tail, newN - 1 - scan.tail))
                    ++scan.tail;
            }
            apply(Reader(list), revision, scan);
        }
        markLocked(lockedCategories);
    }

    class Reader final : public ListRowReader
    {
    public:
        explicit Reader(const QList<R> &list)
            : m_list(list)
        { }
        [[nodiscard]] qsizetype size() const override { return m_list.size(); }
        [[nodiscard]] const void *data() const override { return m_list.constData(); }
        [[nodiscard]] ListRowValues at(qsizetype i) const override
        {
            const R &r = m_list.at(i);
            return { Traits::name(r), Traits::category(r), Traits::realCategory(r), Traits::locked(r),
                Traits::marks(r), Traits::latest(r), Traits::recentOrder(r), Traits::shown(r) };
        }

    private:
        const QList<R> &m_list;
    };

    template<typename C> static QStringList lockedIds(const QList<C> &categories)
    {
        QStringList out;
        for (const C &c : categories) {
            if (c.isLocked) out.append(c.categoryId.value_or(QString()));
        }
        return out;
    }
};

// The categories shown: not locked, and (with a search) whose lower-cased name contains the search.
template<typename C> QVector<int> listedCategories(const QList<C> &categories, const QString &search)
{
    const QString needle = search.toLower();
    QVector<int> rows;
    rows.reserve(categories.size());
    for (int i = 0; i < categories.size(); ++i) {
        const C &c = categories.at(i);
        if (c.isLocked) continue;
        if (!needle.isEmpty() && !c.categoryName.value_or(QString()).toLower().contains(needle)) continue;
        rows.append(i);
    }
    return rows;
}
