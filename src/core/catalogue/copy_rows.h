#pragma once

// What the favourite and recently-watched operations share: which tables and which id make an item of
// each kind, the statements both kinds of copy row need, and the in-memory mirrors of their results.
//
// An item is identified by the server's id (stream id for channels and movies, series id for series),
// never by the running number "num": servers number their lists 1..N afresh in every reply, so after a
// catalogue change the same number names another title, and a heart or a resume position would move to
// it.

#include "db/sqlite_db.h"
#include "records/model.h"
#include "state/database_helper.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

namespace CopyRows {

// "CONTINUE WATCHING" keeps at most this many rows per kind and account.
inline constexpr int kRecentLimit = 20;

template<typename R> struct Kind;

template<> struct Kind<LiveChannel>
{
    static inline const QString items = QStringLiteral("LIVE_CHANNEL");
    static inline const QString categories = QStringLiteral("LIVE_CATEGORY");
    static inline const QString idColumn = QStringLiteral("streamId");
    static QVariant serverId(const LiveChannel &c)
    {
        return c.streamId ? QVariant(qlonglong(*c.streamId)) : QVariant();
    }
    static QString account(const LiveChannel &c) { return c.userid.value_or(QString()); }
    static void setAccount(LiveChannel &c, const QString &key) { c.userid = key; }
    static QString category(const LiveChannel &c) { return c.categoryId.value_or(QString()); }
};

template<> struct Kind<MovieModel>
{
    static inline const QString items = QStringLiteral("MOVIES");
    static inline const QString categories = QStringLiteral("MOVIES_CATEGORY");
    static inline const QString idColumn = QStringLiteral("streamId");
    static QVariant serverId(const MovieModel &m) { return QVariant(qlonglong(m.streamId)); }
    static QString account(const MovieModel &m) { return m.userid; }
    static void setAccount(MovieModel &m, const QString &key) { m.userid = key; }
    static QString category(const MovieModel &m) { return m.categoryId; }
};

template<> struct Kind<SeriesModel>
{
    static inline const QString items = QStringLiteral("SERIES");
    static inline const QString categories = QStringLiteral("SERIES_CATEGORY");
    static inline const QString idColumn = QStringLiteral("seriesId");
    static QVariant serverId(const SeriesModel &s) { return QVariant(qlonglong(s.seriesId)); }
    static QString account(const SeriesModel &s) { return s.userid; }
    static void setAccount(SeriesModel &s, const QString &key) { s.userid = key; }
    static QString category(const SeriesModel &s) { return s.categoryId.value_or(QString()); }
};

template<typename R> bool sameItem(const R &a, const R &b)
{
    return Kind<R>::account(a) == Kind<R>::account(b) && Kind<R>::serverId(a) == Kind<R>::serverId(b);
}

// Records without an account take the active one (the callers' copies normally carry it already).
QString activeAccount();

// ---------------------------------------------------------------------------------------------------
// Statements, run on the connection's worker inside the caller's transaction.

// The id of the account's category row with that pseudo id. The catalogue's download writes it; without
// it the catalogue of that kind was never stored, so there is nothing to copy and the operation ends.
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
// Inserts the row (its "id" null, so the database gives one) and returns the new id.
qint64 insertRow(SqliteDb &db, const QString &table, const ColumnMap &row);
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
    items.removeIf(
        [&](const R &r) { return r.id && ids.contains(*r.id) && Kind<R>::category(r) == categoryId; });
}

} // namespace CopyRows
