/*
 * Builds and runs the SQL that reads an account's rows from a catalogue table and swaps them for
 * new ones. The reads share one WHERE clause and its bound values, so a count and a listing made
 * with the same arguments cover the same rows. Both synchronous replace overloads pass their way
 * of writing rows to replaceWith, which deletes, inserts and commits in one transaction; the
 * coroutine overload runs one of them through the connection.
 */
#include "catalogue/catalogue_store.h"

#include <memory>

namespace CatalogueStore {

namespace {

// The placeholders must keep the number and order of the values from bindsOf, called with the same
// flag: the account first, then the two copy categories.
QString whereOf(bool copiesOnly)
{
    return copiesOnly ? QStringLiteral(" WHERE userid=? AND categoryId IN (?,?)")
                      : QStringLiteral(" WHERE userid=?");
}

QVariantList bindsOf(const QString &accountKey, bool copiesOnly)
{
    if (copiesOnly) return { accountKey, Catalogue::kFav, Catalogue::kRecent };
    return { accountKey };
}

} // namespace

std::vector<SqlRow> query(SqliteDb &db, const QString &table, const QString &accountKey, bool copiesOnly)
{
    // Stored order is row order; ORDER BY keeps it whatever index a later version adds.
    return db.query(
        QStringLiteral("SELECT * FROM ") + table + whereOf(copiesOnly) + QStringLiteral(" ORDER BY id"),
        bindsOf(accountKey, copiesOnly));
}

// The statement comes back bound but not yet stepped; the caller walks it with next(), as
// readRecords does.
std::unique_ptr<SqlStatement> select(
    SqliteDb &db, const QString &columns, const QString &table, const QString &accountKey, bool copiesOnly)
{
    auto st = std::make_unique<SqlStatement>(db.handle(),
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + whereOf(copiesOnly)
            + QStringLiteral(" ORDER BY id"));
    st->bindAll(bindsOf(accountKey, copiesOnly));
    return st;
}

qsizetype count(SqliteDb &db, const QString &table, const QString &accountKey, bool copiesOnly)
{
    return qsizetype(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + whereOf(copiesOnly),
                           bindsOf(accountKey, copiesOnly))
                         .toLongLong());
}

// Each placeholder is added to the text in step with its value in binds: account, locked
// categories, then the search pattern or the category. Column and table names go into the text
// itself, so they must come from code and not from typed input.
std::pair<QString, QVariantList> firstRowsQuery(const QString &columns, const QString &table,
    const QString &identityColumn, const QString &accountKey, const FirstRows &ask)
{
    using namespace Catalogue;
    QVariantList binds { accountKey };
    // Written as literals, not placeholders, because the test can appear twice in one statement
    // and would otherwise need its values bound twice.
    const QString copies = QStringLiteral("('%1','%2','%3')").arg(kFav, kRecent, kAdded);
    // Without IFNULL a NULL category would make both this test and its negation NULL, and the row
    // would drop out of the "ALL" list and of searches.
    const QString isCopy = QStringLiteral("IFNULL(categoryId,'') IN ") + copies;
    // A locked row is never listed, nor is a row (or a copy) of a locked category.
    QString where = QStringLiteral(" WHERE userid=? AND IFNULL(isLocked,0)=0");
    // A copy carries a pseudo category in categoryId, so its lock is looked up by oldCategoryId.
    if (!ask.lockedCategories.isEmpty()) {
        where += QStringLiteral(
            " AND (CASE WHEN %1 THEN oldCategoryId ELSE IFNULL(categoryId,'') END) NOT IN (")
                     .arg(isCopy);
        for (qsizetype i = 0; i < ask.lockedCategories.size(); ++i) {
            where += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
            binds << ask.lockedCategories.at(i);
        }
        where += QLatin1Char(')');
    }
    QString order = QStringLiteral(" ORDER BY id");
    if (!ask.search.isEmpty()) {
        // A search runs over all categories in stored order, copies left out.
        QString needle = ask.search.toLower();
        // Backslashes are doubled first; done last, that would also double the ones put before %
        // and _. A search for "50%" is bound as "%50\%%" and matches a literal percent sign.
        needle.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        where += QStringLiteral(" AND NOT ") + isCopy
            + QStringLiteral(" AND IFNULL(name,'') LIKE ? ESCAPE '\\'");
        binds << QStringLiteral("%") + needle + QStringLiteral("%");
    } else {
        if (ask.categoryId == kAll) {
            where += QStringLiteral(" AND NOT ") + isCopy;
        } else {
            where += QStringLiteral(" AND categoryId=?");
            binds << ask.categoryId;
        }
        // The recent list ignores ask.sort. In each order with another key, id settles ties, so
        // equal names or numbers keep their stored order.
        if (ask.categoryId == kRecent)
            order = QStringLiteral(" ORDER BY recentlyWatchedId DESC, id");
        else if (ask.sort == 1)
            order = QStringLiteral(" ORDER BY IFNULL(%1,0) DESC, id").arg(identityColumn);
        else if (ask.sort == 2)
            order = QStringLiteral(" ORDER BY lower(IFNULL(name,'')), id");
        else if (ask.sort == 3)
            order = QStringLiteral(" ORDER BY lower(IFNULL(name,'')) DESC, id");
    }
    // SQLite reads a negative LIMIT as no limit, so -1 is raised to 0 and gives no rows.
    return { QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + where + order
            + QStringLiteral(" LIMIT ") + QString::number(std::max(0, ask.limit)),
        binds };
}

