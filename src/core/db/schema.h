#pragma once

#include <QString>
#include <QStringList>

class SqliteDb;

// The database file and its eleven tables.
namespace Schema {

// The table statements, run in this order on every new connection.
const QStringList &statements();
// Runs them on a fresh connection.
void create(SqliteDb &db);

// The file every connection opens: zentora.db in the documents folder. Tests may point it elsewhere
// before the first connection opens.
QString databasePath();
void setDatabasePath(const QString &path);

} // namespace Schema
