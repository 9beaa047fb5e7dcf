#include "state/database_helper.h"

#include "platform/paths.h"
#include "platform/secret_store.h"
#include "session/global_methods_variables.h"

#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcDb, "zentora.db")

namespace {
QMutex g_pathMutex;
QString g_databasePath;

// A stored address carries the account password when it has a password query value.
bool carriesPassword(const QString &url)
{
    return url.contains(QLatin1String("password="), Qt::CaseInsensitive);
}

ColumnMap protectedUserRow(const UserInfo &u)
{
    ColumnMap row;
    const ColumnMap plain = u.toMap();
    for (int i = 0; i < plain.keys().size(); ++i) {
        const QString &k = plain.keys().at(i);
        QVariant v = plain.values().at(i);
        if (k == QLatin1String("password") && v.isValid()) v = SecretStore::instance().protect(v.toString());
        row.insert(k, v);
    }
    return row;
}

ColumnMap protectedSourceRow(const EpgSource &s)
{
    EpgSource copy = s;
    if (carriesPassword(copy.sourceUrl)) copy.sourceUrl = SecretStore::instance().protect(copy.sourceUrl);
    return copy.toMap();
}

void insertMap(SqliteDb &db, const QString &table, const ColumnMap &row)
{
    QStringList marks;
    for (int i = 0; i < row.keys().size(); ++i)
        marks << QStringLiteral("?");
    db.execute(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                   .arg(table, row.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        row.values());
}

// Replaces the row whose key column equals the map's key value with all the map's columns.
void replaceRow(SqliteDb &db, const QString &table, const QString &keyColumn, const ColumnMap &row)
{
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < row.keys().size(); ++i) {
        sets << row.keys().at(i) + QStringLiteral("=?");
        binds << row.values().at(i);
    }
    binds << row.value(keyColumn);
    db.execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(table, sets.join(QLatin1Char(',')), keyColumn),
        binds);
}
} // namespace

const QStringList &DbHelper::schemaStatements()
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

QString DbHelper::databasePath()
{
    QMutexLocker lock(&g_pathMutex);
    if (g_databasePath.isEmpty()) g_databasePath = Paths::databaseFile();
    return g_databasePath;
}

void DbHelper::setDatabasePath(const QString &path)
{
    QMutexLocker lock(&g_pathMutex);
    g_databasePath = path;
}

DbHelper::DbHelper(QObject *parent)
    : QObject(parent)
{
    // The key must be known before any credential is read or written on the worker thread.
    SecretStore::instance().initialize();
    m_playerControlTimer = new QTimer(this);
    m_playerControlTimer->setSingleShot(true);
    m_playerControlTimer->start(5000);
    m_lastPlayer = new PlayerState(this);
    forwardPlayerChanges(m_lastPlayer);
}

DbHelper::~DbHelper() = default;

DbConnection &DbHelper::db()
{
    if (!m_connection) {
        m_connection = std::make_unique<DbConnection>(databasePath(), [](SqliteDb &db) {
            for (const QString &statement : schemaStatements())
                db.exec(statement);
            // No index on EPG: the guide is read and replaced whole, where a scan in row order beats an
            // index, and every index would make each of a million inserts dearer.
        });
    }
    return *m_connection;
}

// ---------------------------------------------------------------------------------------------------
// Generic operations

