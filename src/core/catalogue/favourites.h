#pragma once

// Favourites: a favourite is an extra "FAV" copy of the item's row, and every other row of the item
// carries the flag isFav while that copy exists.

#include "catalogue/content_kind.h"
#include "catalogue/copy_rows.h"
#include "catalogue/list_edit.h"
#include "db/db_connection.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace Favourites {

struct Toggled
{
    bool added = false;
    qint64 newId = 0;
    int count = 0; // the "FAVOURITES" count after the change
};

// What the lists know of the item's stored rows: the ids of those they hold, and an id up to which every
// stored row of the account was read into them (0: none known). The flags are then written to those rows
// and to newer ones only, instead of to the rows found by reading the whole table (200,000 rows cost tens
// of milliseconds of a core, taken from the frame that shows the heart).
struct KnownRows
{
    QList<qint64> ids;
    qint64 readUpTo = 0;
};

// Adds the item's favourite row when it has none, else removes it (every "FAV" row of the item), in one
// transaction; the flags of the item's other rows and the "FAVOURITES" count follow. The copy must carry
// its account. Throws CopyRows::NotApplicable when there is nothing to toggle, another error when the
// write failed (nothing is then changed).
template<typename Item>
QCoro::Task<Toggled> toggle(DbConnection &connection, Item copy, KnownRows known = {});

// The newest id of a list read whole from its table: its last row's, as the lists are read in id order.
// Taken from the last row rather than found by a pass over 200,000 rows on the UI thread; were the order
// ever another, a smaller id only makes the writes read more rows, never miss one.
template<typename Item> qint64 newestId(const QList<Item> &items)
{
    return items.isEmpty() ? 0 : items.constLast().id.value_or(0);
}

// The ids of the item's rows (as rowsOf found them) that have one.
template<typename Item> QList<qint64> idsOf(const QList<Item> &items, const QList<qsizetype> &rows)
{
    QList<qint64> ids;
    for (const qsizetype i : rows) {
        if (const auto id = items.at(i).id) ids.append(*id);
    }
    return ids;
}

// Rows taken out of a list with the positions they had, so that an undone change puts them back.
template<typename Item> using TakenRows = QList<std::pair<qsizetype, Item>>;

// The positions of the item's rows (same server id, same account), in list order. Lists reach hundreds
// of thousands of rows: a scan reads one field of each, and what follows looks at these rows only.
template<typename Item> QList<qsizetype> rowsOf(const QList<Item> &items, const Item &copy)
{
    using K = Catalogue::ContentKind<Item>;
    const auto identity = K::identity(copy);
    const QString account = K::account(copy);
    QList<qsizetype> rows;
    const Item *data = items.constData();
    for (qsizetype i = 0, n = items.size(); i < n; ++i) {
        if (K::identity(data[i]) == identity && K::account(data[i]) == account) rows.append(i);
    }
    return rows;
}

// The identities of a list's rows in list order, kept beside a list of 200,000 records: finding an item's
// rows reads 1.6 MB instead of a cache line of every record (milliseconds, before a heart is drawn). It
// follows the list by its revision, as the list indexes do: a write it was told of (a heart's ListEdit)
// is read row by row, any other makes it read the list again.
class IdentityColumn
{
public:
    template<typename Item>
    const std::vector<qint64> &of(const QList<Item> &items, quint64 revision, const ListEdit &edit)
    {
        using K = Catalogue::ContentKind<Item>;
        const auto idAt = [&](qsizetype i) { return K::identity(items.at(i)).value_or(kNone); };
        const qsizetype n = items.size();
        if (m_revision == revision && m_size == n && m_data == items.constData()) return m_ids;
        if (edit.follows(m_revision, m_size, revision, n)) {
            const auto head = std::ptrdiff_t(edit.head);
            const auto tail = std::ptrdiff_t(edit.tail);
            m_ids.erase(m_ids.begin() + head, m_ids.end() - tail);
            m_ids.insert(m_ids.begin() + head, std::size_t(n - edit.head - edit.tail), 0);
            for (qsizetype i = edit.head; i < n - edit.tail; ++i)
                m_ids[std::size_t(i)] = idAt(i);
            for (const qsizetype i : edit.touched) {
                if (i >= 0 && i < n) m_ids[std::size_t(i)] = idAt(i);
            }
        } else {
            m_ids.resize(std::size_t(n));
            for (qsizetype i = 0; i < n; ++i)
                m_ids[std::size_t(i)] = idAt(i);
        }
        m_data = items.constData();
        m_size = n;
        m_revision = revision;
        return m_ids;
    }

    // Whether the column is the list's as it is (a column made elsewhere, off the UI thread, is adopted
    // only then).
    template<typename Item> [[nodiscard]] bool matches(const QList<Item> &items, quint64 revision) const
    {
        return m_revision == revision && m_size == items.size() && m_data == items.constData();
    }

    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();

private:
    const void *m_data = nullptr;
    qsizetype m_size = -1;
    quint64 m_revision = 0;
    std::vector<qint64> m_ids;
};

// rowsOf over the list's identity column (as IdentityColumn::of gives it for the list as it is).
template<typename Item>
QList<qsizetype> rowsOf(const QList<Item> &items, const Item &copy, const std::vector<qint64> &identities)
{
    using K = Catalogue::ContentKind<Item>;
    const qint64 identity = K::identity(copy).value_or(IdentityColumn::kNone);
    const QString account = K::account(copy);
    QList<qsizetype> rows;
    const qint64 *ids = identities.data();
    for (qsizetype i = 0, n = qsizetype(identities.size()); i < n; ++i) {
        if (ids[i] == identity && K::account(items.at(i)) == account) rows.append(i);
    }
    return rows;
}

