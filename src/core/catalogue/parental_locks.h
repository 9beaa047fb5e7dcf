#pragma once

// Parental locks: a locked category carries isLocked 1 in its category row, and so does every row of the
// account's items whose real category (oldCategoryId) it is, the "FAV", "RECENT" and "ADDED" copies
// included. The lists leave such rows out; a download carries the locks over to the rows it writes.

#include "catalogue/content_kind.h"
#include "db/db_connection.h"

#include <QCoro/QCoroTask>

namespace ParentalLocks {

// Sets the lock of the account's category and of its items in one transaction. The category is found
// by its id in the account, not by its row id: a download in between writes the rows again under new
// row ids. Throws when the category is not stored (nothing is then changed) or the write failed.
template<typename Item>
QCoro::Task<void> write(DbConnection &connection, QString account, QString categoryId, bool locked);

// The same change in loaded lists: the category records of that id and the item rows whose real
// category it is. Returns how many item rows changed.
template<typename Item, typename Category>
qsizetype mirror(QList<Item> &items, QList<Category> &categories, const QString &account,
    const QString &categoryId, bool locked)
{
    using K = Catalogue::ContentKind<Item>;
    const qint64 value = locked ? 1 : 0;
    for (Category &c : categories) {
        if (c.categoryId.value_or(QString()) == categoryId && c.userid.value_or(QString()) == account)
            c.isLocked = value;
    }
    qsizetype changed = 0;
    for (Item &row : items) {
        if (row.isLocked != value && row.oldCategoryId == categoryId && K::account(row) == account) {
            row.isLocked = value;
            ++changed;
        }
    }
    return changed;
}

} // namespace ParentalLocks
