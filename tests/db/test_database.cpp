// The local database: schema, statement order, batches, the generic operations, EPG sources, credentials
// at rest and the shared state's notify rule.
#include "db/schema.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using StoredData::fileBytes;

namespace {

// The account of user u1 on a server, with its own password.
UserModel account(const QString &user, const QString &pass, const QString &server)
{
    // The password is passed on as given, but a null one would be replaced by the user name inside
    // storedAccount(). The 1 marks the account as logged in.
    return StoredData::storedAccount(user, server, 1, pass);
}

// A row whose fields follow from num: channel 3 is named "Channel 3" and gets streamId 1003. The
// row id is not set here, so a test that needs it must ask the database.
LiveChannel channel(const QString &user, qint64 num, const QString &category)
{
    LiveChannel c;
    c.userid = user;
    c.num = num;
    c.name = QStringLiteral("Channel %1").arg(num);
    c.streamId = 1000 + num;
    c.categoryId = category;
    c.oldCategoryId = QStringLiteral("7");
    return c;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, each on a database file of its
// own. The GlobalMethodsVarialbles instance is shared by the whole process, though, so what one
// test puts there is still there for the next. A test that depends on the current account or the
// default EPG source therefore sets it first.
class TestDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init() for the running test, and read again by the tests that look at the file's size
    // or raw bytes.
    QString m_path;

private Q_SLOTS:
    // Qt Test calls this before each test function. The path is set for the whole process, so it
    // has to be in place before a test builds its DbHelper. It also undoes the redirect that
    // unwritableFolderFailsClearly() leaves behind.
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("zentora-%1.db").arg(QTest::currentTestFunction()));
        QFile::remove(m_path);
        DbHelper::setDatabasePath(m_path);
    }

    // Compares the text of the CREATE statements, not just the table names, so a changed column,
    // type or order of creation fails here.
    void newFileHasTheElevenTablesExactly()
    {
        DbHelper db;
        // SQLite adds sqlite_sequence by itself for AUTOINCREMENT columns, so it is left out.
        // Ordering by rowid gives the order in which the tables were created.
        const auto rows = wait(db.db().run([](SqliteDb &s) {
            return s.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND "
                                          "name!='sqlite_sequence' ORDER BY rowid"));
        }));
        QStringList sql;
        for (const auto &r : rows)
            sql << r.value(QStringLiteral("sql")).toString();
        QStringList expected;
        // SQLite keeps the statement without its IF NOT EXISTS, so the same words are cut from the
        // expected text. The loop variable is a copy because replace() changes the string in
        // place.
        for (QString s : DbHelper::schemaStatements())
            expected << s.replace(
                QStringLiteral("CREATE TABLE IF NOT EXISTS"), QStringLiteral("CREATE TABLE"));
        // Besides them only this program's own additions, which readers of the eleven ignore.
        for (QString s : Schema::ownStatements()) {
            // The query above reads only rows of type 'table', so a statement of another kind
            // would have no counterpart there.
            if (s.startsWith(QLatin1String("CREATE TABLE")))
                expected << s.replace(
                    QStringLiteral("CREATE TABLE IF NOT EXISTS"), QStringLiteral("CREATE TABLE"));
        }
        QCOMPARE(sql, expected);

        // A second connection on the existing file keeps what is there.
        wait(db.insertCommon(QStringLiteral("LIVE_CHANNEL"),
            QList<LiveChannel> { channel(QStringLiteral("u"), 1, QStringLiteral("7")) }));
        // Opened while the first helper is still alive. Its own setup of the schema must leave the
        // row just inserted in place, hence the count of 1.
        DbHelper other;
        QCOMPARE(
            wait(other.countRow(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("u"), QStringLiteral("7"))),
            1);
    }

    void statementsRunInIssueOrderWithoutWaiting()
    {
        DbHelper db;
        // None of these is awaited: the last write issued must be the one that stays.
        for (int i = 0; i < 50; ++i) {
            // Each round empties the user's sources and adds one. If a delete and an insert
            // changed places, the end result would be two rows, none, or a name other than "source
            // 49".
            db.deleteCommon(QStringLiteral("EPG_SOURCE"), QStringLiteral("k"));
            EpgSource s;
            s.userid = QStringLiteral("k");
            s.sourceName = QStringLiteral("source %1").arg(i);
            db.insertEpgSource(s);
        }
        // This read is issued after the 50 deletes and 50 inserts, so waiting for it also waits
        // for them.
        const auto sources = wait(db.getAllEpgSource());
        QCOMPARE(sources.size(), 1);
        QCOMPARE(sources.first().sourceName, QStringLiteral("source 49"));
    }

    // A write that fills the log is copied into the database file once the connection has been idle for
    // a moment, not inside the commit: left out, the log would grow with every download.
    void aBigWriteReachesTheFileOnceTheConnectionIsIdle()
    {
        DbHelper db;
        wait(db.db().run([](SqliteDb &s) {
            s.exec(QStringLiteral("CREATE TABLE big(b BLOB)"));
            SqlTransaction t(s);
            // 2000 blobs of 4000 bytes make 8,000,000 bytes of content in a single commit. With
            // SQLite's own overhead the complete table takes more than that, which is the limit
            // the size check uses.
            for (int i = 0; i < 2000; ++i)
                s.exec(QStringLiteral("INSERT INTO big VALUES (randomblob(4000))"));
            t.commit();
        }));
        // A new QFileInfo for each call, since an existing one may keep a cached size. It measures
        // the database file alone, without the write-ahead log, so the size grows only when the
        // pages have been copied over.
        const auto fileSize = [&] { return QFileInfo(m_path).size(); };
        // The macro keeps the event loop running between its checks, which gives the idle
        // connection its chance to do the copying.
        QTRY_VERIFY_WITH_TIMEOUT(fileSize() > 8'000'000, 10000);
        DbHelper other;
        QCOMPARE(wait(other.db().run([](SqliteDb &s) {
            return s.scalar(QStringLiteral("SELECT count(*) FROM big")).toInt();
        })),
            2000);
    }

    void insertCommonIsAllOrNothing()
    {
        DbHelper db;
        QList<LiveChannel> rows { channel(QStringLiteral("u"), 1, QStringLiteral("7")),
            channel(QStringLiteral("u"), 2, QStringLiteral("7")) };
        // The bad row comes second on purpose: the first is valid and could already have been
        // inserted when the error occurs.
        rows[1].userid.reset(); // violates userid NOT NULL
        bool failed = false;
        try {
            // wait() rethrows the exception of the database job here, so a failed batch arrives as
            // an ordinary DbError.
            wait(db.insertCommon(QStringLiteral("LIVE_CHANNEL"), rows));
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY(failed);
        // Only the first row could match this user and category, so a count of 0 shows that it was
        // rolled back with the second.
        QCOMPARE(
            wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("u"), QStringLiteral("7"))), 0);

        // An empty batch stores nothing and succeeds.
        wait(db.insertCommon(QStringLiteral("LIVE_CHANNEL"), QList<LiveChannel> {}));
    }

    void genericOperations()
    {
        DbHelper db;
        QList<LiveChannel> rows;
        // Only the first entry spells out the tuple type; the others are converted to it. User a
        // gets two rows in category 7 and one each in FAV and RECENT, user b one in 7 and one in
        // FAV.
        for (const auto &[user, num, cat] : { std::tuple { "a", 1, "7" }, { "a", 2, "FAV" },
                 { "a", 3, "RECENT" }, { "a", 4, "7" }, { "b", 5, "7" }, { "b", 6, "FAV" } })
            rows << channel(QString::fromLatin1(user), num, QString::fromLatin1(cat));
        wait(db.insertCommon(QStringLiteral("LIVE_CHANNEL"), rows));
        QCOMPARE(
            wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("a"), QStringLiteral("7"))), 2);
        QCOMPARE(
            wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("a"), QStringLiteral("nothing"))),
            0);

        // Removes channels 1 and 4 of user a. The result is 0 although two rows went, so it is not
        // a count of deleted rows.
        QCOMPARE(wait(db.deleteDataExceptFavRecent(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("a"))), 0);
        // Reads the whole table rather than counting, so that rows of user b lost by mistake would
        // show up too.
        const auto left = wait(db.db().run([](SqliteDb &s) {
            QStringList out;
            for (const auto &r :
                s.query(QStringLiteral("SELECT userid, categoryId FROM LIVE_CHANNEL ORDER BY id")))
                out << r.value(QStringLiteral("userid")).toString() + QLatin1Char(':')
                        + r.value(QStringLiteral("categoryId")).toString();
            return out;
        }));
        QCOMPARE(left,
            (QStringList { QStringLiteral("a:FAV"), QStringLiteral("a:RECENT"), QStringLiteral("b:7"),
                QStringLiteral("b:FAV") }));

        // deleteFav() takes the id of a row, which the database assigned on insert, so it is
        // looked up first.
        const qint64 favId = wait(db.db().run([](SqliteDb &s) {
            return s
                .scalar(QStringLiteral("SELECT id FROM LIVE_CHANNEL WHERE userid='a' AND categoryId='FAV'"))
                .toLongLong();
        }));
        QCOMPARE(wait(db.deleteFav(QStringLiteral("LIVE_CHANNEL"), favId)), 0);
        QCOMPARE(
            wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("a"), QStringLiteral("FAV"))), 0);
        // Unlike deleteDataExceptFavRecent(), this spares no category: the favourite of user b
        // must go as well.
        QCOMPARE(wait(db.deleteCommon(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("b"))), 0);
        QCOMPARE(
            wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("b"), QStringLiteral("FAV"))), 0);
        QCOMPARE(
            wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("a"), QStringLiteral("RECENT"))),
            1);
    }

    void accountsRoundTripAndDelete()
    {
        DbHelper db;
        const auto model
            = account(QStringLiteral("u1"), QStringLiteral("S3cret-pass"), QStringLiteral("http://srv:80"));
        wait(db.insertUser(model));
        // The record id is user name and server address joined together. The same key is the
        // userid of the account's channels, guide rows and EPG sources below.
        const QString key = *model.userInfo->recordid;
        QCOMPARE(key, QStringLiteral("u1http://srv:80"));

        auto users = wait(db.getUsersInfo());
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().password, QStringLiteral("S3cret-pass"));
        // account() leaves this field unset, so the value read back is a default.
        QCOMPARE(users.first().liveUpdateInDays, QStringLiteral("24"));
        QCOMPARE(wait(db.getServerInfo()).first().serverurl, QStringLiteral("http://srv:80"));

        // The account's rows go with it, its guide rows stay.
        wait(db.insertCommon(
            QStringLiteral("LIVE_CHANNEL"), QList<LiveChannel> { channel(key, 1, QStringLiteral("7")) }));
        Epg e;
        e.userid = key;
        e.channel = QStringLiteral("c");
        e.start = QDateTime(QDate(2024, 3, 1), QTime(20, 15));
        e.stop = e.start.addSecs(3600);
        wait(db.insertCommon(QStringLiteral("EPG"), QList<Epg> { e }));
        EpgSource src;
        src.userid = key;
        wait(db.insertEpgSource(src));
        // One call has to clear the account from four tables: users, servers, EPG sources and
        // channels.
        wait(db.deleteUser(key));
        QVERIFY(wait(db.getUsersInfo()).isEmpty());
        QVERIFY(wait(db.getServerInfo()).isEmpty());
        QVERIFY(wait(db.getAllEpgSource()).isEmpty());
        QCOMPARE(wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), key, QStringLiteral("7"))), 0);
        QCOMPARE(wait(db.db().run([](SqliteDb &s) {
            return s.scalar(QStringLiteral("SELECT COUNT(*) FROM EPG")).toInt();
        })),
            1);
    }

    void credentialsAreNeverStoredInClear()
    {
        const QString password = QStringLiteral("Pl41n-Text-Secret");
        {
            // The helper lives in its own block, so it is gone before the raw bytes are read at
            // the end of the test.
            DbHelper db;
            auto model = account(QStringLiteral("u1"), password, QStringLiteral("http://srv"));
            wait(db.insertUser(model));
            EpgSource src;
            src.userid = *model.userInfo->recordid;
            src.inBuilt = 1;
            // The password is also part of the source address, so protecting the password column
            // alone would not be enough.
            src.sourceUrl = QStringLiteral("http://srv/xmltv.php?username=u1&password=") + password;
            wait(db.insertEpgSource(src));
            // Callers still get the plain values back; only the stored form differs.
            QCOMPARE(wait(db.getAllEpgSource()).first().sourceUrl, src.sourceUrl);
            QCOMPARE(wait(db.getUsersInfo()).first().password, password);
        }
        QVERIFY(!fileBytes(m_path).contains(password.toUtf8()));
    }

    void plainValuesOfAnEarlierInstallationAreReadThenProtected()
    {
        const QString password = QStringLiteral("Old-Plain-Pass");
        const QString url = QStringLiteral("http://srv/xmltv.php?username=u&password=") + password;
        DbHelper db;
        // Plain SQL goes around the helper's insert methods, which is how unprotected values get
        // into the file.
        wait(db.db().run([&](SqliteDb &s) {
            s.execute(QStringLiteral("INSERT INTO USERS_INFO(recordid,username,password,isLogedin) "
                                     "VALUES('uhttp://srv','u',?,1)"),
                { password });
            s.execute(QStringLiteral(
                "INSERT INTO SERVER_INFO(recordid,serverurl) VALUES('uhttp://srv','http://srv')"));
            s.execute(QStringLiteral(
                          "INSERT INTO EPG_SOURCE(isDefault,inBuilt,userid,sourceName,sourceUrl,lastUpdate) "
                          "VALUES(1,1,'uhttp://srv','Inbuilt EPG Source',?,'Never')"),
                { url });
        }));
        // Rows with empty and null text columns still load.
        auto users = wait(db.getUsersInfo());
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().password, password);
        // The INSERT names no status column, so it holds NULL, which must read as an empty string.
        QCOMPARE(users.first().status, QString());
        const auto sources = wait(db.getAllEpgSource());
        QCOMPARE(sources.first().sourceUrl, url);

        UserModel m;
        m.userInfo = users.first();
        m.serverInfo = wait(db.getServerInfo()).first();
        // Writing the account back is what replaces the plain password with its protected form.
        wait(db.updateUser(m));
        // updateEpgSource() is given no id: the source it changes is the shared default one, so
        // this has to be set first.
        GlobalMethodsVarialbles::instance().defaultEpgSource = sources.first();
        // Only lastUpdate is changed, yet the source address must be protected afterwards too.
        wait(db.updateEpgSource(QStringLiteral("lastUpdate"), QStringLiteral("2024-01-01 10:00:00")));
        db.db().drain();
        // This asks for more than a protected new value: the old plain bytes must no longer be
        // found in the file or its log either.
        QVERIFY(!fileBytes(m_path).contains(password.toUtf8()));
        QCOMPARE(wait(db.getUsersInfo()).first().password, password);
        QCOMPARE(wait(db.getAllEpgSource()).first().sourceUrl, url);
    }

    void unwritableFolderFailsClearly()
    {
        QTemporaryDir dir;
        // Without write permission the folder "sub" cannot be created, so the database has no
        // place to go.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        DbHelper::setDatabasePath(dir.filePath(QStringLiteral("sub/zentora.db")));
        DbHelper db;
        bool failed = false;
        try {
            // The helper is built outside the try block, so the error is expected from the first
            // awaited query and not from the constructor.
            wait(db.getUsersInfo());
        } catch (const DbError &) {
            failed = true;
        }
        // Restored before the check, because a failing QVERIFY returns at once and the temporary
        // folder could then not be cleaned up properly.
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(failed);
    }

    void epgSourceOperations()
    {
        DbHelper db;
        EpgSource a;
        a.userid = QStringLiteral("k");
        a.isDefault = 1;
        a.sourceName = QStringLiteral("A");
        a.lastUpdate = QStringLiteral("Never");
        // The returned copy carries the id given by the database, which deleteEpgSource() needs
        // below.
        a = wait(db.insertEpgSource(a));
        QVERIFY(a.id.has_value());
        GlobalMethodsVarialbles::instance().defaultEpgSource = a;
        wait(db.updateEpgSource(QStringLiteral("lastUpdate"), QStringLiteral("2024-05-01 10:00:00")));
        auto all = wait(db.getAllEpgSource());
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().lastUpdate, QStringLiteral("2024-05-01 10:00:00"));
        // The getter that needs no waiting must agree with the list just read from the database.
        QCOMPARE(db.epgSource().size(), 1);
        QCOMPARE(wait(db.deleteEpgSource(*a.id)), 0);
        QVERIFY(wait(db.getAllEpgSource()).isEmpty());
    }

    void updateMediaContentSetsAllThreeIntervals()
    {
        DbHelper db;
        auto model = account(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("http://s"));
        wait(db.insertUser(model));
        // updateMediaContent() receives only the interval; the account it applies to is the shared
        // current one. That shared copy must change along with the stored row, as the last check
        // shows.
        GlobalMethodsVarialbles::instance().userInfo = *model.userInfo;
        wait(db.updateMediaContent(QStringLiteral("6")));
        const auto u = wait(db.getUsersInfo()).first();
        QCOMPARE(QStringList({ u.liveUpdateInDays, u.movieUpdateInDays, u.seriesUpdateInDays }),
            QStringList({ "6", "6", "6" }));
        QCOMPARE(GlobalMethodsVarialbles::instance().userInfo.seriesUpdateInDays, QStringLiteral("6"));
    }

    void notifyRule()
    {
        DbHelper db;
        QSignalSpy spy(&db, &DbHelper::notified);
        db.liveSelectedCatIndex(0); // unchanged value still notifies
        db.searchMovie(QStringLiteral("x"));
        db.position(QStringLiteral("1:02:03.500000"));
        db.completed();
        QCOMPARE(spy.count(), 4);
        // The fraction of a second is cut off, not rounded: 1:02:03.5 stays 1:02:03.
        QCOMPARE(db.position(), QStringLiteral("1:02:03"));
        // Nothing has set these two texts yet, so they are the starting values. The clock text
        // changes only with setDateTime() below.
        QCOMPARE(db.contentUpdateDays(), QStringLiteral("1 DAY"));
        QCOMPARE(db.dateTime(), QStringLiteral("12:00 AM"));
        db.setDateTime();
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d (AM|PM)$")).match(db.dateTime()).hasMatch());
        // The hour is the 24-hour one, the marker follows it ("16:05 PM").
        const int hour = db.dateTime().left(2).toInt();
        QCOMPARE(db.dateTime().right(2), hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
    }

    void controlTimers()
    {
        DbHelper db;
        QVERIFY(db.playerControlTimerObject()->isActive()); // the 5-second placeholder
        QCOMPARE(db.playerControlTimerObject()->interval(), 5000);
        QSignalSpy spy(&db, &DbHelper::notified);
        // Calling this stops the running timer and notifies once.
        db.playerControlTimer();
        QVERIFY(!db.playerControlTimerObject()->isActive());
        QCOMPARE(spy.count(), 1);

        db.showPlayerControl(true);
        // Starts the same timer again with 8 seconds instead of 5. The controls stay visible until
        // it fires, and the 9-second limit below leaves one second to spare.
        db.hidePlayerControls();
        QCOMPARE(db.playerControlTimerObject()->interval(), 8000);
        QVERIFY(db.showPlayerControl());
        QTRY_VERIFY_WITH_TIMEOUT(!db.showPlayerControl(), 9000);
    }

    void dateTexts()
    {
        // Noon is far from midnight on both sides, so a small shift of the time zone would not
        // change the expected date.
        const QDateTime t(QDate(2025, 3, 5), QTime(12, 0));
        QCOMPARE(
            GlobalMethodsVarialbles::timeStamptoDate(t.toSecsSinceEpoch()), QStringLiteral("05-Mar-2025"));
        QCOMPARE(epgDateConvert(QDateTime(QDate(2024, 3, 1), QTime(20, 15))), QStringLiteral("20:15"));
    }

    // The user's time format reaches the programme times and the clock, and the guide lines already
    // shown are written again in it.
    void timeFormatApplied()
    {
        // The preference is saved on the shared instance and outlasts this test. The earlier tests
        // of clock and programme texts run before it and so see the default format.
        auto &g = GlobalMethodsVarialbles::instance();
        const QDateTime evening(QDate(2024, 3, 1), QTime(20, 15));
        const struct
        {
            const char *pattern;
            const char *programme;
            const char *clock;
        } cases[] = { { "hh", "08:15 PM", "04:05 PM" }, { "HH", "20:15", "16:05 PM" } };
        DbHelper db;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Epg news;
        news.channel = QStringLiteral("one");
        // The programme began a minute ago and ends in a minute, so it is the one on air while the
        // loop runs.
        news.start = QDateTime::fromMSecsSinceEpoch(now - 60000);
        news.stop = QDateTime::fromMSecsSinceEpoch(now + 60000);
        news.title = QStringLiteral("News");
        // The guide is filled directly, without the database, and setEpg() then picks the rows of
        // channel "one". It is called only once, before the loop, so any later change in the title
        // comes from saving the preference.
        db.epgRows = EpgGuide::fromList({ news });
        db.setEpg(QStringLiteral("one"));
        for (const auto &c : cases) {
            QVERIFY(g.savePreference(Pref::TimeFormat, QString::fromLatin1(c.pattern)));
            QCOMPARE(g.epgDateConvert(evening), QString::fromLatin1(c.programme));
            QCOMPARE(g.clockText(QTime(16, 5)), QString::fromLatin1(c.clock));
            // Worked out after the preference is saved, so the expected start is already in the
            // new format. The guide line begins with it, followed by a slash.
            const QString start = g.epgDateConvert(QDateTime::fromMSecsSinceEpoch(now - 60000));
            QVERIFY2(db.epgTitle1().startsWith(start + QLatin1Char('/')), qPrintable(db.epgTitle1()));
        }
    }
};

// No window is needed here, so a QCoreApplication is enough; wait() and the timers need its event
// loop support. The environment is isolated first so that the settings and secrets the tests write
// stay in the temporary home.
int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_database.moc"
