/*
 * Stores a parental lock through one database job that sets isLocked to 1 or 0, first on the
 * account's category row and then on its item rows, and commits only after both updates ran.
 */
#include "catalogue/parental_locks.h"

#include <stdexcept>

namespace ParentalLocks {

template<typename Item>
QCoro::Task<void> write(DbConnection &connection, QString account, QString categoryId, bool locked)
{
    using K = Catalogue::ContentKind<Item>;
    // A named job: g++ 12 miscompiles a capturing lambda inside the co_await expression.
    auto job = connection.run([account, categoryId, locked](SqliteDb &db) {
        const qlonglong value = locked ? 1 : 0;
        SqlTransaction tx(db);
        const int categories = db.execute(
            QStringLiteral("UPDATE %1 SET isLocked=? WHERE userid=? AND categoryId=?").arg(K::categoryTable),
            { value, account, categoryId });
        // The category update goes first because its row count doubles as the existence check: at
        // zero the throw comes before any item row is written.
        if (categories == 0) throw std::runtime_error("the category is not stored");
        // Matched on oldCategoryId, since a copy's categoryId holds a marker such as "FAV" instead
        // of the real category.
        db.execute(
            QStringLiteral("UPDATE %1 SET isLocked=? WHERE userid=? AND oldCategoryId=?").arg(K::itemTable),
            { value, account, categoryId });
        tx.commit();
    });
    co_await job;
}

template QCoro::Task<void> write<LiveChannel>(DbConnection &, QString, QString, bool);
template QCoro::Task<void> write<MovieModel>(DbConnection &, QString, QString, bool);
template QCoro::Task<void> write<SeriesModel>(DbConnection &, QString, QString, bool);

} // namespace ParentalLocks
