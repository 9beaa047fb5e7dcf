/*
 * Builds and runs the SQL behind favourite and recently-watched copy rows, with table names passed
 * in so one set of statements serves channels, movies and series. Nothing here opens or commits a
 * transaction. Callers that add a copy check the category row first, then look for an existing
 * copy, insert, and recount last.
 */
#include "catalogue/copy_rows.h"

#include "db/table_ops.h"

Q_LOGGING_CATEGORY(lcLibrary, "zentora.library")

namespace CopyRows {

qint64 categoryRowId(
    SqliteDb &db, const QString &categoryTable, const QString &account, const QString &categoryId)
{
    const QVariant id
        = db.scalar(QStringLiteral("SELECT id FROM %1 WHERE userid=? AND categoryId=? ORDER BY id LIMIT 1")
                        .arg(categoryTable),
            { account, categoryId });
    // Thrown before the callers that add a copy have written anything; they catch it and report no
    // result.
    if (!id.isValid()) throw NotApplicable("the account has no such category row");
    return id.toLongLong();
}

int recount(SqliteDb &db, const QString &itemTable, const QString &categoryTable, const QString &account,
    const QString &categoryId)
{
    const int count = TableOps::countInCategory(db, itemTable, account, categoryId);
    // If no category row matches, nothing is updated, yet the count is still returned.
    db.execute(
        QStringLiteral("UPDATE %1 SET totalChannel=? WHERE userid=? AND categoryId=?").arg(categoryTable),
        { count, account, categoryId });
    return count;
}

bool hasCopy(SqliteDb &db, const QString &itemTable, const QString &idColumn, const QString &account,
    const QVariant &serverId, const QString &categoryId)
{
    QVariantList binds;
    // The term stands first in the WHERE clause, so its values must enter binds before account and
    // serverId.
    const QString term = TableOps::categoryTerm(categoryId, binds);
    binds << account << serverId;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND userid=? AND %3=?")
                         .arg(itemTable, term, idColumn),
                 binds)
               .toLongLong()
        > 0;
}

qint64 maxRecentlyWatchedId(SqliteDb &db, const QString &itemTable, const QString &account)
{
    QVariantList binds;
    const QString term = TableOps::categoryTerm(Catalogue::kRecent, binds);
    binds << account;
    const auto rows
        = db.query(QStringLiteral("SELECT MAX(recentlyWatchedId) AS MAXRECID FROM %1 WHERE %2 AND userid=?")
                       .arg(itemTable, term),
            binds);
    // MAX over no rows yields one row holding NULL, which converts to 0, so the first copy is
    // numbered 1.
    return rows.empty() ? 0 : rows.front().value(QStringLiteral("MAXRECID")).toLongLong();
}

QList<qint64> dropOldestRecent(SqliteDb &db, const QString &itemTable, const QString &account)
{
    const qint64 count = TableOps::countInCategory(db, itemTable, account, Catalogue::kRecent);
    QList<qint64> dropped;
    if (count < Catalogue::kRecentLimit) return dropped;
    QVariantList binds;
    const QString term = TableOps::categoryTerm(Catalogue::kRecent, binds);
    binds << account;
    const auto rows = db.query(QStringLiteral("SELECT id FROM %1 WHERE %2 AND userid=? ORDER BY "
                                              "recentlyWatchedId ASC, id ASC LIMIT ?")
                                   .arg(itemTable, term),
        binds + QVariantList { count - Catalogue::kRecentLimit + 1 });
    for (const SqlRow &r : rows) {
        const qint64 id = r.value(QStringLiteral("id")).toLongLong();
        db.execute(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(itemTable), { qlonglong(id) });
        dropped.append(id);
    }
    return dropped;
}

} // namespace CopyRows