QCoro::Task<void> DbHelper::insertRows(QString table, RowEmitter rows)
{
    co_await db().run([table, rows = std::move(rows)](SqliteDb &db) {
        SqlTransaction tx(db);
        std::unique_ptr<SqlStatement> insert;
        QStringList keys;
        rows([&](const ColumnMap &row) {
            if (!insert || row.keys() != keys) {
                keys = row.keys();
                QStringList marks;
                for (int i = 0; i < keys.size(); ++i)
                    marks << QStringLiteral("?");
                insert = std::make_unique<SqlStatement>(db.handle(),
                    QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                        .arg(table, keys.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            }
            insert->bindAll(row.values());
            insert->execute();
        });
        insert.reset();
        tx.commit();
    });
}

QCoro::Task<void> DbHelper::insertCommon(QString table, QList<ColumnMap> rows)
{
    co_await insertRows(
        std::move(table), [rows = std::move(rows)](const std::function<void(const ColumnMap &)> &sink) {
            for (const ColumnMap &r : rows)
                sink(r);
        });
}

QCoro::Task<int> DbHelper::deleteCommon(QString table, QString accountKey)
{
    co_await db().run([table, accountKey](SqliteDb &db) {
        db.execute(QStringLiteral("DELETE FROM %1 WHERE userid=?").arg(table), { accountKey });
    });
    co_return 0;
}

QCoro::Task<int> DbHelper::countRow(QString table, QString accountKey, QString categoryId)
{
    co_return co_await db().run([table, accountKey, categoryId](SqliteDb &db) {
        const auto rows = db.query(
            QStringLiteral("SELECT COUNT(*) AS TOTALROW FROM %1 WHERE categoryId=? AND userid=?").arg(table),
            { categoryId, accountKey });
        return rows.empty() ? 0 : int(rows.front().value(QStringLiteral("TOTALROW")).toLongLong());
    });
}

QCoro::Task<int> DbHelper::deleteDataExceptFavRecent(QString table, QString accountKey)
{
    co_await db().run([table, accountKey](SqliteDb &db) {
        db.execute(QStringLiteral("DELETE FROM ") + table
                + QStringLiteral(" WHERE categoryId!=? AND categoryId!=? AND userid=?"),
            { kRecent, kFav, accountKey });
    });
    co_return 0;
}

QCoro::Task<int> DbHelper::deleteFav(QString table, qint64 rowId)
{
    co_await db().run([table, rowId](SqliteDb &db) {
        db.execute(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(table), { qlonglong(rowId) });
    });
    co_return 0;
}

QCoro::Task<void> DbHelper::updateMediaContent(QString interval)
{
    auto &g = GlobalMethodsVarialbles::instance();
    const QString key = g.userInfo.recordid.value_or(QString());
    co_await db().run([interval, key](SqliteDb &db) {
        SqlTransaction tx(db);
        db.execute(QStringLiteral("UPDATE USERS_INFO SET liveUpdateInDays=?, movieUpdateInDays=?, "
                                  "seriesUpdateInDays=? WHERE recordid=?"),
            { interval, interval, interval, key });
        tx.commit();
    });
    g.userInfo.liveUpdateInDays = interval;
    g.userInfo.movieUpdateInDays = interval;
    g.userInfo.seriesUpdateInDays = interval;
}

// ---------------------------------------------------------------------------------------------------
// Accounts

QCoro::Task<UserModel> DbHelper::insertUser(UserModel model)
{
    const ColumnMap user = model.userInfo ? protectedUserRow(*model.userInfo) : ColumnMap();
    const ColumnMap server = model.serverInfo ? model.serverInfo->toMap() : ColumnMap();
    co_await db().run([user, server](SqliteDb &db) {
        SqlTransaction tx(db);
        if (!user.keys().isEmpty()) insertMap(db, QStringLiteral("USERS_INFO"), user);
        if (!server.keys().isEmpty()) insertMap(db, QStringLiteral("SERVER_INFO"), server);
        tx.commit();
    });
    co_return model;
}

QCoro::Task<QList<UserInfo>> DbHelper::getUsersInfo()
{
    const auto rows = co_await db().run(
        [](SqliteDb &db) { return db.query(QStringLiteral("SELECT * FROM USERS_INFO")); });
    QList<UserInfo> users;
    for (const SqlRow &row : rows) {
        UserInfo u = UserInfo::fromMap(row);
        if (u.password) u.password = SecretStore::instance().reveal(*u.password);
        users.append(u);
    }
    co_return users;
}

QCoro::Task<QList<ServerInfo>> DbHelper::getServerInfo()
{
    const auto rows = co_await db().run(
        [](SqliteDb &db) { return db.query(QStringLiteral("SELECT * FROM SERVER_INFO")); });
    QList<ServerInfo> servers;
    for (const SqlRow &row : rows)
        servers.append(ServerInfo::fromMap(row));
    co_return servers;
}

QCoro::Task<int> DbHelper::updateUser(UserModel model)
{
    const ColumnMap user = model.userInfo ? protectedUserRow(*model.userInfo) : ColumnMap();
    const ColumnMap server = model.serverInfo ? model.serverInfo->toMap() : ColumnMap();
    co_await db().run([user, server](SqliteDb &db) {
        SqlTransaction tx(db);
        if (!user.keys().isEmpty())
            replaceRow(db, QStringLiteral("USERS_INFO"), QStringLiteral("recordid"), user);
        if (!server.keys().isEmpty())
            replaceRow(db, QStringLiteral("SERVER_INFO"), QStringLiteral("recordid"), server);
        tx.commit();
    });
    co_return 0;
}

QCoro::Task<void> DbHelper::deleteUser(QString accountKey)
{
    // Queued, not waited for: the caller goes on while the account's rows go.
    auto job = db().run([accountKey](SqliteDb &db) {
        SqlTransaction tx(db);
        db.execute(QStringLiteral("DELETE FROM USERS_INFO WHERE recordid=?"), { accountKey });
        db.execute(QStringLiteral("DELETE FROM SERVER_INFO WHERE recordid=?"), { accountKey });
        for (const char *table : { "LIVE_CHANNEL", "LIVE_CATEGORY", "MOVIES", "MOVIES_CATEGORY", "SERIES",
                 "SERIES_CATEGORY", "EPISODE", "EPG_SOURCE" })
            db.execute(
                QStringLiteral("DELETE FROM %1 WHERE userid=?").arg(QLatin1String(table)), { accountKey });
        tx.commit();
    });
    Q_UNUSED(job);
    co_return;
}

QCoro::Task<void> DbHelper::clearLoggedIn(bool onlyMarked)
{
    co_await db().run([onlyMarked](SqliteDb &db) {
        db.exec(onlyMarked ? QStringLiteral("UPDATE USERS_INFO SET isLogedin='0' WHERE isLogedin='1'")
                           : QStringLiteral("UPDATE USERS_INFO SET isLogedin='0'"));
    });
}

QCoro::Task<void> DbHelper::writeLastUpdate(QString column, QString value, QString accountKey)
{
    static const QStringList allowed = { QStringLiteral("liveLastUpdates"), QStringLiteral("movieLastUpdate"),
        QStringLiteral("seriesLastUpdated") };
    if (!allowed.contains(column)) throw DbError("unknown last-update column");
    co_await db().run([column, value, accountKey](SqliteDb &db) {
        db.execute(
            QStringLiteral("UPDATE USERS_INFO SET %1=? WHERE recordid=?").arg(column), { value, accountKey });
    });
}

// ---------------------------------------------------------------------------------------------------
// EPG sources

QCoro::Task<EpgSource> DbHelper::insertEpgSource(EpgSource source)
{
    const ColumnMap row = protectedSourceRow(source);
    const qint64 id = co_await db().run([row](SqliteDb &db) {
        SqlTransaction tx(db);
        insertMap(db, QStringLiteral("EPG_SOURCE"), row);
        const qint64 id = db.lastInsertId();
        tx.commit();
        return id;
    });
    source.id = id;
    co_return source;
}

QCoro::Task<QList<EpgSource>> DbHelper::getAllEpgSource()
{
    const auto rows = co_await db().run([](SqliteDb &db) {
        SqlTransaction tx(db);
        auto rows = db.query(QStringLiteral("SELECT * FROM EPG_SOURCE"));
        tx.commit();
        return rows;
    });
    QList<EpgSource> sources;
    for (const SqlRow &row : rows) {
        EpgSource s = EpgSource::fromMap(row);
        s.sourceUrl = SecretStore::instance().reveal(s.sourceUrl);
        sources.append(s);
    }
    m_epgSources = sources;
    co_return sources;
}

QCoro::Task<void> DbHelper::updateEpgSource(QString column, QVariant value)
{
    static const QStringList allowed
        = { QStringLiteral("isDefault"), QStringLiteral("inBuilt"), QStringLiteral("userid"),
              QStringLiteral("sourceName"), QStringLiteral("sourceUrl"), QStringLiteral("lastUpdate") };
    if (!allowed.contains(column)) throw DbError("unknown EPG source column");
    const qint64 id = GlobalMethodsVarialbles::instance().defaultEpgSource.id.value_or(-1);
    if (column == QLatin1String("sourceUrl") && carriesPassword(value.toString()))
        value = SecretStore::instance().protect(value.toString());
    co_await db().run([column, value, id](SqliteDb &db) {
        SqlTransaction tx(db);
        db.execute(
            QStringLiteral("UPDATE EPG_SOURCE SET %1=? WHERE id=?").arg(column), { value, qlonglong(id) });
        // An address stored in clear by an earlier installation is protected at its row's next write.
        const QString url
            = db.scalar(QStringLiteral("SELECT sourceUrl FROM EPG_SOURCE WHERE id=?"), { qlonglong(id) })
                  .toString();
        if (carriesPassword(url) && !SecretStore::isProtected(url))
            db.execute(QStringLiteral("UPDATE EPG_SOURCE SET sourceUrl=? WHERE id=?"),
                { SecretStore::instance().protect(url), qlonglong(id) });
        tx.commit();
    });
}

QCoro::Task<int> DbHelper::deleteEpgSource(qint64 id)
{
    co_await db().run([id](SqliteDb &db) {
        db.execute(QStringLiteral("DELETE FROM EPG_SOURCE WHERE id=?"), { qlonglong(id) });
    });
    co_return 0;
}

// ---------------------------------------------------------------------------------------------------
// Fields with their own rules

void DbHelper::setDateTime()
{
    // 24-hour clock with the AM/PM marker: at 4:05 in the afternoon it reads "16:05 PM".
    m_dateTime = QLocale::c().toString(QTime::currentTime(), QStringLiteral("HH:mm AP"));
    Q_EMIT notified();
}

// ---------------------------------------------------------------------------------------------------
// Player fields

void DbHelper::forwardPlayerChanges(PlayerState *state)
{
    for (const auto changed :
        { &PlayerState::playingChanged, &PlayerState::bufferingChanged, &PlayerState::positionChanged,
            &PlayerState::positionTextChanged, &PlayerState::durationChanged, &PlayerState::volumeChanged,
            &PlayerState::muteChanged, &PlayerState::controlsShownChanged, &PlayerState::titleChanged })
        connect(state, changed, this, &DbHelper::playerChanged);
}

void DbHelper::activatePlayerState(PlayerState *state)
{
    if (!state || state == m_activePlayer) return;
    if (m_activePlayer) disconnect(m_activePlayer, nullptr, this, nullptr);
    m_activePlayer = state;
    forwardPlayerChanges(state);
    Q_EMIT playerChanged();
}

void DbHelper::releasePlayerState(PlayerState *state)
{
    if (!state || state != m_activePlayer) return;
    disconnect(state, nullptr, this, nullptr);
    m_activePlayer = nullptr;
    m_lastPlayer->assign(*state);
    Q_EMIT playerChanged();
}

void DbHelper::showPlayerControl(bool value)
{
    playerState()->setControlsShown(value);
    Q_EMIT notified();
}

void DbHelper::buffering(bool value)
{
    playerState()->setBuffering(value);
    Q_EMIT notified();
}

void DbHelper::playing(bool value)
{
    playerState()->setPlaying(value);
    Q_EMIT notified();
}

void DbHelper::volume(double value)
{
    playerState()->setVolume(value);
    Q_EMIT notified();
}

void DbHelper::mute(bool value)
{
    playerState()->setMute(value);
    Q_EMIT notified();
}

void DbHelper::positionSlider(double value)
{
    playerState()->setPosition(value);
    Q_EMIT notified();
}

void DbHelper::duration(double value)
{
    playerState()->setDuration(value);
    Q_EMIT notified();
}

void DbHelper::setChannelName(const QString &name)
{
    playerState()->setTitle(name);
    Q_EMIT notified();
}

void DbHelper::playerControlTimer(QTimer *)
{
    m_playerControlTimer->stop();
    Q_EMIT notified();
}

void DbHelper::hidePlayerControls()
{
    m_playerControlTimer->stop();
    m_playerControlTimer->disconnect(this);
    connect(m_playerControlTimer, &QTimer::timeout, this, [this] { showPlayerControl(false); });
    m_playerControlTimer->start(8000);
}

void DbHelper::completed()
{
    Q_EMIT notified();
}

void DbHelper::position(const QString &durationText)
{
    const int dot = durationText.indexOf(QLatin1Char('.'));
    playerState()->setPositionText(dot < 0 ? durationText : durationText.left(dot));
    Q_EMIT notified();
}

void DbHelper::setEpgLines(const QStringList &titles, const QStringList &descs, double progress)
{
    QString *t[] = { &m_epgTitle1, &m_epgTitle2, &m_epgTitle3, &m_epgTitle4 };
    QString *d[] = { &m_epgDesc1, &m_epgDesc2, &m_epgDesc3, &m_epgDesc4 };
    for (int i = 0; i < 4; ++i) {
        *t[i] = titles.value(i);
        *d[i] = descs.value(i);
    }
    m_epgProgress = progress;
    Q_EMIT notified();
}
