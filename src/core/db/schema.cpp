#include "db/schema.h"

#include "db/sqlite_db.h"
#include "platform/paths.h"

#include <QMutex>

namespace {
QMutex g_pathMutex;
QString g_databasePath;
} // namespace

namespace Schema {

const QStringList &statements()
{
    static const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS USERS_INFO(recordid TEXT PRIMARY KEY, nickName TEXT,username TEXT "
            "NOT NULL,password TEXT NOT NULL,message TEXT,auth INTEGER,status TEXT,exp_date TEXT,is_trial "
            "TEXT,active_cons TEXT,created_at TEXT,max_connections TEXT,isLogedin INTEGER,ism3u "
            "INTEGER,liveUpdateInDays TEXT,movieUpdateInDays TEXT,seriesUpdateInDays TEXT,liveLastUpdates "
            "TEXT,movieLastUpdate TEXT,seriesLastUpdated TEXT,liveplayer INTEGER,movieplayer "
            "INTEGER,seriesplayer INTEGER,multiscreenplayer INTEGER, m3uplayer INTEGER)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SERVER_INFO(recordid TEXT PRIMARY KEY,serverurl TEXT NOT "
                       "NULL,url TEXT,port TEXT,https_port TEXT,server_protocol TEXT,rtmp_port TEXT,timezone "
                       "TEXT,timestamp_now INTEGER,time_now TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS LIVE_CHANNEL(id INTEGER PRIMARY KEY AUTOINCREMENT,userid "
                       "TEXT NOT NULL,num INTEGER,name TEXT,streamId INTEGER,streamIcon TEXT,epgChannelId "
                       "TEXT,tvArchive INTEGER,categoryId TEXT,oldCategoryId TEXT,isFav INTEGER,isLocked "
                       "INTEGER,recentlyWatchedId INTEGER)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS LIVE_CATEGORY(id INTEGER PRIMARY KEY AUTOINCREMENT,userid "
                       "TEXT NOT NULL,categoryId TEXT,categoryName TEXT,parentId INTEGER,isLocked INTEGER, "
                       "totalChannel INTEGER)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS MOVIES(id INTEGER PRIMARY KEY AUTOINCREMENT, userid TEXT NOT "
            "NULL,num INTEGER,name TEXT,streamId INTEGER,streamIcon TEXT,rating TEXT,added TEXT,categoryId "
            "TEXT,oldCategoryId TEXT,containerExtension TEXT,isFav INTEGER,isLocked "
            "INTEGER,recentlyWatchedId INETEGER,recentlyWatched INTEGER,movielength INTEGER)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS MOVIES_CATEGORY(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "userid TEXT NOT NULL,categoryId TEXT,categoryName TEXT,parentId INTEGER,isLocked "
                       "INTEGER,totalChannel INTEGER)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS SERIES(id INTEGER PRIMARY KEY AUTOINCREMENT, userid TEXT NOT "
            "NULL,num INTEGER,name TEXT,seriesId INTEGER,cover TEXT,plot TEXT,cast TEXT,director TEXT,genre "
            "TEXT,releaseDate TEXT,rating TEXT,youtubeTrailer TEXT,categoryId TEXT,oldCategoryId TEXT,isFav "
            "INTEGER,isLocked INTEGER,episodeId TEXT,sesasonId INTEGER,episodeName TEXT,recentwatched "
            "INTEGER,episodelength INTEGER,recentlyWatchedId INTEGER)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SERIES_CATEGORY(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "userid TEXT NOT NULL,categoryId TEXT,categoryName TEXT,parentId INTEGER,isLocked "
                       "INTEGER,totalChannel INTEGER)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS EPISODE(id INTEGER PRIMARY KEY AUTOINCREMENT,seriesId "
            "INTEGER,episodeId INTEGER, userid TEXT NOT NULL, season INTEGER, title TEXT,containerExtention "
            "TEXT,movieImage TEXT,recentWatched INTEGER,episodeLength INTEGER)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS EPG(id INTEGER PRIMARY KEY AUTOINCREMENT, userid TEXT NOT "
                       "NULL, channel TEXT, start TEXT,stop TEXT,title TEXT,desc TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS EPG_SOURCE(id INTEGER PRIMARY KEY AUTOINCREMENT,isDefault "
                       "INTEGER,inBuilt INTEGER, userid TEXT NOT NULL, sourceName TEXT, sourceUrl "
                       "TEXT,lastUpdate TEXT)"),
    };
    return statements;
}

void create(SqliteDb &db)
{
    for (const QString &statement : statements())
        db.exec(statement);
    // No index on EPG: the guide is read and replaced whole, where a scan in row order beats an index,
    // and every index would make each of a million inserts dearer.
    for (const QString &statement : ownStatements())
        db.exec(statement);
}

namespace {

QString copyIndex(const QString &table, const QString &idColumn, const QString &category)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS zentora_%1_%3 ON %1(userid, %2) WHERE categoryId='%3'")
        .arg(table, idColumn, category);
}

} // namespace

const QStringList &ownStatements()
{
    // What loading a guide needs of the EPG rows (the compact guide without its descriptions), written
    // with them by this program: reading it instead of the rows spares reading the descriptions, most of
    // the table's pages. Other programs know nothing of it: any change of EPG rows they make must make it
    // stale. Inserts move EPG's sequence, which the row records; deletes remove the rows whose ids it
    // records; updates set off this trigger.
    static const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS %1(userid TEXT PRIMARY KEY, stamp INTEGER, firstId INTEGER, "
            "lastId INTEGER, zone TEXT, data BLOB)")
            .arg(QLatin1String(kGuideLoadTable)),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_stale AFTER UPDATE ON EPG BEGIN DELETE FROM %1; END")
            .arg(QLatin1String(kGuideLoadTable)),
        // The favourite and recently watched copies of an item are found, counted and trimmed at every
        // heart and every play; without these, each of those statements reads the whole table (200,000
        // channels). Partial indexes hold only the copies: a download, which writes the other rows,
        // pays nothing for them.
        // The categories are those of hasCopyIndex(), which TableOps::categoryTerm writes out.
        copyIndex(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("streamId"), QStringLiteral("FAV")),
        copyIndex(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("streamId"), QStringLiteral("RECENT")),
        copyIndex(QStringLiteral("MOVIES"), QStringLiteral("streamId"), QStringLiteral("FAV")),
        copyIndex(QStringLiteral("MOVIES"), QStringLiteral("streamId"), QStringLiteral("RECENT")),
        copyIndex(QStringLiteral("SERIES"), QStringLiteral("seriesId"), QStringLiteral("FAV")),
        copyIndex(QStringLiteral("SERIES"), QStringLiteral("seriesId"), QStringLiteral("RECENT")),
    };
    return statements;
}

QString databasePath()
{
    QMutexLocker lock(&g_pathMutex);
    if (g_databasePath.isEmpty()) g_databasePath = Paths::databaseFile();
    return g_databasePath;
}

void setDatabasePath(const QString &path)
{
    QMutexLocker lock(&g_pathMutex);
    g_databasePath = path;
}

} // namespace Schema
