#pragma once

// Favourites: a favourite is an extra "FAV" copy of the item's row, and every other row of the item
// carries the flag isFav while that copy exists.

#include "catalogue/content_kind.h"
#include "catalogue/copy_rows.h"
#include "db/db_connection.h"

#include <QCoro/QCoroTask>

namespace Favourites {

struct Toggled
{
    bool added = false;
    qint64 newId = 0;
    int count = 0; // the "FAVOURITES" count after the change
};

// Adds the item's favourite row when it has none, else removes it (every "FAV" row of the item), in one
// transaction; the flags of the item's other rows and the "FAVOURITES" count follow. The copy must carry
// its account. Throws CopyRows::NotApplicable when there is nothing to toggle, another error when the
// write failed (nothing is then changed).
template<typename Item> QCoro::Task<Toggled> toggle(DbConnection &connection, Item copy);

// Mirrors a committed toggle into the lists. Memory changes only after the commit, so a failed toggle
// leaves the lists as they were, in step with the file.
template<typename Item, typename Category>
void mirror(QList<Item> &items, QList<Category> &categories, Item copy, const Toggled &out)
{
    using K = Catalogue::ContentKind<Item>;
    if (out.added) {
        for (Item &row : items) {
            if (Catalogue::sameItem(row, copy)) row.isFav = 1;
        }
        copy.id = out.newId;
        copy.isFav = 1;
        K::setCategory(copy, Catalogue::kFav);
        items.append(copy);
    } else {
        items.removeIf([&](const Item &row) {
            return Catalogue::sameItem(row, copy) && K::category(row) == Catalogue::kFav;
        });
        for (Item &row : items) {
            if (Catalogue::sameItem(row, copy)) row.isFav = 0;
        }
    }
    CopyRows::setCount(categories, K::account(copy), Catalogue::kFav, out.count);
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
