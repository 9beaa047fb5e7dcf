#pragma once

#include <QString>
#include <QStringList>

class SqliteDb;

// The database file and its eleven tables.
namespace Schema {

// The table statements, run in this order on every new connection.
const QStringList &statements();
// Runs them on a fresh connection, then this program's own additions.
void create(SqliteDb &db);
// This program's additions after the eleven tables, which other programs reading the file ignore.
const QStringList &ownStatements();
// The table of the guides' load snapshots (see GuideStore).
inline constexpr const char *kGuideLoadTable = "zentora_guide_load";
// The copy categories whose rows each item table indexes apart (a partial index per category).
inline bool hasCopyIndex(const QString &categoryId)
{
    return categoryId == QLatin1String("FAV") || categoryId == QLatin1String("RECENT");
}

// The file every connection opens: zentora.db in the documents folder. Tests may point it elsewhere
// before the first connection opens.
QString databasePath();
void setDatabasePath(const QString &path);

} // namespace Schema
