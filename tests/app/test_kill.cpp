// The program killed (SIGKILL) while it downloads the live catalogue, the movie catalogue and the guide,
// at several points of each (during the transfer, while the rows are built and while they are written),
// then the database reopened: it must pass SQLite's integrity check, hold a whole catalogue and guide
// (the earlier one or the new one, never a part) and keep everything of the user's as it was.
//
// The program runs as a user starts it, on the X server of the test (scripts/with-xvfb), with a home of
// its own; the test presses the keys a user would (xdotool) and watches the demo server's request log.
#include "db/sqlite_db.h"
#include "demo_server.h"
#include "net/player_api.h"
#include "session/global_methods_variables.h"
#include "stored_data.h"
#include "test_environment.h"
#include "wait.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>

namespace {

const QString kUser = QStringLiteral("demo");

QString databaseIn(const QString &home)
{
    return home + QStringLiteral("/Documents/zentora.db");
}

// A digest of what a query returns, row by row: equal digests, equal rows.
QByteArray digest(SqliteDb &db, const QString &sql)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    qint64 rows = 0;
    for (const SqlRow &row : db.query(sql)) {
        for (int i = 0; i < row.size(); ++i)
            hash.addData(row.at(i).toString().toUtf8() + '\x1f');
        hash.addData("\x1e");
        ++rows;
    }
    return QByteArray::number(rows) + ' ' + hash.result().toHex().left(12);
}

// What must survive a kill, each as one digest. The catalogue and guide rows are compared without their
// row ids (a rewrite numbers them anew) and without the stamps of the last update (a kill after the
// commit and before the stamp leaves the new rows with the old stamp, which only repeats the download).
struct Snapshot
{
    QMap<QString, QByteArray> parts;
};

Snapshot snapshot(const QString &path)
{
    SqliteDb db(path);
    Snapshot s;
    s.parts.insert(QStringLiteral("accounts"),
        digest(db,
            QStringLiteral("SELECT recordid,username,password,isLogedin,liveUpdateInDays,movieUpdateInDays "
                           "FROM USERS_INFO ORDER BY recordid")));
    s.parts.insert(QStringLiteral("servers"),
        digest(db, QStringLiteral("SELECT recordid,serverurl,url,port FROM SERVER_INFO ORDER BY recordid")));
    s.parts.insert(QStringLiteral("epg sources"),
        digest(db,
            QStringLiteral(
                "SELECT id,isDefault,inBuilt,userid,sourceName,sourceUrl FROM EPG_SOURCE ORDER BY id")));
    s.parts.insert(QStringLiteral("live channels"),
        digest(db,
            QStringLiteral("SELECT userid,num,name,streamId,epgChannelId,categoryId,isFav FROM LIVE_CHANNEL "
                           "WHERE categoryId IS NULL OR categoryId NOT IN ('FAV','RECENT') "
                           "ORDER BY userid,streamId,categoryId")));
    s.parts.insert(QStringLiteral("live categories"),
        digest(db,
            QStringLiteral(
                "SELECT userid,categoryId,categoryName FROM LIVE_CATEGORY ORDER BY userid,categoryId")));
    s.parts.insert(QStringLiteral("movies"),
        digest(db,
            QStringLiteral("SELECT userid,num,name,streamId,categoryId,isFav,recentlyWatched,movielength "
                           "FROM MOVIES WHERE categoryId IS NULL OR categoryId NOT IN ('FAV','RECENT') "
                           "ORDER BY userid,streamId,categoryId")));
    s.parts.insert(QStringLiteral("movie categories"),
        digest(db,
            QStringLiteral(
                "SELECT userid,categoryId,categoryName FROM MOVIES_CATEGORY ORDER BY userid,categoryId")));
    // Favourites and "CONTINUE WATCHING" rows with their resume positions.
    s.parts.insert(QStringLiteral("live favourites and recent"),
        digest(db,
            QStringLiteral(
                "SELECT userid,name,streamId,categoryId,oldCategoryId,recentlyWatchedId FROM "
                "LIVE_CHANNEL WHERE categoryId IN ('FAV','RECENT') ORDER BY categoryId,streamId")));
    s.parts.insert(QStringLiteral("movie favourites, recent and positions"),
        digest(db,
            QStringLiteral("SELECT userid,name,streamId,categoryId,oldCategoryId,recentlyWatchedId,"
                           "recentlyWatched,movielength FROM MOVIES WHERE categoryId IN ('FAV','RECENT') "
                           "ORDER BY categoryId,streamId")));
    s.parts.insert(QStringLiteral("guide"),
        digest(db,
            QStringLiteral(
                "SELECT userid,channel,start,stop,title,desc FROM EPG ORDER BY userid,channel,start")));
    return s;
}

