#include "catalogue/copy_rows.h"

Q_LOGGING_CATEGORY(lcLibrary, "zentora.library")

namespace CopyRows {

qint64 categoryRowId(
    SqliteDb &db, const QString &categoryTable, const QString &account, const QString &categoryId)
{
    const QVariant id
        = db.scalar(QStringLiteral("SELECT id FROM %1 WHERE userid=? AND categoryId=? ORDER BY id LIMIT 1")
                        .arg(categoryTable),
            { account, categoryId });
    if (!id.isValid()) throw NotApplicable("the account has no such category row");
    return id.toLongLong();
}

int recount(SqliteDb &db, const QString &itemTable, const QString &categoryTable, const QString &account,
    const QString &categoryId)
{
    const int count = int(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE userid=? AND categoryId=?").arg(itemTable),
              { account, categoryId })
            .toLongLong());
    db.execute(
        QStringLiteral("UPDATE %1 SET totalChannel=? WHERE userid=? AND categoryId=?").arg(categoryTable),
        { count, account, categoryId });
    return count;
}

bool hasCopy(SqliteDb &db, const QString &itemTable, const QString &idColumn, const QString &account,
    const QVariant &serverId, const QString &categoryId)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE userid=? AND categoryId=? AND %2=?")
                         .arg(itemTable, idColumn),
                 { account, categoryId, serverId })
               .toLongLong()
        > 0;
}

qint64 maxRecentlyWatchedId(SqliteDb &db, const QString &itemTable, const QString &account)
{
    const auto rows = db.query(
        QStringLiteral("SELECT MAX(recentlyWatchedId) AS MAXRECID FROM %1 WHERE categoryId=? AND userid=?")
            .arg(itemTable),
        { Catalogue::kRecent, account });
    return rows.empty() ? 0 : rows.front().value(QStringLiteral("MAXRECID")).toLongLong();
}

QList<qint64> dropOldestRecent(SqliteDb &db, const QString &itemTable, const QString &account)
{
    const qint64 count
        = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE userid=? AND categoryId=?").arg(itemTable),
                { account, Catalogue::kRecent })
              .toLongLong();
    QList<qint64> dropped;
    if (count < Catalogue::kRecentLimit) return dropped;
    const auto rows = db.query(QStringLiteral("SELECT id FROM %1 WHERE userid=? AND categoryId=? ORDER BY "
                                              "recentlyWatchedId ASC, id ASC LIMIT ?")
                                   .arg(itemTable),
        { account, Catalogue::kRecent, count - Catalogue::kRecentLimit + 1 });
    for (const SqlRow &r : rows) {
        const qint64 id = r.value(QStringLiteral("id")).toLongLong();
        db.execute(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(itemTable), { qlonglong(id) });
        dropped.append(id);
    }
    return dropped;
}

} // namespace CopyRows
