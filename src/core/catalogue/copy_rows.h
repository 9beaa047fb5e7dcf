#pragma once

// What the favourite and recently-watched operations share: the statements both kinds of copy row need,
// and the in-memory mirrors of their results.

#include "catalogue/content_kind.h"
#include "db/sqlite_db.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

namespace CopyRows {

// The operation has nothing to work on (the kind's catalogue was never stored, or the item carries no
// server id): nothing is written and nothing failed.
class NotApplicable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------------
// Statements, run on the connection's worker inside the caller's transaction.

// The id of the account's category row with that pseudo id. The catalogue's download writes it; without
// it the catalogue of that kind was never stored, so there is nothing to copy (NotApplicable).
qint64 categoryRowId(
    SqliteDb &db, const QString &categoryTable, const QString &account, const QString &categoryId);
// Counts the account's copy rows with that category id, writes the count into the category row and
// returns it. Counting (rather than adding or subtracting one) keeps the figure right even when an
// earlier failure or another connection changed the rows.
int recount(SqliteDb &db, const QString &itemTable, const QString &categoryTable, const QString &account,
    const QString &categoryId);
// Whether the account has a row of that item with that category id.
bool hasCopy(SqliteDb &db, const QString &itemTable, const QString &idColumn, const QString &account,
    const QVariant &serverId, const QString &categoryId);
// The largest recentlyWatchedId of the account's "RECENT" rows, 0 when there is none.
qint64 maxRecentlyWatchedId(SqliteDb &db, const QString &itemTable, const QString &account);
// Makes room for one more "RECENT" row: while the limit is reached, the oldest rows (smallest
// recentlyWatchedId) go, so what was watched last always stays. Returns the ids deleted.
QList<qint64> dropOldestRecent(SqliteDb &db, const QString &itemTable, const QString &account);

// ---------------------------------------------------------------------------------------------------
// In-memory mirrors

template<typename C>
void setCount(QList<C> &categories, const QString &account, const QString &categoryId, int count)
{
    for (C &c : categories) {
        if (c.categoryId.value_or(QString()) == categoryId && c.userid.value_or(QString()) == account)
            c.totalChannel = count;
    }
}

template<typename R> void removeCopies(QList<R> &items, const QString &categoryId, const QList<qint64> &ids)
{
    if (ids.isEmpty()) return;
    items.removeIf([&](const R &r) {
        return r.id && ids.contains(*r.id) && Catalogue::ContentKind<R>::category(r) == categoryId;
    });
}

} // namespace CopyRows