// Whether the item's rows (as rowsOf found them) hold a "FAV" copy.
template<typename Item> bool isFavourite(const QList<Item> &items, const QList<qsizetype> &rows)
{
    using K = Catalogue::ContentKind<Item>;
    return std::any_of(
        rows.cbegin(), rows.cend(), [&](qsizetype i) { return K::category(items.at(i)) == Catalogue::kFav; });
}

// The "FAVOURITES" count of the item's account in the category list; -1 when the list has no such row.
template<typename Item, typename Category>
int favouriteCount(const QList<Category> &categories, const Item &copy)
{
    const QString account = Catalogue::ContentKind<Item>::account(copy);
    for (const Category &c : categories) {
        if (c.categoryId.value_or(QString()) == Catalogue::kFav && c.userid.value_or(QString()) == account)
            return c.totalChannel;
    }
    return -1;
}

// Puts the lists in the given state for the item: as a favourite, exactly one "FAV" copy (the rows of
// `restore` go back where they were when there is none, else the copy is appended) carrying `id` when
// it is known, and the flag on every row of the item; otherwise no copy and no flag. The "FAVOURITES"
// count becomes `count` (when >= 0). `rows` are the item's rows as rowsOf finds them in `items` now.
// Returns the rows it took out and whether anything a list shows changed (a copy, a flag or the count; an
// id only is not shown). `edit`, when given, receives what the write did to `items`.
template<typename Item, typename Category>
std::pair<TakenRows<Item>, bool> settle(QList<Item> &items, QList<Category> &categories, const Item &copy,
    const QList<qsizetype> &rows, bool favourite, std::optional<qint64> id, int count,
    const TakenRows<Item> &restore = {}, ListEdit *edit = nullptr)
{
    using K = Catalogue::ContentKind<Item>;
    const QString account = K::account(copy);
    const qint64 flag = favourite ? 1 : 0;
    TakenRows<Item> taken;
    bool shown = false;
    bool kept = false;
    // The item's rows: the flag on each, the first "FAV" copy kept when it is a favourite, the other
    // copies taken out (last first, so that the positions of the others stay).
    const qsizetype sizeBefore = items.size();
    QList<qsizetype> out;
    QList<qsizetype> written; // positions before the removals and insertions below
    for (const qsizetype i : rows) {
        const Item &row = items.at(i);
        if (K::category(row) == Catalogue::kFav) {
            if (favourite && !kept) {
                kept = true;
                if (id && row.id != id) {
                    items[i].id = id;
                    written.append(i);
                }
            } else {
                out.prepend(i);
                continue;
            }
        }
        if (items.at(i).isFav != flag) {
            items[i].isFav = flag;
            written.append(i);
            shown = true;
        }
    }
    // Where the rows of the list stop being the ones it had: the removed copies (old positions), or the
    // rows put back or appended (new positions).
    qsizetype first = sizeBefore;
    qsizetype last = sizeBefore - 1;
    for (const qsizetype i : std::as_const(out)) {
        taken.prepend({ i, items.takeAt(i) });
        shown = true;
    }
    if (!out.isEmpty()) {
        first = out.constLast();
        last = out.constFirst();
    }
    if (favourite && !kept) {
        if (!restore.isEmpty()) {
            // In rising positions: each row lands where it was asked to, after the ones before it.
            for (auto [at, row] : restore) {
                row.isFav = flag;
                const qsizetype to = std::min(at, items.size());
                items.insert(to, row);
                first = std::min(first, to);
                last = to;
            }
        } else {
            Item fresh = copy;
            fresh.id = id;
            fresh.isFav = flag;
            K::setCategory(fresh, Catalogue::kFav);
            items.append(fresh);
        }
        shown = true;
    }
    if (edit) {
        // Appended rows or none: every old row stays where it was. Else the rows before the first
        // change and after the last one stay (the later ones moved by the size difference).
        const qsizetype sizeAfter = items.size();
        edit->sizeBefore = sizeBefore;
        edit->head = first;
        if (!out.isEmpty())
            edit->tail = sizeBefore - 1 - last;
        else if (last >= first) // rows put back
            edit->tail = sizeAfter - 1 - last;
        else
            edit->tail = 0;
        edit->touched.clear();
        const qsizetype tailFrom = sizeBefore - edit->tail;
        for (const qsizetype i : std::as_const(written)) {
            if (i < edit->head)
                edit->touched.push_back(i);
            else if (i >= tailFrom)
                edit->touched.push_back(i + sizeAfter - sizeBefore);
        }
    }
    if (count >= 0 && favouriteCount(categories, copy) != count) {
        CopyRows::setCount(categories, account, Catalogue::kFav, count);
        shown = true;
    }
    return { taken, shown };
}

// The unlocked "FAV" rows of a list, in stored order.
template<typename Item> QList<Item> unlocked(const QList<Item> &items)
{
    QList<Item> out;
    for (const Item &r : items) {
        if (Catalogue::ContentKind<Item>::category(r) == Catalogue::kFav && r.isLocked == 0) out.append(r);
    }
    return out;
}

} // namespace Favourites
