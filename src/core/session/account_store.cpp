/*
 * Reads and writes the rows of accounts, servers and guide sources through jobs handed to the
 * given connection. Secrets are converted at this border: passwords and addresses containing one
 * go through SecretStore when written and are revealed when read, so callers handle plain text
 * only. Changes made of several statements share one SqlTransaction that has to be committed
 * explicitly. Writes that may replace or remove a credential then empty the write-ahead log, in
 * that order, after the commit. The jobs capture their values by copy and so do not depend on the
 * caller's variables.
 */
#include "session/account_store.h"

#include "catalogue/content_kind.h"
#include "db/table_ops.h"
#include "platform/secret_store.h"

namespace {

// The write-ahead log keeps the pages a commit replaced until a checkpoint: after a write of an account's
// credentials (a password stored in clear by an earlier installation, a deleted account) nothing of the
// old rows may stay readable beside the database, so the log is written back and emptied at once.
void dropReplacedPages(SqliteDb &db)
{
    // SQLite refuses a checkpoint inside an open write transaction, so this is called after the
    // commit. TRUNCATE also cuts the log file down to zero bytes.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// A stored address carries the account password when it has a password query value.
bool carriesPassword(const QString &url)
{
    // Case does not matter: "?username=a&PASSWORD=b" matches too. An address without such a value
    // is stored as it is.
    return url.contains(QLatin1String("password="), Qt::CaseInsensitive);
}

ColumnMap protectedUserRow(const UserInfo &u)
{
    ColumnMap row;
    const ColumnMap plain = u.toMap();
    // Keys and values are parallel lists, so one index addresses both and the columns keep their
    // order.
    for (int i = 0; i < plain.keys().size(); ++i) {
        const QString &k = plain.keys().at(i);
        QVariant v = plain.values().at(i);
        // An absent password stays null and is not turned into a protected empty text, so the read
        // side can still tell that there is none.
        if (k == QLatin1String("password") && v.isValid()) v = SecretStore::instance().protect(v.toString());
        row.insert(k, v);
    }
    return row;
}

ColumnMap protectedSourceRow(const EpgSource &s)
{
    // Only the local copy is changed; the caller's record keeps the readable address, which
    // newLogin goes on using.
    EpgSource copy = s;
    if (carriesPassword(copy.sourceUrl)) copy.sourceUrl = SecretStore::instance().protect(copy.sourceUrl);
    return copy.toMap();
}

const QString kUsers = QStringLiteral("USERS_INFO");
const QString kServers = QStringLiteral("SERVER_INFO");
const QString kSources = QStringLiteral("EPG_SOURCE");

} // namespace

namespace AccountStore {

QCoro::Task<void> insertUser(DbConnection &connection, UserModel model)
{
    // An absent half of the model becomes an empty map, and its insert is skipped in the job.
    const ColumnMap user = model.userInfo ? protectedUserRow(*model.userInfo) : ColumnMap();
    const ColumnMap server = model.serverInfo ? model.serverInfo->toMap() : ColumnMap();
    auto job = connection.run([user, server](SqliteDb &db) {
        // Both rows are committed together. An account without its server row could not be opened:
        // openStored would answer with kDeleteAndLogin.
        SqlTransaction tx(db);
        if (!user.keys().isEmpty()) TableOps::insertRow(db, kUsers, user);
        if (!server.keys().isEmpty()) TableOps::insertRow(db, kServers, server);
        tx.commit();
        dropReplacedPages(db);
    });
    co_await job;
}

QCoro::Task<QList<UserInfo>> users(DbConnection &connection)
{
    auto job
        = connection.run([](SqliteDb &db) { return db.query(QStringLiteral("SELECT * FROM USERS_INFO")); });
    const auto rows = co_await job;
    QList<UserInfo> users;
    for (const SqlRow &row : rows) {
        UserInfo u = UserInfo::fromMap(row);
        // The counterpart of protectedUserRow: a null password was stored as null and is left
        // alone.
        if (u.password) u.password = SecretStore::instance().reveal(*u.password);
        users.append(u);
    }
    co_return users;
}

QCoro::Task<QList<ServerInfo>> servers(DbConnection &connection)
{
    auto job
        = connection.run([](SqliteDb &db) { return db.query(QStringLiteral("SELECT * FROM SERVER_INFO")); });
    const auto rows = co_await job;
    QList<ServerInfo> servers;
    for (const SqlRow &row : rows)
        servers.append(ServerInfo::fromMap(row));
    co_return servers;
}

QCoro::Task<void> updateUser(DbConnection &connection, UserModel model)
{
    const ColumnMap user = model.userInfo ? protectedUserRow(*model.userInfo) : ColumnMap();
    const ColumnMap server = model.serverInfo ? model.serverInfo->toMap() : ColumnMap();
    auto job = connection.run([user, server](SqliteDb &db) {
        SqlTransaction tx(db);
        // The row is selected by its recordid, so both records have to carry the key of the stored
        // account.
        if (!user.keys().isEmpty()) TableOps::updateRow(db, kUsers, QStringLiteral("recordid"), user);
        if (!server.keys().isEmpty()) TableOps::updateRow(db, kServers, QStringLiteral("recordid"), server);
        tx.commit();
        dropReplacedPages(db);
    });
    co_await job;
}

DbJob<void> deleteUser(DbConnection &connection, QString accountKey)
{
    // The job itself is returned, not a coroutine around it, so the caller may wait for it or let
    // it run.
    return connection.run([accountKey](SqliteDb &db) {
        SqlTransaction tx(db);
        db.execute(QStringLiteral("DELETE FROM USERS_INFO WHERE recordid=?"), { accountKey });
        db.execute(QStringLiteral("DELETE FROM SERVER_INFO WHERE recordid=?"), { accountKey });
        using namespace Catalogue;
        // The six catalogue tables, the episodes and the guide sources are emptied in the same
        // transaction as the account, so no commit leaves rows behind that belong to an account
        // already gone.
        for (const QString &table : { ContentKind<LiveChannel>::itemTable,
                 ContentKind<LiveChannel>::categoryTable, ContentKind<MovieModel>::itemTable,
                 ContentKind<MovieModel>::categoryTable, ContentKind<SeriesModel>::itemTable,
                 ContentKind<SeriesModel>::categoryTable, QStringLiteral("EPISODE"), kSources })
            TableOps::deleteAccountRows(db, table, accountKey);
        tx.commit();
        dropReplacedPages(db);
    });
}

QCoro::Task<void> clearLoggedIn(DbConnection &connection, bool onlyMarked)
{
    auto job = connection.run([onlyMarked](SqliteDb &db) {
        // The version without a condition also resets rows whose mark is null or holds another
        // value, which the WHERE clause would pass over.
        db.exec(onlyMarked ? QStringLiteral("UPDATE USERS_INFO SET isLogedin='0' WHERE isLogedin='1'")
                           : QStringLiteral("UPDATE USERS_INFO SET isLogedin='0'"));
    });
    co_await job;
}

QCoro::Task<void> writeLastUpdate(DbConnection &connection, QString column, QString value, QString accountKey)
{
    static const QStringList allowed = { QStringLiteral("liveLastUpdates"), QStringLiteral("movieLastUpdate"),
        QStringLiteral("seriesLastUpdated") };
    // A column name cannot be bound as a parameter and is put into the SQL text below, so only
    // these three names are let through. Any other name throws before a job is queued, and the
    // caller sees the exception when awaiting.
    if (!allowed.contains(column)) throw DbError("unknown last-update column");
    auto job = connection.run([column, value, accountKey](SqliteDb &db) {
        db.execute(
            QStringLiteral("UPDATE USERS_INFO SET %1=? WHERE recordid=?").arg(column), { value, accountKey });
    });
    co_await job;
}

QCoro::Task<void> setUpdateIntervals(DbConnection &connection, QString accountKey, QString interval)
{
    auto job = connection.run([interval, accountKey](SqliteDb &db) {
        SqlTransaction tx(db);
        // One choice applies to all three sections, so the same text is bound three times: "24"
        // sets live, movies and series alike.
        db.execute(QStringLiteral("UPDATE USERS_INFO SET liveUpdateInDays=?, movieUpdateInDays=?, "
                                  "seriesUpdateInDays=? WHERE recordid=?"),
            { interval, interval, interval, accountKey });
        tx.commit();
    });
    co_await job;
}

QCoro::Task<qint64> insertEpgSource(DbConnection &connection, EpgSource source)
{
    const ColumnMap row = protectedSourceRow(source);
    auto job = connection.run([row](SqliteDb &db) {
        SqlTransaction tx(db);
        const qint64 id = TableOps::insertRow(db, kSources, row);
        tx.commit();
        dropReplacedPages(db);
        // The id of the new row goes back to the caller; newLogin needs it to complete the default
        // source it keeps in memory.
        return id;
    });
    co_return co_await job;
}

QCoro::Task<QList<EpgSource>> epgSources(DbConnection &connection)
{
    auto job = connection.run([](SqliteDb &db) {
        SqlTransaction tx(db);
        auto rows = db.query(QStringLiteral("SELECT * FROM EPG_SOURCE"));
        tx.commit();
        return rows;
    });
    const auto rows = co_await job;
    QList<EpgSource> sources;
    for (const SqlRow &row : rows) {
        EpgSource s = EpgSource::fromMap(row);
        // Protected and clear addresses both pass through here, since only those carrying a
        // password are protected when written.
        s.sourceUrl = SecretStore::instance().reveal(s.sourceUrl);
        sources.append(s);
    }
    co_return sources;
}

QCoro::Task<void> makeDefaultEpgSource(DbConnection &connection, qint64 id)
{
    auto job = connection.run([id](SqliteDb &db) {
        SqlTransaction tx(db);
        // All flags are cleared before the one is set; the other way round the new default would
        // be cleared again. If source 3 was the default and 5 is chosen, the commit changes both
        // at once, and no reader sees two defaults or none.
        db.execute(QStringLiteral("UPDATE EPG_SOURCE SET isDefault=0"), {});
        db.execute(QStringLiteral("UPDATE EPG_SOURCE SET isDefault=? WHERE id=?"), { 1, qlonglong(id) });
        tx.commit();
    });
    co_await job;
}

QCoro::Task<void> updateEpgSource(DbConnection &connection, qint64 id, QString column, QVariant value)
{
    static const QStringList allowed
        = { QStringLiteral("isDefault"), QStringLiteral("inBuilt"), QStringLiteral("userid"),
              QStringLiteral("sourceName"), QStringLiteral("sourceUrl"), QStringLiteral("lastUpdate") };
    // As in writeLastUpdate, the name becomes part of the SQL text, so it has to be one of the
    // listed columns.
    if (!allowed.contains(column)) throw DbError("unknown EPG source column");
    // Protected before the job is built, so the clear address never gets into the database on this
    // path.
    if (column == QLatin1String("sourceUrl") && carriesPassword(value.toString()))
        value = SecretStore::instance().protect(value.toString());
    auto job = connection.run([column, value, id](SqliteDb &db) {
        SqlTransaction tx(db);
        db.execute(
            QStringLiteral("UPDATE EPG_SOURCE SET %1=? WHERE id=?").arg(column), { value, qlonglong(id) });
        // An address stored in clear by an earlier installation is protected at its row's next write.
        const QString url
            = db.scalar(QStringLiteral("SELECT sourceUrl FROM EPG_SOURCE WHERE id=?"), { qlonglong(id) })
                  .toString();
        // This takes effect mostly when another column was written, such as lastUpdate on an old
        // row. The isProtected test keeps an address from being protected twice.
        if (carriesPassword(url) && !SecretStore::isProtected(url))
            db.execute(QStringLiteral("UPDATE EPG_SOURCE SET sourceUrl=? WHERE id=?"),
                { SecretStore::instance().protect(url), qlonglong(id) });
        tx.commit();
        dropReplacedPages(db);
    });
    co_await job;
}

QCoro::Task<void> deleteEpgSource(DbConnection &connection, qint64 id)
{
    auto job = connection.run([id](SqliteDb &db) {
        TableOps::deleteById(db, kSources, id);
        // The deleted address may have contained a password, so the log is emptied here as well.
        dropReplacedPages(db);
    });
    co_await job;
}

} // namespace AccountStore