namespace {

// An exception from a delete, beforeInsert or write leaves before commit is reached.
void replaceWith(SqliteDb &db, const QString &table, const QString &accountKey, bool keepCopies,
    const QList<qint64> &deleteIds, const std::function<void()> &beforeInsert,
    const std::function<void()> &write)
{
    SqlTransaction tx(db);
    if (keepCopies) {
        // A row whose category is NULL is no copy either: it goes with the others.
        db.execute(QStringLiteral(
                       "DELETE FROM %1 WHERE userid=? AND (categoryId IS NULL OR categoryId NOT IN (?,?))")
                       .arg(table),
            { accountKey, Catalogue::kFav, Catalogue::kRecent });
    } else {
        TableOps::deleteAccountRows(db, table, accountKey);
    }
    // Ids are never reused (AUTOINCREMENT): deleting before the insert numbers the new rows as after it.
    if (!deleteIds.isEmpty()) {
        // Prepared once and bound again for each id; the userid test keeps an id of another
        // account from deleting its row.
        SqlStatement del(db.handle(), QStringLiteral("DELETE FROM %1 WHERE id=? AND userid=?").arg(table));
        for (const qint64 id : deleteIds) {
            del.bindAll({ qlonglong(id), accountKey });
            del.execute();
        }
    }
    // An empty std::function throws when called, hence the test. The stale ids are gone by now, so
    // copies counted here are the ones that remain.
    if (beforeInsert) beforeInsert();
    write();
    tx.commit();
}

} // namespace

void replace(SqliteDb &db, const QString &table, const QString &accountKey, bool keepCopies,
    const TableOps::RowEmitter &rows, const QList<qint64> &deleteIds,
    const std::function<void()> &beforeInsert)
{
    replaceWith(db, table, accountKey, keepCopies, deleteIds, beforeInsert, [&] {
        // The insert is kept while rows name the same columns and rebuilt when they change: column
        // sets A, A, B, A prepare three statements. It is destroyed when this lambda returns,
        // before the commit.
        std::unique_ptr<TableOps::BulkInsert> insert;
        QStringList keys;
        rows([&](const ColumnMap &row) {
            if (!insert || !TableOps::sameKeys(row.keys(), keys)) {
                keys = row.keys();
                insert = std::make_unique<TableOps::BulkInsert>(db, table, keys);
            }
            insert->insert(row.values());
        });
    });
}

void replace(SqliteDb &db, const QString &table, const QString &accountKey, bool keepCopies,
    const RecordWriter &rows, const QList<qint64> &deleteIds, const std::function<void()> &beforeInsert)
{
    // The writer runs inside the open transaction and prepares its own insert.
    replaceWith(db, table, accountKey, keepCopies, deleteIds, beforeInsert, [&] { rows(db, table); });
}

// Parameters are taken by value so they live in the coroutine while it is suspended, whatever
// becomes of the caller's arguments.
QCoro::Task<void> replace(DbConnection &connection, QString table, QString accountKey, bool keepCopies,
    TableOps::RowEmitter rows, QList<qint64> deleteIds)
{
    auto job
        = connection.run([table, accountKey, keepCopies, rows = std::move(rows), deleteIds](
                             SqliteDb &db) { replace(db, table, accountKey, keepCopies, rows, deleteIds); });
    co_await job;
}

void deleteExceptCopies(SqliteDb &db, const QString &table, const QString &accountKey)
{
    // The account is bound last here, unlike in the statements above, because userid ends the
    // text.
    db.execute(QStringLiteral("DELETE FROM ") + table
            + QStringLiteral(" WHERE categoryId!=? AND categoryId!=? AND userid=?"),
        { Catalogue::kRecent, Catalogue::kFav, accountKey });
}

} // namespace CatalogueStore
