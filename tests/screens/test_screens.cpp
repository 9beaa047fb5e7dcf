// The screen steps without a window: start-up routing, the login checks and flows, opening and
// deleting stored accounts, and the dashboard's update rule, clock and account texts. Every login
// goes to a demo server; navigation and the loader are seen through the Navigator's requests.
#include "demo_server.h"
#include "net/http_client.h"
#include "platform/preferences.h"
#include "platform/url_opener.h"
#include "screens/common/navigator.h"
#include "screens/common/theme.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/login/login_screen.h"
#include "screens/splash/splash_screen.h"
#include "screens/userlist/user_list_screen.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "util/clock.h"
#include "util/last_update.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using StoredData::fileBytes;
using StoredData::storedAccount;
using StoredData::storedUsers;

// One object runs every test in one process, so the singletons GlobalMethodsVarialbles, Navigator,
// Preferences and Http keep their state from one test to the next. init() puts back the part most
// tests depend on; a test that changes anything else, such as the preferences file or a sort
// value, has to restore it itself. Screens are driven through their methods, and results are read
// from three places: signals caught by QSignalSpy, the fields of the shared instance, and the rows
// read back from the database.
class TestScreens : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The servers are created in initTestCase() and not in a constructor, so that a failed start
    // is reported as a test failure. They are declared after m_dir and are therefore destroyed
    // before the temporary folder is removed.
    std::unique_ptr<DemoServer> m_server;
    // Servers whose login answers status 500, or stalls past the time-out.
    std::unique_ptr<DemoServer> m_server500;
    std::unique_ptr<DemoServer> m_serverStall;
    // Valid only after initTestCase(), which creates m_server. The address is also the second half
    // of an account's key: recordid is the user name followed directly by this text.
    QString server() const { return m_server->baseUrl(); }
    // "up", "down" (nothing listens), "500" or "stall".
    QString serverFor(const QString &where) const
    {
        // The three special words are matched exactly; any other text, "up" included, gives the
        // healthy server.
        if (where == QLatin1String("down")) return DemoServer::deadAddress();
        if (where == QLatin1String("500")) return m_server500->baseUrl();
        if (where == QLatin1String("stall")) return m_serverStall->baseUrl();
        return server();
    }

    static void store(const QList<UserModel> &accounts) { StoredData::store(accounts); }
    // The messages the screens showed since the spy was made.
    static QStringList messages(const QSignalSpy &spy)
    {
        // Keeps the first argument of each emission, in the order they came. Comparing the whole
        // list with an expected one therefore also checks the number of messages, so an extra or
        // repeated message fails the test.
        QStringList out;
        for (const auto &args : spy)
            out << args.at(0).toString();
        return out;
    }
    // Tests often name their spy "pages" as well. The local variable hides this function, which is
    // why the calls are written TestScreens::pages(pages).
    static QStringList pages(const QSignalSpy &spy) { return messages(spy); }