QString integrity(const QString &path)
{
    SqliteDb db(path);
    return db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

// The program on the test's X server, with a home of its own.
class App
{
public:
    explicit App(const QString &home)
    {
        QProcessEnvironment environment;
        // The test's data folder holds the key the stored password was sealed with.
        for (const char *name : { "PATH", "DISPLAY", "XAUTHORITY", "LIBGL_ALWAYS_SOFTWARE", "XDG_DATA_HOME",
                 "XDG_RUNTIME_DIR" }) {
            if (qEnvironmentVariableIsSet(name))
                environment.insert(QLatin1String(name), qEnvironmentVariable(name));
        }
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("ZENTORA_NO_KEYCHAIN"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(ZENTORA_APP_BINARY), {});
        m_process.waitForStarted(10000);
    }
    ~App() { kill(); }

    bool running() const { return m_process.state() == QProcess::Running; }

    // Keys to the program's window, as typed on the keyboard.
    bool keys(const QStringList &keys)
    {
        const QString pid = QString::number(m_process.processId());
        QProcess search;
        search.start(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), pid });
        if (!search.waitForFinished(20000)) return false;
        const QString window
            = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
        if (window.isEmpty()) return false;
        QStringList arguments { QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
            QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150") };
        arguments += keys;
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }

    void kill()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

int requests(const DemoServer &server, const QString &what)
{
    return int(server.log().count(what));
}

// Logins: the requests of the player API without an action (the stored account's check at start).
int logins(const DemoServer &server)
{
    int n = 0;
    for (const QString &line : server.log().split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("/player_api.php")) && !line.contains(QLatin1String("action="))) ++n;
    }
    return n;
}

QString stamp(const QString &path, const QString &sql)
{
    try {
        SqliteDb db(path);
        return db.scalar(sql).toString();
    } catch (const DbError &) {
        return {}; // busy: asked again at the next poll
    }
}

// A kind of download: the key that starts it on the dashboard, the request that starts its transfer and
// the stamp written when it is done.
struct Kind
{
    QString name;
    QStringList keys;
    QString request;
    QString doneStamp;
};

const Kind kLive { QStringLiteral("live"), { QStringLiteral("Return") },
    QStringLiteral("action=get_live_streams"),
    QStringLiteral("SELECT liveLastUpdates FROM USERS_INFO WHERE isLogedin = 1") };
const Kind kMovies { QStringLiteral("movies"), { QStringLiteral("Right"), QStringLiteral("Return") },
    QStringLiteral("action=get_vod_streams"),
    QStringLiteral("SELECT movieLastUpdate FROM USERS_INFO WHERE isLogedin = 1") };
// The guide follows a live download on its own.
const Kind kGuide { QStringLiteral("guide"), { QStringLiteral("Return") }, QStringLiteral("/xmltv.php"),
    QStringLiteral("SELECT lastUpdate FROM EPG_SOURCE WHERE isDefault = 1") };

} // namespace

class TestKill : public QObject
{
    Q_OBJECT

    // Big enough that building and writing the rows takes a while on any machine, small enough for a test.
    DemoServer m_server { { QStringLiteral("--live"), QStringLiteral("8000"), QStringLiteral("--movies"),
        QStringLiteral("12000"), QStringLiteral("--programmes"), QStringLiteral("120000"),
        QStringLiteral("--now"), QStringLiteral("2024-03-10T12:00:00Z") } };
    QTemporaryDir m_baseHome;
    QString m_baseline;
    QMap<QString, qint64> m_durationMs; // from the request to the stamp, per kind
    QMap<QString, Snapshot> m_complete; // what a download left when it was not disturbed, per kind

