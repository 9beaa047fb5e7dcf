#pragma once

// The stored accounts (USERS_INFO, SERVER_INFO) and guide sources (EPG_SOURCE). The password and a
// guide address that carries it are protected at rest and revealed when read.

#include "db/db_connection.h"
#include "records/model.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace AccountStore {

// Both rows of an account, in one transaction.
QCoro::Task<void> insertUser(DbConnection &connection, UserModel model);
QCoro::Task<QList<UserInfo>> users(DbConnection &connection);
QCoro::Task<QList<ServerInfo>> servers(DbConnection &connection);
// Rewrites both rows of the account (by recordid), in one transaction.
QCoro::Task<void> updateUser(DbConnection &connection, UserModel model);
// Deletes the account and its catalogue, episodes and guide sources (its guide rows stay) in one
// transaction; queued at once, whether or not anyone waits.
DbJob<void> deleteUser(DbConnection &connection, QString accountKey);
// "UPDATE USERS_INFO SET isLogedin='0'" (onlyMarked: "... WHERE isLogedin='1'").
QCoro::Task<void> clearLoggedIn(DbConnection &connection, bool onlyMarked);
// One last-update column (liveLastUpdates, movieLastUpdate, seriesLastUpdated) of an account.
QCoro::Task<void> writeLastUpdate(
    DbConnection &connection, QString column, QString value, QString accountKey);
// The three update intervals of an account, in one transaction.
QCoro::Task<void> setUpdateIntervals(DbConnection &connection, QString accountKey, QString interval);

// Inserts the source's row in one transaction and answers its row id.
QCoro::Task<qint64> insertEpgSource(DbConnection &connection, EpgSource source);
// All rows of EPG_SOURCE in storage order.
QCoro::Task<QList<EpgSource>> epgSources(DbConnection &connection);
// Sets one column of the source with that id, in one transaction.
QCoro::Task<void> updateEpgSource(DbConnection &connection, qint64 id, QString column, QVariant value);
QCoro::Task<void> deleteEpgSource(DbConnection &connection, qint64 id);
// The source with that id becomes the only default of the table, in one transaction (never none).
QCoro::Task<void> makeDefaultEpgSource(DbConnection &connection, qint64 id);

} // namespace AccountStore