private Q_SLOTS:
    // Qt Test calls this once before the first test. If a QVERIFY2 here fails, none of the tests
    // run, so they may use the three servers without checking them.
    void initTestCase()
    {
        qputenv("ZENTORA_NO_KEYCHAIN", "1");
        // This is the shared preferences file. init() does not select it again, so a test that
        // points Preferences elsewhere must set this path back before it ends.
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_server500 = std::make_unique<DemoServer>(
            QStringList { QStringLiteral("--fault"), QStringLiteral("login=500") });
        QVERIFY2(m_server500->start(), qPrintable(m_server500->errorString()));
        m_serverStall = std::make_unique<DemoServer>(
            QStringList { QStringLiteral("--fault"), QStringLiteral("login=stall") });
        QVERIFY2(m_serverStall->start(), qPrintable(m_serverStall->errorString()));
    }

    // Qt Test calls this before each test function and again before each row of its table. The
    // file name joins function and row tag with spaces turned into underscores, so the row "wrong
    // password" of startupCheck uses startupCheck-wrong_password.db. A test without a table has an
    // empty tag and gets a name ending in "-.db". Row tags must stay distinct within a table, or
    // two rows would share one database.
    void init()
    {
        // A fresh database for every test and every row of a table.
        DbHelper::setDatabasePath(m_dir.filePath(
            QStringLiteral("%1-%2.db")
                .arg(QString::fromLatin1(QTest::currentTestFunction()),
                    QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')))));
        // Some tests shorten the time-out and do not put it back. Resetting it here also covers a
        // test that stopped early, since a failing check returns from the function at once.
        Http::setTimeoutMs(Http::kDefaultTimeoutMs);
        // Drops the fixed time that the section tests leave behind.
        Clock::setNow({});
        // Clears the signed-in account, so that a check such as "serverUrl is still empty" speaks
        // about the current test alone. Sort values, the time format and dashboardDb are not reset
        // here.
        auto &g = GlobalMethodsVarialbles::instance();
        g.userInfo = UserInfo();
        g.serverInfo = ServerInfo();
        g.userModel = UserModel();
        g.serverUrl.clear();
        // Starts each test with the loader closed. The tests that expect exactly two
        // loaderShownChanged signals, one for showing and one for closing, count from this state.
        Navigator::instance().closeLoader();
    }

    // ---------------------------------------------------------------------------------------------
    // Shared rules

    void compactRule_data()
    {
        // The shorter side decides, and 600 still counts as compact: 1024x600 is compact while
        // 1024x601 is not. Portrait 600x1000 is compact because its width is the shorter side. A
        // window not measured yet has a shorter side of 0 and so falls on the compact side too.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1280x720") << 1280.0 << 720.0 << false;
        QTest::newRow("1024x600") << 1024.0 << 600.0 << true;
        QTest::newRow("shorter side 601") << 1024.0 << 601.0 << false;
        QTest::newRow("portrait 600 wide") << 600.0 << 1000.0 << true;
        QTest::newRow("not measured") << 0.0 << 0.0 << true;
    }
    void compactRule()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, compact);
        QCOMPARE(Theme::isCompact(width, height), compact);
    }

    void lastUpdateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("parsed"); // invalid: not a last-update text
        const QDate d(2025, 3, 5);
        // Digits beyond milliseconds are cut off: .123456 reads as 123 ms.
        QTest::newRow("six digits") << "2025-03-05 16:05:09.123456" << QDateTime(d, QTime(16, 5, 9, 123));
        QTest::newRow("three digits") << "2025-03-05 16:05:09.120" << QDateTime(d, QTime(16, 5, 9, 120));
        QTest::newRow("no fraction") << "2025-03-05 16:05:09" << QDateTime(d, QTime(16, 5, 9));
        // The fraction is read as a decimal part and not as a count of milliseconds, so .5 means
        // 500 ms.
        QTest::newRow("T separator") << "2025-03-05T16:05:09.5" << QDateTime(d, QTime(16, 5, 9, 500));
        // The rows from here on expect an invalid QDateTime, which is how parse() reports text it
        // does not accept. Two invalid values compare equal, so one QCOMPARE serves both kinds of
        // row.
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("day first") << "05-03-2025 16:05:09" << QDateTime();
        QTest::newRow("no such day") << "2025-02-30 10:00:00" << QDateTime();
        // Six fraction digits are accepted above, seven are refused instead of being cut.
        QTest::newRow("seven digits") << "2025-03-05 16:05:09.1234567" << QDateTime();
    }
    void lastUpdateText()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, parsed);
        QCOMPARE(LastUpdate::parse(text), parsed);
    }

    void lastUpdateWrittenFormReadsBack()
    {
        // Seven milliseconds test the zero padding. Written as .7 the text would read back as 700
        // ms; only .007 gives the same time again.
        const QDateTime t(QDate(2025, 12, 31), QTime(23, 59, 58, 7));
        const QString text = LastUpdate::format(t);
        QCOMPARE(text, QStringLiteral("2025-12-31 23:59:58.007"));
        QCOMPARE(LastUpdate::parse(text), t);
    }

    // The age counts in whole hours and must be greater than the interval. With interval 24, an
    // age of 24 h 59 min is 24 whole hours and not due, while 25 h is due. With interval 6 the
    // change comes between 6 h 59 min and 7 h in the same way.
    void updateIntervalRule_data()
    {
        QTest::addColumn<QString>("lastUpdate");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("due");
        // Must be the same moment as the one in updateIntervalRule(), because the texts made by
        // ago() are relative to it.
        const QDateTime now(QDate(2025, 6, 10), QTime(12, 0));
        const auto ago = [&](qint64 minutes) { return LastUpdate::format(now.addSecs(-minutes * 60)); };
        QTest::newRow("never downloaded") << ""
                                          << "24" << true;
        QTest::newRow("24 h 59 min") << ago(24 * 60 + 59) << "24" << false;
        QTest::newRow("25 h") << ago(25 * 60) << "24" << true;
        QTest::newRow("6 h 59 min, interval 6") << ago(6 * 60 + 59) << "6" << false;
        QTest::newRow("7 h, interval 6") << ago(7 * 60) << "6" << true;
        // A negative argument to ago() gives a time after now. A last update in the future is not
        // due however far ahead it lies, as the next row shows with a whole year.
        QTest::newRow("2 h in the future") << ago(-2 * 60) << "24" << false;
        QTest::newRow("a year in the future") << ago(-365 * 24 * 60) << "24" << false;
        // The digits 123 in the pattern are plain text after the milliseconds, so the result ends
        // in .000123. This checks that stored texts with six fraction digits are understood by the
        // rule as well.
        QTest::newRow("six-digit text, 30 h")
            << now.addSecs(-30 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz123")) << "24" << true;
        // Text that cannot be parsed is treated like an empty one: the catalogue counts as never
        // downloaded.
        QTest::newRow("unreadable text") << "yesterday"
                                         << "24" << true;
        // An interval that is not a number must not act as 0 hours; with 0, an age of 20 hours
        // would be due.
        QTest::newRow("unreadable interval, 20 h") << ago(20 * 60) << "daily" << false;
    }
    void updateIntervalRule()
    {
        QFETCH(QString, lastUpdate);
        QFETCH(QString, interval);
        QFETCH(bool, due);
        // The current time is passed in, so the result does not depend on when the test runs.
        QCOMPARE(LastUpdate::isDue(lastUpdate, interval, QDateTime(QDate(2025, 6, 10), QTime(12, 0))), due);
    }

    // ---------------------------------------------------------------------------------------------
    // Splash: preferences and routing

    void firstRunWritesPreferencesAndRoutesToLogin()
    {
        // A file of its own, so that no key exists before the start and the seven counted below
        // were all written by it.
        const QString file = m_dir.filePath(QStringLiteral("first-run.ini"));
        Preferences::setFileName(file);
        // init() has only set the path. This check makes sure that no database exists yet, which
        // is what makes the run a first one.
        QVERIFY(!QFile::exists(DbHelper::databasePath()));
        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);

        SplashScreen splash;
        // The page spy is connected before this call, the spy for routed only after it. The test
        // thus relies on start() returning before routed is emitted; a signal sent from inside
        // start() would be missed, and the wait would run out.
        splash.start();
        QSignalSpy routed(&splash, &SplashScreen::routed);
        QVERIFY(routed.wait(10000));

        QCOMPARE(routed.at(0).at(0).toInt(), int(SplashScreen::NoAccount));
        QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kLogin });
        // The store's own form: integers and texts as they are, under the seven keys.
        QSettings stored(file, QSettings::IniFormat);
        // The count is exact, so a new preference written at start-up needs a change here and in
        // startupKeepsExistingPreferences().
        QCOMPARE(stored.allKeys().size(), 7);
        for (const char *key : { "SORTLIVE", "SORTMOVIE", "SORTSERIES", "SORTCATCHUP" })
            QCOMPARE(stored.value(QLatin1String(key)).toString(), QStringLiteral("0"));
        QCOMPARE(stored.value(QStringLiteral("PARENTALPIN")), QVariant(QString()));
        QCOMPARE(stored.value(QStringLiteral("DATAUPDATE")).toString(), QStringLiteral("1 DAY"));
        QCOMPARE(stored.value(QStringLiteral("TIMEFORMAT")).toString(), QStringLiteral("HH"));
        // Back to the shared file, which later tests write to and read from.
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
    }

    // A store written by an earlier installation reads the same; only the missing keys are added.
    void startupKeepsExistingPreferences()
    {
        const QString file = m_dir.filePath(QStringLiteral("earlier.ini"));
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // Five of the seven keys are present. SORTMOVIE and SORTCATCHUP are left out on purpose
        // and must be the two that start-up adds, which gives the count of seven at the end.
        earlier.write(
            "[General]\nSORTLIVE=2\nSORTSERIES=3\nTIMEFORMAT=hh\nDATAUPDATE=6 HOURS\nPARENTALPIN=\n");
        // Closing flushes the text to disk. It must happen before startupApp(), which would
        // otherwise find an empty or partial file.
        earlier.close();
        Preferences::setFileName(file);
        SplashScreen::startupApp();
        auto &g = GlobalMethodsVarialbles::instance();
        // Values 2 and 3 differ from the default of 0, so these checks can tell a value that was
        // read from one that was filled in. movieSortValue has no key in the file and therefore
        // shows the default.
        QCOMPARE(g.liveSortValue, 2);
        QCOMPARE(g.movieSortValue, 0);
        QCOMPARE(g.seriesSortValue, 3);
        QCOMPARE(g.timeFormatPattern, QStringLiteral("hh"));
        QCOMPARE(g.parentalPin, QString());
        QCOMPARE(g.prefs, &Preferences::instance());
        // A separate QSettings object reads the file itself, so this checks what was saved and not
        // what Preferences holds in memory.
        QSettings stored(file, QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("DATAUPDATE")).toString(), QStringLiteral("6 HOURS"));
        QCOMPARE(stored.value(QStringLiteral("SORTMOVIE")).toString(), QStringLiteral("0"));
        QCOMPARE(stored.allKeys().size(), 7);
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        // The shared instance still holds the sort values and time format of the earlier file, and
        // init() does not reset them. Loading once more from the shared file replaces them for the
        // tests that follow.
        SplashScreen::startupApp();
    }

    // A preference that cannot be written still applies for this run, and the user is told.
    void unwritablePreferenceIsReported()
    {
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences::setFileName(blocker.fileName() + QStringLiteral("/preferences.ini"));
        auto &g = GlobalMethodsVarialbles::instance();
        QSignalSpy shown(&g, &GlobalMethodsVarialbles::snackBarRequested);
        // Has to come before the call that logs the warning. It also works as a check: Qt Test
        // fails the test if the expected message never appears.
        QTest::ignoreMessage(QtWarningMsg, "Could not save the setting: SORTMOVIE");
        // The two results differ on purpose: the return value tells that saving failed, while
        // movieSortValue has taken the new value all the same.
        QVERIFY(!g.savePreference(Pref::SortMovie, 3));
        QCOMPARE(g.movieSortValue, 3);
        QCOMPARE(messages(shown), QStringList { QStringLiteral("Could not save the setting") });
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        // Saving now works, so the message count must stay at 1. The call also sets movieSortValue
        // back to 0 for later tests.
        QVERIFY(g.savePreference(Pref::SortMovie, 0));
        QCOMPARE(shown.size(), 1);
    }

    // With no account marked there is nothing to check, so the start-up must not contact a server.
    // The server's log is compared before and after to prove that no request arrived.
    void storedAccountsNoneMarkedGoToUserListWithoutRequest()
    {
        store({ storedAccount(QStringLiteral("demo"), server(), 0) });
        const QString before = m_server->log();
        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        SplashScreen splash;
        // route() is awaited directly, which gives its result code without going through start()
        // and the routed signal.
        QCOMPARE(wait(splash.route()), int(SplashScreen::NoUsableAccount));
        QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kUserList });
        QCOMPARE(m_server->log(), before);
    }

    void markedAccountWithoutServerRowGoesToUserListSilently()
    {
        UserModel m = storedAccount(QStringLiteral("demo"), server(), 1);
        // The user row keeps its mark but is stored without its server row. There is then no
        // address to check against, and the user list opens without a message.
        m.serverInfo.reset();
        store({ m });
        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        QSignalSpy shown(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        SplashScreen splash;
        QCOMPARE(wait(splash.route()), int(SplashScreen::NoUsableAccount));
        QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kUserList });
        QVERIFY(shown.isEmpty());
    }

    // The start-up check of the marked account: where it leads and what it says. The stored rows stay
    // as they were whatever the answer.
    void startupCheck_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message"); // "" = passes to the dashboard
        QTest::newRow("valid") << "demo"
                               << "demo"
                               << "up"
                               << "";
        QTest::newRow("wrong password") << "demo"
                                        << "changed"
                                        << "up"
                                        << "Invalid Username or Password";
        QTest::newRow("expired") << "expired"
                                 << "expired"
                                 << "up"
                                 << "Your account has been expired";
        QTest::newRow("disabled") << "disabled"
                                  << "disabled"
                                  << "up"
                                  << "Your account has been suspended";
        // "Suspended" is not the start-up check's word: the server's own message is shown.
        QTest::newRow("suspended") << "suspended"
                                   << "suspended"
                                   << "up"
                                   << "Your account is suspended";
        QTest::newRow("auth zero") << "authzero"
                                   << "authzero"
                                   << "up"
                                   << "Invalid Username or Password";
        // From here on the account itself is good and only the server differs. A server error, a
        // refused connection and a time-out all lead to the same message.
        QTest::newRow("status 500") << "demo"
                                    << "demo"
                                    << "500"
                                    << "LOGIN FAILED!!!";
        QTest::newRow("server down") << "demo"
                                     << "demo"
                                     << "down"
                                     << "LOGIN FAILED!!!";
        QTest::newRow("time-out") << "demo"
                                  << "demo"
                                  << "stall"
                                  << "LOGIN FAILED!!!";
    }
    void startupCheck()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, where);
        QFETCH(QString, message);
        // Keeps the stalled server's row short: the request gives up after 1.5 seconds. It must be
        // set before route() sends the request.
        Http::setTimeoutMs(1500);
        const QString address = serverFor(where);
        UserModel account = storedAccount(user, address, 1);
        // Changes only the stored password. In the row "wrong password" this gives an account
        // whose password no longer matches the server's.
        account.userInfo->password = password;
        // The second account is valid but not marked. A refused start-up check must neither switch
        // to it nor mark it.
        store({ account, storedAccount(QStringLiteral("unlimited"), server(), 0) });
        // Read back from the database, so that both sides of the later comparison have gone
        // through the same storing and reading.
        const QList<UserInfo> before = storedUsers();

        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        QSignalSpy shown(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        SplashScreen splash;
        const int code = wait(splash.route());

        if (message.isEmpty()) {
            QCOMPARE(code, int(SplashScreen::Valid));
            QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kDashboard });
            QVERIFY(shown.isEmpty());
            QCOMPARE(
                GlobalMethodsVarialbles::instance().serverInfo.serverurl, std::optional<QString>(address));
        } else {
            QCOMPARE(code, int(SplashScreen::NoUsableAccount));
            QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kUserList });
            QCOMPARE(messages(shown), QStringList { message });
        }
        const QList<UserInfo> after = storedUsers();
        // Must come before the loop, which uses the same index for both lists. A failing QCOMPARE
        // returns here and so prevents an access past the end.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            QCOMPARE(after[i].recordid, before[i].recordid);
            QCOMPARE(after[i].isLogedin, before[i].isLogedin);
            // Even when the server answers that the account has expired or is suspended, that
            // status is not written to the stored row.
            QCOMPARE(after[i].status, before[i].status);
            QCOMPARE(after[i].password, before[i].password);
        }
    }

    void firstOfTwoMarkedAccountsIsChecked()
    {
        // The order matters: the refused account comes first. Although the second marked account
        // would pass, it is not tried, and the refused one remains in the shared userInfo.
        store({ storedAccount(QStringLiteral("expired"), server(), 1),
            storedAccount(QStringLiteral("demo"), server(), 1) });
        QSignalSpy shown(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        SplashScreen splash;
        QCOMPARE(wait(splash.route()), int(SplashScreen::NoUsableAccount));
        QCOMPARE(messages(shown), QStringList { QStringLiteral("Your account has been expired") });
        QCOMPARE(GlobalMethodsVarialbles::instance().userInfo.username,
            std::optional<QString>(QStringLiteral("expired")));
    }

    void firstDefaultGuideSourceBecomesTheDefault()
    {
        store({ storedAccount(QStringLiteral("demo"), server(), 1) });
        DbHelper db;
        // The three sources separate the possible rules. "other" comes first but is not a default.
        // "someone" is the first default, and "demo" is a later default that belongs to the marked
        // account. Since "someone" is expected, the first default in stored order wins, whichever
        // account it belongs to.
        for (const auto &[user, isDefault] :
            { std::pair { "other", 0 }, std::pair { "someone", 1 }, std::pair { "demo", 1 } }) {
            EpgSource s;
            // Built like an account's recordid, from user name and server address.
            s.userid = QString::fromLatin1(user) + server();
            s.isDefault = isDefault;
            s.sourceName = QString::fromLatin1(user);
            s.sourceUrl = QStringLiteral("http://guide.example/%1.xml").arg(QLatin1String(user));
            wait(db.insertEpgSource(s));
        }
        SplashScreen splash;
        QCOMPARE(wait(splash.getUsers()), int(SplashScreen::GoOn));
        const auto &g = GlobalMethodsVarialbles::instance();
        QCOMPARE(g.defaultEpgSource.sourceName, QStringLiteral("someone"));
        QCOMPARE(g.epgSourceUrl, QStringLiteral("http://guide.example/someone.xml"));
    }

    // ---------------------------------------------------------------------------------------------
    // Login

    void loginFieldChecks_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message"); // "" = the checks pass
        // The fields are checked in the order user, password, address, and only the first problem
        // is reported. With everything empty, the user name is the one named.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "Please enter username";
        QTest::newRow("user blank") << "   "
                                    << "p"
                                    << "http://h"
                                    << "Please enter username";
        QTest::newRow("password blank") << "u"
                                        << " "
                                        << "http://h"
                                        << "Please enter password";
        QTest::newRow("address empty") << "u"
                                       << "p"
                                       << ""
                                       << "Please enter URL";
        // Spaces alone count as no address at all, so the message differs from the one for an
        // address without a scheme.
        QTest::newRow("address blank") << "u"
                                       << "p"
                                       << "   "
                                       << "Please enter URL";
        QTest::newRow("no scheme") << "u"
                                   << "p"
                                   << "h.example:8080"
                                   << "Please enter valid URL";
        QTest::newRow("leading spaces") << "u"
                                        << "p"
                                        << "  http://h"
                                        << "Please enter valid URL";
        QTest::newRow("https") << "u"
                               << "p"
                               << "https://h"
                               << "";
        QTest::newRow("spaces around user") << " u "
                                            << "p"
                                            << "http://h "
                                            << "";
    }
    void loginFieldChecks()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, address);
        QFETCH(QString, message);
        QCOMPARE(LoginScreen::checkFields(user, password, address), message);
    }

    void failedFieldCheckShowsMessageOnly()
    {
        QSignalSpy shown(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        QSignalSpy loader(&Navigator::instance(), &Navigator::loaderShownChanged);
        LoginScreen login;
        // The leading space makes the address invalid although the server behind it is running.
        // That serverUrl stays empty shows that the checks come before any shared state is
        // changed.
        QVERIFY(!login.login(QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral(" ") + server()));
        QCOMPARE(messages(shown), QStringList { QStringLiteral("Please enter valid URL") });
        QVERIFY(loader.isEmpty());
        QVERIFY(GlobalMethodsVarialbles::instance().serverUrl.isEmpty());
    }

    // Every refusal of a new login: the message, the loader closed again, nothing stored, no page change.
    void newLoginRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "demo"
                                        << "wrong"
                                        << "up"
                                        << "Invalid Username or Password";
        QTest::newRow("unknown user") << "nobody"
                                      << "x"
                                      << "up"
                                      << "Invalid Username or Password";
        QTest::newRow("expired") << "expired"
                                 << "expired"
                                 << "up"
                                 << "Your account has been expired";
        // The words depend on the path: here "Suspended" has a message of its own and "Disabled"
        // does not, the reverse of the table for startupCheck().
        QTest::newRow("suspended") << "suspended"
                                   << "suspended"
                                   << "up"
                                   << "Your account has been suspended";
        // Only the start-up check knows "Disabled"; here the server's own words are shown.
        QTest::newRow("disabled") << "disabled"
                                  << "disabled"
                                  << "up"
                                  << "Your account has been disabled";
        QTest::newRow("auth zero") << "authzero"
                                   << "authzero"
                                   << "up"
                                   << "Invalid Username or Password";
        // The error page is no JSON: the new login reports it as failed rather than as a network error.
        QTest::newRow("status 500") << "demo"
                                    << "demo"
                                    << "500"
                                    << "Login failed...";
        QTest::newRow("server down") << "demo"
                                     << "demo"
                                     << "down"
                                     << "Login failed...";
        QTest::newRow("time-out") << "demo"
                                  << "demo"
                                  << "stall"
                                  << "Login failed...";
    }
    void newLoginRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, where);
        QFETCH(QString, message);
        Http::setTimeoutMs(1500);
        // A marked account is already stored. A refused login must neither add a row nor take the
        // mark away from this one.
        store({ storedAccount(QStringLiteral("unlimited"), server(), 1) });

        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        QSignalSpy shown(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        QSignalSpy loader(&Navigator::instance(), &Navigator::loaderShownChanged);
        LoginScreen login;
        QSignalSpy finished(&login, &LoginScreen::loginFinished);
        // True means only that the field checks passed and the request is on its way; the outcome
        // comes later through loginFinished. The spy for it is therefore connected first. The
        // second call below names the healthy server, where the demo rows that fail only through
        // their server would succeed if it were let through.
        QVERIFY(login.login(user, password, serverFor(where)));
        QVERIFY(login.busy());
        QVERIFY(Navigator::instance().loaderShown());
        // A second press while the request runs does nothing.
        QVERIFY(!login.login(user, password, server()));
        // The 10 seconds leave room for the 1.5 second time-out of the stalled server.
        QVERIFY(finished.wait(10000));

        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(messages(shown), QStringList { message });
        QVERIFY(!Navigator::instance().loaderShown());
        // Shown once and closed once. The ignored second press must not have added a change.
        QCOMPARE(loader.size(), 2);
        QVERIFY(pages.isEmpty());
        QVERIFY(!login.busy());
        const QList<UserInfo> users = storedUsers();
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.at(0).isLogedin, 1);
    }

    void successfulLoginStoresTheAccountAndOpensTheDashboard()
    {
        store({ storedAccount(QStringLiteral("unlimited"), server(), 1) });
        // Sets a value other than the default, so that the check for "1 DAY" further down shows
        // that a successful login resets this preference.
        QVERIFY(Preferences::instance().set(Pref::DataUpdate, QStringLiteral("6 HOURS")));
        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        LoginScreen login;
        QSignalSpy finished(&login, &LoginScreen::loginFinished);
        // Spaces around all three values must be removed before the request and before storing.
        // The key expected below, the bare user name followed by the bare address, would not match
        // otherwise.
        QVERIFY(
            login.login(QStringLiteral(" demo "), QStringLiteral("demo "), server() + QStringLiteral("  ")));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kDashboard });
        QVERIFY(!Navigator::instance().loaderShown());

        const QString key = QStringLiteral("demo") + server();
        const auto &g = GlobalMethodsVarialbles::instance();
        QCOMPARE(g.serverUrl, server());
        QCOMPARE(g.userInfo.recordid, std::optional<QString>(key));
        const QList<UserInfo> users = storedUsers();
        QCOMPARE(users.size(), 2);
        QCOMPARE(users.at(0).isLogedin, 0); // the other account's mark is cleared
        // The new account comes after the one stored first, so it is found at index 1.
        QCOMPARE(users.at(1).recordid, std::optional<QString>(key));
        QCOMPARE(users.at(1).isLogedin, 1);
        QCOMPARE(Preferences::instance().value(Pref::DataUpdate), QStringLiteral("1 DAY"));

        // At rest the password column and the guide address are protected; no query carries it in clear.
        const QByteArray bytes = fileBytes(DbHelper::databasePath());
        // Searches the raw bytes of the database file, so an address stored with its query in
        // clear text would be found in whichever table it lies.
        QVERIFY(!bytes.contains("password=demo"));
        DbHelper db;
        // Reads the column with plain SQL instead of through storedUsers(), to see the value as it
        // is stored. The lambda is a temporary that lives until the whole statement ends. wait()
        // is part of that statement, so the captures stay valid for as long as the coroutine runs.
        const QVariant column = wait([&]() -> QCoro::Task<QVariant> {
            co_return co_await db.db().run([key](SqliteDb &s) {
                return s.scalar(QStringLiteral("SELECT password FROM USERS_INFO WHERE recordid=?"), { key });
            });
        }());
        // Without this check, a missing row or an empty column would pass the comparison below.
        QVERIFY(!column.toString().isEmpty());
        QVERIFY(column.toString() != QLatin1String("demo"));

        // The next login screen offers the user list.
        LoginScreen next;
        // A second screen is used because hasUsers() is known only after loadUsers() has run and
        // usersLoaded was sent. The spy must exist before the call.
        QSignalSpy loaded(&next, &LoginScreen::usersLoaded);
        next.loadUsers();
        QVERIFY(loaded.wait(5000));
        QVERIFY(next.hasUsers());
    }

    void firstLoginScreenHasNoUserList()
    {
        // init() has just chosen a database path for this test alone, so there are no accounts to
        // find.
        LoginScreen login;
        QSignalSpy loaded(&login, &LoginScreen::usersLoaded);
        login.loadUsers();
        QVERIFY(loaded.wait(5000));
        QVERIFY(!login.hasUsers());
    }

    // ---------------------------------------------------------------------------------------------
    // User list

    void userListShowsAccountsWithTheirMark()
    {
        store({ storedAccount(QStringLiteral("demo"), server(), 0),
            storedAccount(QStringLiteral("unlimited"), server(), 1) });
        UserListScreen list;
        wait(list.load());
        QCOMPARE(list.count(), 2);
        QAbstractItemModel *m = list.users();
        // Rows follow the order in which the accounts were stored, so row 0 is demo.
        QCOMPARE(m->data(m->index(0, 0), UserListModel::UserNameRole).toString(), QStringLiteral("demo"));
        QCOMPARE(m->data(m->index(0, 0), UserListModel::LoggedInRole).toBool(), false);
        QCOMPARE(m->data(m->index(1, 0), UserListModel::LoggedInRole).toBool(), true);
        // The view is never offered the password.
        const QHash<int, QByteArray> roles = m->roleNames();
        // Checks the role names and not the data: a role whose name contains "pass" would already
        // make the password reachable from the view.
        for (const QByteArray &name : roles)
            QVERIFY(!name.contains("pass"));
    }

    void openingAStoredAccountMakesItActive()
    {
        store({ storedAccount(QStringLiteral("demo"), server(), 1),
            storedAccount(QStringLiteral("unlimited"), server(), 0) });
        {
            DbHelper db;
            // Writes a time for the second account only. Finding it in the shared userInfo after
            // open() shows that the stored times are loaded along with the account. The inner
            // block ends this DbHelper before the screen is created.
            wait(db.writeLastUpdate(QStringLiteral("movieLastUpdate"),
                QStringLiteral("2025-01-01 10:00:00.000"), QStringLiteral("unlimited") + server()));
        }
        UserListScreen list;
        wait(list.load());
        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        // The argument is the row in the list, so load() must have finished before. Row 1 is the
        // account that is not marked yet.
        QVERIFY(wait(list.open(1)));
        QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kDashboard });
        QVERIFY(!Navigator::instance().loaderShown());

        const auto &g = GlobalMethodsVarialbles::instance();
        QCOMPARE(g.userInfo.username, std::optional<QString>(QStringLiteral("unlimited")));
        QCOMPARE(g.userInfo.movieLastUpdate, QStringLiteral("2025-01-01 10:00:00.000"));
        QCOMPARE(g.serverUrl, server());
        // open() can return before the marks are in the database, so the rows are read again until
        // the new mark appears or 5 seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(storedUsers().at(1).isLogedin == 1, 5000);
        QCOMPARE(storedUsers().at(0).isLogedin, 0);
    }

    void openingRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("how"); // 0 plain, 1 server down, 2 no server row
        QTest::addColumn<QString>("message");
        QTest::newRow("expired") << "expired" << 0 << "Your account has been expired";
        QTest::newRow("suspended") << "suspended" << 0 << "Your account has been suspended";
        QTest::newRow("server down") << "demo" << 1 << "Login failed...";
        QTest::newRow("server row missing") << "demo" << 2 << "Please delete this user and login again!!!";
    }
    void openingRefused()
    {
        QFETCH(QString, user);
        QFETCH(int, how);
        QFETCH(QString, message);
        // Only the value 1 replaces the address. For 2 the address stays good and the server row
        // is dropped in the next line, so the refusal comes from the missing row alone.
        UserModel account = storedAccount(user, how == 1 ? DemoServer::deadAddress() : server(), 0);
        if (how == 2) account.serverInfo.reset();
        // The account under test is stored second and is therefore row 1 for open(). The first one
        // holds the mark and must still hold it after the refusal.
        store({ storedAccount(QStringLiteral("unlimited"), server(), 1), account });

        UserListScreen list;
        wait(list.load());
        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        QSignalSpy shown(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        QVERIFY(!wait(list.open(1)));
        QCOMPARE(messages(shown), QStringList { message });
        QVERIFY(pages.isEmpty());
        QVERIFY(!Navigator::instance().loaderShown());
        const QList<UserInfo> users = storedUsers();
        QCOMPARE(users.at(0).isLogedin, 1);
        QCOMPARE(users.at(1).isLogedin, 0);
    }

    void deletingAccountsEndsOnTheLoginScreen()
    {
        store({ storedAccount(QStringLiteral("demo"), server(), 1),
            storedAccount(QStringLiteral("unlimited"), server(), 0) });
        UserListScreen list;
        wait(list.load());
        QSignalSpy pages(&Navigator::instance(), &Navigator::replaceAllRequested);
        QSignalSpy deleted(&list, &UserListScreen::deleted);

        list.deleteUser(0);
        // The row leaves the list at once, before the database has finished. The deleted signal
        // and the stored rows follow later, which is why those checks poll.
        QCOMPARE(list.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(deleted.size(), 1, 5000);
        QCOMPARE(deleted.at(0).at(0).toInt(), 1);
        QVERIFY(pages.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(storedUsers().size(), 1, 5000);
        QCOMPARE(storedUsers().at(0).username, std::optional<QString>(QStringLiteral("unlimited")));

        // Row 0 again: after the first deletion the remaining account has moved up.
        list.deleteUser(0);
        QCOMPARE(list.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(deleted.size(), 2, 5000);
        // Only the deletion that empties the list leads to another page. By the time its deleted
        // signal arrives, the page must already have been requested.
        QCOMPARE(TestScreens::pages(pages), QStringList { Navigator::kLogin });
        // The login screen that follows must not offer the list of accounts just emptied.
        QVERIFY(storedUsers().isEmpty());
    }

    // ---------------------------------------------------------------------------------------------
    // Dashboard

    void accountTexts_data()
    {
        QTest::addColumn<QString>("expDate");
        QTest::addColumn<QString>("trial");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("trialText");
        // Noon in local time, so that the date turned back into text falls on the same day. The
        // server's form, seconds since 1970 as text, is made from it with QString::number.
        const qint64 t = QDateTime(QDate(2025, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
        QTest::newRow("dated, not trial") << QString::number(t) << "0"
                                          << "05-Mar-2025"
                                          << "NO";
        // A null QString() stands for a value that is absent. No expiry date means the account
        // does not run out.
        QTest::newRow("no expiry, trial") << QString() << "1"
                                          << "Unlimited"
                                          << "YES";
        // Only a given "0" shows NO in this table; an absent value is shown as a trial, like "1".
        QTest::newRow("trial absent") << QString::number(t) << QString() << "05-Mar-2025"
                                      << "YES";
    }
    void accountTexts()
    {
        QFETCH(QString, expDate);
        QFETCH(QString, trial);
        QFETCH(QString, expiry);
        QFETCH(QString, trialText);
        auto &g = GlobalMethodsVarialbles::instance();
        // isNull() is used and not isEmpty(), so that an absent value and an empty text remain two
        // different cases in the table.
        g.userInfo.expDate = expDate.isNull() ? std::nullopt : std::optional<QString>(expDate);
        g.userInfo.isTrial = trial.isNull() ? std::nullopt : std::optional<QString>(trial);
        // The shared expiryDateText is checked right after this line, so the constructor has to
        // fill it. The account must therefore be in userInfo before the dashboard is created.
        DashboardScreen dashboard;
        QCOMPARE(g.expiryDateText, expiry);
        QCOMPARE(dashboard.expiryText(), QStringLiteral("Expire : ") + expiry);
        QCOMPARE(g.isTrialText(), trialText);
    }

    void eachDashboardGetsItsOwnDatabaseInstance()
    {
        auto &g = GlobalMethodsVarialbles::instance();
        // A QPointer does not own the object and becomes null when it is deleted. That lets the
        // test see both that the instance survives its dashboard and that it goes away later.
        QPointer<DbHelper> first;
        {
            DashboardScreen a;
            first = g.dashboardDb;
            QVERIFY(first);
        }
        QVERIFY(first); // stays after the dashboard is left, for the settings screen
        DashboardScreen b;
        QVERIFY(g.dashboardDb && g.dashboardDb != first);
        // The old instance is released when the next dashboard takes over, but its deletion may
        // need the event loop, so this polls instead of checking once.
        QTRY_VERIFY(!first);
    }

    void clockRenewsTheSharedTime()
    {
        // Declared before the dashboard and so destroyed after it: the clock's target outlives the
        // dashboard that writes to it.
        DbHelper shared;
        QCOMPARE(shared.dateTime(), QStringLiteral("12:00 AM"));
        QSignalSpy notified(&shared, &DbHelper::notified);
        DashboardScreen dashboard;
        dashboard.setClockTarget(&shared);
        // Setting the target renews the time at once, without waiting for the first tick.
        QCOMPARE(notified.size(), 1);
        QVERIFY(shared.dateTime() != QStringLiteral("12:00 AM"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d (AM|PM)$"))
                    .match(shared.dateTime())
                    .hasMatch());
        // One notification has already come, so two more must follow within 3.5 seconds, which
        // allows at most about 1.75 seconds between ticks. The comparison is >= because a slow run
        // may see more of them.
        QTRY_VERIFY_WITH_TIMEOUT(notified.size() >= 3, 3500);
    }

    void makerPageOpensTheOneAddress()
    {
        QList<QUrl> opened;
        // The replacement records the address instead of opening a browser, and returns true as an
        // opener that succeeded would.
        UrlOpener::setOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });
        DashboardScreen dashboard;
        dashboard.openMakerPage();
        // Must come before the checks. A failing QCOMPARE returns at once, and the opener would
        // then stay in place with a reference to a local list that no longer exists.
        UrlOpener::setOpener({});
        QCOMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("https://zentora.app")) });
        QCOMPARE(dashboard.makerAddress(), QStringLiteral("https://zentora.app"));
    }

    // A tap opens the section without a download while its catalogue is fresh; catch-up goes by the
    // live-TV values, movies and series by their own.
    void freshSectionOpensWithoutDownload_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("opensAtOnce");
        // The three times are set in the test: live 24 h 59 min old, movies 25 h old, series never
        // downloaded. By the rule checked in updateIntervalRule() with interval 24, only live is
        // still fresh, and catch-up shares its time.
        QTest::newRow("live, 24 h 59 min") << "live" << true;
        QTest::newRow("catch-up uses live") << "catchup" << true;
        QTest::newRow("movies, 25 h") << "movies" << false;
        QTest::newRow("series, never") << "series" << false;
    }
    void freshSectionOpensWithoutDownload()
    {
        QFETCH(QString, section);
        QFETCH(bool, opensAtOnce);
        const QDateTime now(QDate(2025, 6, 10), QTime(12, 0));
        Clock::setNow(now);
        auto &g = GlobalMethodsVarialbles::instance();
        // No server behind the account: a download fails at once.
        const UserModel account = storedAccount(QStringLiteral("demo"), DemoServer::deadAddress(), 1);
        store({ account });
        // The dashboard works with the account in the shared instance, so storing it is not
        // enough. The three fields are filled here as a login would leave them.
        g.userInfo = *account.userInfo;
        g.serverInfo = *account.serverInfo;
        g.serverUrl = *account.serverInfo->serverurl;
        // 24 * 3600 + 59 * 60 is 89940 seconds, one minute short of the 25 hours at which a
        // download becomes due.
        g.userInfo.liveLastUpdates = LastUpdate::format(now.addSecs(-(24 * 3600 + 59 * 60)));
        g.userInfo.movieLastUpdate = LastUpdate::format(now.addSecs(-25 * 3600));
        g.userInfo.seriesLastUpdated.clear();

        DashboardScreen dashboard;
        QSignalSpy opened(&dashboard, &DashboardScreen::openSection);
        QSignalSpy finished(&dashboard, &DashboardScreen::downloadFinished);
        QSignalSpy loader(&Navigator::instance(), &Navigator::loaderShownChanged);
        dashboard.sectionTap(section);
        if (opensAtOnce) {
            // Checked without waiting: a fresh section opens from within sectionTap(), without the
            // loader and without a downloadFinished signal.
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.at(0).at(0).toString(), section);
            QVERIFY(loader.isEmpty());
            QVERIFY(finished.isEmpty());
        } else {
            // downloadFinished is also sent when the download fails, as it does here with nothing
            // listening. The section then stays closed.
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 40000);
            QCOMPARE(loader.size(), 2); // shown, then closed
            QVERIFY(opened.isEmpty());
        }
    }

    void failedDownloadKeepsTheDashboard()
    {
        Http::setTimeoutMs(3000);
        // A server of its own, because faults are given when the server is created and apply to
        // all its requests. It is declared before the dashboard, so it is still running while the
        // dashboard exists.
        DemoServer faulty({ QStringLiteral("--fault"), QStringLiteral("get_live_streams=500"),
            QStringLiteral("--fault"), QStringLiteral("get_vod_streams=500") });
        QVERIFY2(faulty.start(), qPrintable(faulty.errorString()));
        const UserModel account = storedAccount(QStringLiteral("demo"), faulty.baseUrl(), 1);
        store({ account });
        auto &g = GlobalMethodsVarialbles::instance();
        g.userInfo = *account.userInfo;
        g.serverInfo = *account.serverInfo;
        g.serverUrl = faulty.baseUrl();

        DashboardScreen dashboard;
        QSignalSpy opened(&dashboard, &DashboardScreen::openSection);
        QSignalSpy finished(&dashboard, &DashboardScreen::downloadFinished);
        QSignalSpy shown(&g, &GlobalMethodsVarialbles::snackBarRequested);
        QSignalSpy loader(&Navigator::instance(), &Navigator::loaderShownChanged);
        dashboard.sectionTap(QStringLiteral("live"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // The second argument of downloadFinished tells whether the download succeeded.
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        QCOMPARE(loader.size(), 2);
        QCOMPARE(messages(shown), QStringList { QStringLiteral("Internal server error!!!") });
        QVERIFY(opened.isEmpty());
        QVERIFY(!Navigator::instance().loaderShown());
        // The time must stay empty both in memory and in the database. An empty time counts as
        // due, so the next tap tries the download again instead of opening a catalogue that is not
        // there.
        QVERIFY(g.userInfo.liveLastUpdates.isEmpty());
        QVERIFY(storedUsers().at(0).liveLastUpdates.isEmpty());
    }

    void downloadRecordsTheTimeAndOpensTheSection()
    {
        const UserModel account = storedAccount(QStringLiteral("demo"), server(), 1);
        store({ account });
        auto &g = GlobalMethodsVarialbles::instance();
        g.userInfo = *account.userInfo;
        g.serverInfo = *account.serverInfo;
        g.serverUrl = server();
        // Today's date with a fixed time of day. The milliseconds are part of the check, since the
        // recorded text must end in 10:30:15.250.
        const QDateTime now(QDate::currentDate(), QTime(10, 30, 15, 250));
        Clock::setNow(now);

        DashboardScreen dashboard;
        QSignalSpy opened(&dashboard, &DashboardScreen::openSection);
        dashboard.sectionTap(QStringLiteral("catchup"));
        // A complete download from the demo server runs here, hence the long limit. The spy also
        // keeps the section's name, which must be the one tapped although the live catalogue was
        // fetched.
        QVERIFY(opened.wait(60000));
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("catchup"));
        QVERIFY(!Navigator::instance().loaderShown());
        // A live download started from catch-up renews the live-TV time.
        QCOMPARE(g.userInfo.liveLastUpdates,
            QStringLiteral("%1 10:30:15.250").arg(now.date().toString(Qt::ISODate)));
        // The shared value is set by the time the section opens, while the stored one may follow
        // later, so the database is polled.
        QTRY_COMPARE_WITH_TIMEOUT(storedUsers().at(0).liveLastUpdates, g.userInfo.liveLastUpdates, 5000);
        QVERIFY(g.userInfo.movieLastUpdate.isEmpty());
        // The catalogue is stored for the account.
        const int channels = wait([&]() -> QCoro::Task<int> {
            // The key is copied into the inner lambda, so the query does not depend on the account
            // object while it runs. dashboardDb is the instance that the dashboard above created
            // for itself.
            co_return co_await g.dashboardDb->db().run([key = *account.userInfo->recordid](SqliteDb &s) {
                return s.scalar(QStringLiteral("SELECT COUNT(*) FROM LIVE_CHANNEL WHERE userid=?"), { key })
                    .toInt();
            });
        }());
        QVERIFY(channels > 0);
    }
};

// The return value of qExec() becomes the exit code: 0 when all tests passed, otherwise the number
// of failures.
int main(int argc, char **argv)
{
    // Must be the first call, before the application object and any singleton can look up a
    // settings or data path.
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    // Created after the application and so destroyed before it: the demo servers held by the test
    // are taken down while the application object still exists.
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_screens.moc"