    // A home holding a copy of the stored data, where every section is due for a download.
    static void prepareHome(const QString &home, const QString &baseline)
    {
        QDir().mkpath(home + QStringLiteral("/Documents"));
        QVERIFY(QFile::copy(baseline, databaseIn(home)));
        SqliteDb edit(databaseIn(home));
        edit.exec(QStringLiteral("UPDATE USERS_INFO SET liveLastUpdates = '', movieLastUpdate = ''"));
    }

    // Starts the program on the stored data in `home` and lets it download `kind` (the guide: the live
    // list, which the guide follows). With `afterMs` < 0 it waits for the end and measures the time from
    // the request to the stamp (after a live download also the guide's); else it kills the program
    // `afterMs` after the request. False with a message on failure.
    bool run(const QString &home, const Kind &kind, qint64 afterMs, QString *error)
    {
        const QString db = databaseIn(home);
        const Kind &started = kind.name == kGuide.name ? kLive : kind;
        const QString before = stamp(db, kind.doneStamp);
        const QString guideBefore = stamp(db, kGuide.doneStamp);
        const int earlier = requests(m_server, kind.request);
        const int guidesEarlier = requests(m_server, kGuide.request);
        const int checks = logins(m_server);
        App app(home);
        // The dashboard shows once the stored account's check is answered.
        if (!waitFor([&] { return logins(m_server) > checks || !app.running(); }, 30000) || !app.running()) {
            *error = QStringLiteral("the program did not check the stored account");
            return false;
        }
        QThread::msleep(2000);
        if (!app.keys(started.keys)) {
            *error = QStringLiteral("no window to type into");
            return false;
        }
        if (!waitFor([&] { return requests(m_server, kind.request) > earlier; }, 120000)) {
            *error = QStringLiteral("the download of %1 did not start").arg(kind.name);
            return false;
        }
        QElapsedTimer since;
        since.start();
        if (afterMs >= 0) {
            QThread::msleep(ulong(afterMs));
            app.kill();
            return true;
        }
        if (!waitFor([&] { return stamp(db, kind.doneStamp) != before; }, 120000)) {
            *error = QStringLiteral("the download of %1 did not finish").arg(kind.name);
            return false;
        }
        m_durationMs[kind.name] = since.elapsed();
        if (kind.name == kLive.name) {
            if (!waitFor([&] { return requests(m_server, kGuide.request) > guidesEarlier; }, 60000)) {
                *error = QStringLiteral("no guide was requested");
                return false;
            }
            since.restart();
            if (!waitFor([&] { return stamp(db, kGuide.doneStamp) != guideBefore; }, 120000)) {
                *error = QStringLiteral("the guide was not installed");
                return false;
            }
            m_durationMs[kGuide.name] = since.elapsed();
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QVERIFY(m_baseHome.isValid());
        m_baseline = databaseIn(m_baseHome.path());
        QDir().mkpath(m_baseHome.path() + QStringLiteral("/Documents"));

        // A stored account (logged in) with its guide source, as a login leaves them.
        DbHelper::setDatabasePath(m_baseline);
        const UserModel account = StoredData::storedAccount(kUser, m_server.baseUrl());
        const QString key = *account.userInfo->recordid;
        StoredData::store(
            { account, StoredData::storedAccount(QStringLiteral("other"), m_server.baseUrl(), 0) });
        {
            DbHelper helper;
            EpgSource source;
            source.userid = key;
            source.isDefault = 1;
            source.inBuilt = 1;
            source.sourceName = QStringLiteral("Inbuilt EPG Source");
            source.sourceUrl = PlayerApi::epgUrlText(m_server.baseUrl(), kUser, kUser);
            source.lastUpdate = QStringLiteral("2024-01-01 00:00:00");
            wait(helper.insertEpgSource(source));
        }

        // The program downloads the live catalogue with its guide, then the movies: the stored catalogue a
        // later download replaces. Each is timed, to place the kills.
        QString error;
        QVERIFY2(run(m_baseHome.path(), kLive, -1, &error), qPrintable(error));
        QVERIFY2(
            waitFor(
                [&] { return stamp(m_baseline, kGuide.doneStamp) != QLatin1String("2024-01-01 00:00:00"); },
                120000),
            "the guide was not installed");
        // The guide's own time: from its request to its stamp, measured on a second run below.
        QVERIFY2(run(m_baseHome.path(), kMovies, -1, &error), qPrintable(error));

        // The user's own rows: favourites, "CONTINUE WATCHING" rows with a resume position.
        {
            auto &g = GlobalMethodsVarialbles::instance();
            g.userInfo.recordid = key;
            DbHelper helper;
            const QList<LiveChannel> channels = wait(helper.getAllChannels(key));
            const QList<MovieModel> movies = wait(helper.getAllMovies());
            QVERIFY(channels.size() > 10 && movies.size() > 10);
            wait(helper.addRemoveFavLive(channels.at(3)));
            wait(helper.addRecentWatchLive(channels.at(5)));
            wait(helper.addRemoveFavMovie(movies.at(2)));
            QVERIFY(wait(helper.addRecentWatchMovie(movies.at(7))));
            wait(helper.updateRecentMovie(movies.at(7), 42.0, 120.0));
        }
        // One file, no log beside it: what each case copies.
        {
            SqliteDb db(m_baseline);
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        QCOMPARE(integrity(m_baseline), QStringLiteral("ok"));
        const Snapshot base = snapshot(m_baseline);
        QVERIFY2(!base.parts.value(QStringLiteral("guide")).startsWith("0 "), "no guide stored");
        QVERIFY2(!base.parts.value(QStringLiteral("movie favourites, recent and positions")).startsWith("0 "),
            "no favourites stored");

        // A download left alone: the new state a killed one may also leave (the catalogue rows of the
        // same server are the same, but a fresh row takes over only what its favourite copy holds).
        for (const Kind *kind : { &kLive, &kMovies }) {
            QTemporaryDir home;
            prepareHome(home.path(), m_baseline);
            QVERIFY2(run(home.path(), *kind, -1, &error), qPrintable(error));
            m_complete.insert(kind->name, snapshot(databaseIn(home.path())));
        }
        m_complete.insert(kGuide.name, m_complete.value(kLive.name));
    }

    void killed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("at"); // the share of the download's time after its request
        for (const char *kind : { "live", "movies", "guide" }) {
            for (const double at : { 0.0, 0.5, 0.9 })
                QTest::addRow("%s at %d%%", kind, int(at * 100)) << QString::fromLatin1(kind) << at;
        }
    }

    void killed()
    {
        QFETCH(QString, kind);
        QFETCH(double, at);
        QTemporaryDir home;
        const QString db = databaseIn(home.path());
        prepareHome(home.path(), m_baseline);
        const Snapshot before = snapshot(db);

        const Kind &k = kind == QLatin1String("live") ? kLive
            : kind == QLatin1String("movies")         ? kMovies
                                                      : kGuide;
        QString error;
        QVERIFY(m_durationMs.contains(kind));
        const qint64 afterMs = qint64(double(m_durationMs.value(kind)) * at);
        QVERIFY2(run(home.path(), k, afterMs, &error), qPrintable(error));

        QCOMPARE(integrity(db), QStringLiteral("ok"));
        const Snapshot after = snapshot(db);
        const Snapshot &complete = m_complete[kind];
        for (auto it = before.parts.cbegin(); it != before.parts.cend(); ++it) {
            const QByteArray now = after.parts.value(it.key());
            QVERIFY2(now == it.value() || now == complete.parts.value(it.key()),
                qPrintable(
                    QStringLiteral("%1: %2 before, %3 after a whole download, %4 after the kill (%5 ms "
                                   "after the request)")
                        .arg(it.key(), QString::fromLatin1(it.value()),
                            QString::fromLatin1(complete.parts.value(it.key())), QString::fromLatin1(now))
                        .arg(afterMs)));
        }
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kill.moc"
