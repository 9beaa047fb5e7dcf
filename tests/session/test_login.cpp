// Checking an account with its server: the decision table of the three flows, the faults a real
// server shows, the success steps of a new login and of opening a stored account, and that the
// password never reaches the debug output or the database file in clear.
#include "demo_server.h"
#include "net/http_client.h"
#include "net/player_api.h"
#include "platform/preferences.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "util/redact.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using AccountLogin::Flow;
using StoredData::fileBytes;
// The test table stores its cells by meta type, so this makes HttpResponse known to Qt for the
// answer column of decisionTable_data. The macro has to stand outside every namespace and before
// the first use of the type as a column.
Q_DECLARE_METATYPE(HttpResponse)

namespace {

// Message texts gathered by capture(). It is a global because a Qt message handler is a plain
// function pointer and cannot carry an object. passwordNeverLoggedOrStoredInClear clears it before
// use.
QStringList g_log;
// The handler that was active before capture() was installed. It stays null until
// qInstallMessageHandler has returned, which is why capture() checks it before passing a message
// on.
QtMessageHandler g_next = nullptr;
void capture(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_log << msg;
    if (g_next) g_next(type, ctx, msg);
}

// Builds an answer by hand, so that judge() can be tested without a network. Status 0 with an
// error text stands for a request that got no HTTP answer at all.
HttpResponse reply(int status, const QByteArray &body, const QString &error = {})
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.error = error;
    return r;
}

// Wraps raw JSON members into a complete login answer with a fixed server_info part. The fields
// are pasted in unescaped, so the caller passes valid, comma-separated members: "auth":1 becomes
// {"user_info":{"auth":1},"server_info":{...}}.
QByteArray userInfo(const QByteArray &fields)
{
    return "{\"user_info\":{" + fields
        + "},\"server_info\":{\"url\":\"x\",\"port\":\"80\",\"timestamp_now\":1}}";
}

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase once, then init
// before each test function and again before each data row. The demo server is shared by the whole
// run, while the database path and the HTTP timeout are process-wide settings that init sets anew.
// GlobalMethodsVarialbles is not reset there, so a test that reads it has to log in or open an
// account first.
class TestLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started without fault arguments and used by all tests through server(). Rows that need a
    // misbehaving server start their own in againstTheServer.
    std::unique_ptr<DemoServer> m_server;

    QString server() const { return m_server->baseUrl(); }

private Q_SLOTS:
    // When a check fails here, Qt Test skips all the test functions, so server() is not called
    // without a running server.
    void initTestCase()
    {
        m_server = std::make_unique<DemoServer>();
        QVERIFY(m_server->start());
    }

    // Gives each test function and each data row an empty database. It has to set the path before
    // the test body builds its DbHelper.
    void init()
    {
        // The name comes from the function, not from the row, for example
        // newLoginStoresTheAccount.db. Rows of one function therefore share a path, and the
        // removal below is what separates them. Removing a file that does not exist does no harm.
        const QString path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
        QFile::remove(path);
        DbHelper::setDatabasePath(path);
        // Takes back the short timeout that a fault row of againstTheServer may have left behind.
        Http::setTimeoutMs(Http::kDefaultTimeoutMs);
    }

    void decisionTable_data()
    {
        // The flow travels as a plain int, and decisionTable casts it back to Flow.
        QTest::addColumn<int>("flow");
        QTest::addColumn<HttpResponse>("answer");
        QTest::addColumn<QString>("message"); // "" = success

        const int n = int(Flow::NewLogin), s = int(Flow::StartupCheck), o = int(Flow::OpenStored);
        const auto active = reply(200, userInfo("\"auth\":1,\"status\":\"Active\""));
        const auto noConnection = reply(0, {}, QStringLiteral("Connection refused"));
        const auto html = reply(200, "<html>oops</html>");
        // The text "auth":0 stands here without a space and without a status field. Compare
        // authZeroSpaced below.
        const auto authZero = reply(200, R"({"user_info":{"auth":0}})");
        // The same body with status 500. Its row expects the credentials message rather than a
        // network or general one, so the zero auth must be recognised before the status code is
        // looked at.
        const auto authZeroIn500 = reply(500, R"({"user_info":{"auth":0}})");
        const auto json500 = reply(500, userInfo("\"auth\":1,\"status\":\"Active\""));
        // With a space after the colon the body no longer contains the exact text "auth":0. Its
        // row expects the expired message, not "Invalid Username or Password", although auth is 0
        // in both cases.
        const auto authZeroSpaced = reply(200, userInfo("\"auth\": 0,\"status\":\"Active\""));
        const auto expired = reply(200, userInfo("\"auth\":1,\"status\":\"Expired\""));
        // Carries a server message that only the startup check is expected to show. The other two
        // flows answer with the fixed suspended text.
        const auto suspended
            = reply(200, userInfo("\"auth\":1,\"status\":\"Suspended\",\"message\":\"Call us\""));
        // The reverse of suspended: here the startup check gives the fixed suspended text and a
        // new login shows the server's message.
        const auto disabled
            = reply(200, userInfo("\"auth\":1,\"status\":\"Disabled\",\"message\":\"Account off\""));
        const auto banned = reply(200, userInfo("\"auth\":1,\"status\":\"Banned\",\"message\":\"Go away\""));
        // Without a message from the server, the flow falls back to its general failure text, so
        // the user never gets an empty failure.
        const auto noMessage = reply(200, userInfo("\"auth\":1,\"status\":\"Banned\""));
        // Real servers: numbers as texts and "N/A" counts; an unreadable auth counts as not 0.
        const auto loose = reply(200,
            userInfo("\"auth\":\"1\",\"status\":\"Active\",\"active_cons\":\"N/"
                     "A\",\"max_connections\":3,\"exp_date\":null"));
        const auto badAuth = reply(200, userInfo("\"auth\":\"yes\",\"status\":\"Active\""));

        struct Row
        {
            const char *name;
            int flow;
            HttpResponse answer;
            QString message;
        };
        // Expected texts differ by flow. When there is no connection or no JSON, the startup check
        // says "LOGIN FAILED!!!" and a new login says "Login failed...". A status 500 with a
        // valid, active body separates all three: "Network error..." for a new login, "LOGIN
        // FAILED!!!" at startup and "Login failed..." when opening.
        const QList<Row> rows = {
            { "ok new", n, active, {} },
            { "ok startup", s, active, {} },
            { "ok open", o, active, {} },
            { "no connection new", n, noConnection, "Login failed..." },
            { "no connection startup", s, noConnection, "LOGIN FAILED!!!" },
            { "no connection open", o, noConnection, "Login failed..." },
            { "not json new", n, html, "Login failed..." },
            { "not json startup", s, html, "LOGIN FAILED!!!" },
            { "auth zero text", n, authZero, "Invalid Username or Password" },
            { "auth zero text before status", s, authZeroIn500, "Invalid Username or Password" },
            { "status 500 new", n, json500, "Network error..." },
            { "status 500 startup", s, json500, "LOGIN FAILED!!!" },
            { "status 500 open", o, json500, "Login failed..." },
            { "auth 0 value", o, authZeroSpaced, "Your account has been expired" },
            { "expired", n, expired, "Your account has been expired" },
            { "expired startup", s, expired, "Your account has been expired" },
            { "suspended new", n, suspended, "Your account has been suspended" },
            { "suspended open", o, suspended, "Your account has been suspended" },
            { "suspended startup", s, suspended, "Call us" },
            { "disabled startup", s, disabled, "Your account has been suspended" },
            { "disabled new", n, disabled, "Account off" },
            { "other status", o, banned, "Go away" },
            { "other status without message", n, noMessage, "Login failed..." },
            { "loose types", n, loose, {} },
            { "unreadable auth", n, badAuth, {} },
        };
        // The values must be streamed in the order of the addColumn calls: flow, answer, message.
        for (const Row &r : rows)
            QTest::newRow(r.name) << r.flow << r.answer << r.message;
    }

    // Feeds one prepared answer to judge() and compares the verdict, with no request involved.
    void decisionTable()
    {
        QFETCH(int, flow);
        QFETCH(HttpResponse, answer);
        QFETCH(QString, message);
        const auto result = AccountLogin::judge(Flow(flow), answer);
        // An empty expected message means success, so this also requires that each failure has a
        // text and each success has none.
        QCOMPARE(result.ok, message.isEmpty());
        QCOMPARE(result.message, message);
    }

    // The demo server's accounts and faults, as the three flows see them.
    void againstTheServer_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        // The last three columns hold the expected message of each flow, so that one row describes
        // an account or fault completely. An empty text again means success.
        QTest::addColumn<QString>("newLogin");
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QString>("open");
        const QString ok;
        QTest::newRow("demo") << QStringList() << "demo"
                              << "demo" << ok << ok << ok;
        QTest::newRow("wrong password") << QStringList() << "demo"
                                        << "nope"
                                        << "Invalid Username or Password"
                                        << "Invalid Username or Password"
                                        << "Invalid Username or Password";
        QTest::newRow("expired") << QStringList() << "expired"
                                 << "expired"
                                 << "Your account has been expired"
                                 << "Your account has been expired"
                                 << "Your account has been expired";
        // The empty startup cell does not mean success here. againstTheServer handles this pair
        // apart and asks only for a failure with some message, because the server chooses the
        // wording.
        QTest::newRow("suspended") << QStringList() << "suspended"
                                   << "suspended"
                                   << "Your account has been suspended"
                                   << ""
                                   << "Your account has been suspended";
        QTest::newRow("authzero") << QStringList() << "authzero"
                                  << "authzero"
                                  << "Invalid Username or Password"
                                  << "Invalid Username or Password"
                                  << "Invalid Username or Password";
        QTest::newRow("unlimited") << QStringList() << "unlimited"
                                   << "unlimited" << ok << ok << ok;
        // A new login expects "Login failed..." here, but "Network error..." for the status 500
        // with a valid JSON body in decisionTable_data. The two expectations differ on purpose of
        // the body, so do not align them.
        QTest::newRow("status 500") << QStringList { "--fault", "login=500" } << "demo"
                                    << "demo"
                                    << "Login failed..."
                                    << "LOGIN FAILED!!!"
                                    << "Login failed...";
        QTest::newRow("not json") << QStringList { "--fault", "login=notjson" } << "demo"
                                  << "demo"
                                  << "Login failed..."
                                  << "LOGIN FAILED!!!"
                                  << "Login failed...";
        QTest::newRow("cut body") << QStringList { "--fault", "login=cut" } << "demo"
                                  << "demo"
                                  << "Login failed..."
                                  << "LOGIN FAILED!!!"
                                  << "Login failed...";
        // The short timeout set in againstTheServer matters most for this row, because it limits
        // how long each flow waits for the stalled answer.
        QTest::newRow("stalled") << QStringList { "--fault", "login=stall:30" } << "demo"
                                 << "demo"
                                 << "Login failed..."
                                 << "LOGIN FAILED!!!"
                                 << "Login failed...";
    }

    // Runs the real request for all three flows, one after the other, against the same server and
    // account. Rows with server arguments get a server of their own, the others use the shared
    // one.
    void againstTheServer()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, newLogin);
        QFETCH(QString, startup);
        QFETCH(QString, open);
        // Declared outside the if block so that the row's server lives until all three flows have
        // run. It is destroyed at the end of the row.
        std::unique_ptr<DemoServer> own;
        QString base = server();
        if (!serverArgs.isEmpty()) {
            own = std::make_unique<DemoServer>(serverArgs);
            QVERIFY(own->start());
            base = own->baseUrl();
            // Milliseconds. Only rows with their own server use this limit, and init restores the
            // default before the next row.
            Http::setTimeoutMs(1500);
        }
        const QList<std::pair<Flow, QString>> flows
            = { { Flow::NewLogin, newLogin }, { Flow::StartupCheck, startup }, { Flow::OpenStored, open } };
        for (const auto &[flow, expected] : flows) {
            const auto result = wait(AccountLogin::check(flow, base, user, pass));
            if (user == QLatin1String("suspended") && flow == Flow::StartupCheck) {
                QVERIFY(!result.ok); // the server's own message
                QVERIFY(!result.message.isEmpty());
                continue;
            }
            // The message is compared before the flag, so that a failing row shows the text that
            // came back and not just true against false.
            QCOMPARE(result.message, expected);
            QCOMPARE(result.ok, expected.isEmpty());
        }
    }

    void connectionRefused()
    {
        // Lets the system pick a free port by listening on it, then gives it up, so that the
        // request goes to a port where nobody listens.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The port has to be read before close(), since serverPort() returns 0 once the server no
        // longer listens.
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        QCOMPARE(
            wait(AccountLogin::check(Flow::NewLogin, base, QStringLiteral("demo"), QStringLiteral("demo")))
                .message,
            QStringLiteral("Login failed..."));
    }

    void newLoginStoresTheAccount()
    {
        DbHelper db;
        // The spaces around the server address and the user name are deliberate. The values
        // checked below contain none, so newLogin has to trim both before it builds the key and
        // the addresses.
        const auto result = wait(AccountLogin::newLogin(
            db.db(), QStringLiteral(" ") + server(), QStringLiteral(" demo "), QStringLiteral("demo")));
        QVERIFY2(result.ok, qPrintable(result.message));
        const QString key = QStringLiteral("demo") + server();
        const auto users = wait(db.getUsersInfo());
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().recordid, key);
        QCOMPARE(users.first().isLogedin, 1);
        QCOMPARE(users.first().password, QStringLiteral("demo"));
        QCOMPARE(users.first().liveLastUpdates, QString());
        const auto servers = wait(db.getServerInfo());
        QCOMPARE(servers.first().serverurl, server());
        const auto sources = wait(db.getAllEpgSource());
        QCOMPARE(sources.size(), 1);
        QCOMPARE(sources.first().sourceName, QStringLiteral("Inbuilt EPG Source"));
        QCOMPARE(sources.first().isDefault, 1);
        QCOMPARE(sources.first().inBuilt, 1);
        // The built-in source address is made from the trimmed server and user name, and it
        // contains the password as query text.
        QCOMPARE(
            sources.first().sourceUrl, server() + QStringLiteral("/xmltv.php?username=demo&password=demo"));
        // A login must fill the in-memory state as well as the database, and both must describe
        // the same account.
        const auto &g = GlobalMethodsVarialbles::instance();
        QCOMPARE(g.userInfo.recordid, key);
        QCOMPARE(g.serverInfo.serverurl, server());
        QCOMPARE(g.epgSourceUrl, sources.first().sourceUrl);
        QCOMPARE(Preferences::instance().value(Pref::DataUpdate), QStringLiteral("1 DAY"));
    }

    // Logs in as demo, then unlimited, then demo again. The repeated login must replace the first
    // demo account, not add a third one.
    void sameAccountTwiceLeavesOne()
    {
        DbHelper db;
        QVERIFY(
            wait(AccountLogin::newLogin(db.db(), server(), QStringLiteral("demo"), QStringLiteral("demo")))
                .ok);
        QVERIFY(wait(AccountLogin::newLogin(
                         db.db(), server(), QStringLiteral("unlimited"), QStringLiteral("unlimited")))
                    .ok);
        // The rows inserted below belong to demo through this key. They show what a repeated login
        // removes and what it keeps.
        const QString key = QStringLiteral("demo") + server();
        LiveChannel c;
        c.userid = key;
        c.categoryId = QStringLiteral("1");
        Epg e;
        e.userid = key;
        e.start = QDateTime::currentDateTime();
        e.stop = e.start.addSecs(60);
        wait(db.insertCommon(QStringLiteral("LIVE_CHANNEL"), QList<LiveChannel> { c }));
        wait(db.insertCommon(QStringLiteral("EPG"), QList<Epg> { e }));

        QVERIFY(
            wait(AccountLogin::newLogin(db.db(), server(), QStringLiteral("demo"), QStringLiteral("demo")))
                .ok);
        const auto users = wait(db.getUsersInfo());
        // Three logins, two accounts: the second demo login has the same key as the first.
        QCOMPARE(users.size(), 2);
        // Only the new account is marked as logged in.
        for (const auto &u : users)
            QCOMPARE(u.isLogedin, u.recordid == key ? 1 : 0);
        // The planted channel of category 1 must be gone after the repeated login.
        QCOMPARE(wait(db.countRow(QStringLiteral("LIVE_CHANNEL"), key, QStringLiteral("1"))), 0);
        // One built-in source for each account; the repeated login must not leave a second one for
        // demo.
        QCOMPARE(wait(db.getAllEpgSource()).size(), 2);
        // Unlike the channel, the planted EPG row has to survive. The count covers the whole
        // table, and this was its only row.
        QCOMPARE(wait(db.db().run([](SqliteDb &s) {
            return s.scalar(QStringLiteral("SELECT COUNT(*) FROM EPG")).toInt();
        })),
            1);
        // Typed with a trailing slash, the same server is another account.
        QVERIFY(wait(AccountLogin::newLogin(db.db(), server() + QLatin1Char('/'), QStringLiteral("demo"),
                         QStringLiteral("demo")))
                    .ok);
        QCOMPARE(wait(db.getUsersInfo()).size(), 3);
    }

    // Stores one good account, then tries a wrong password, an expired account and a suspended
    // one. None of them may add a user or a source, or take the login mark from the good account.
    void failuresChangeNothingStored()
    {
        DbHelper db;
        QVERIFY(
            wait(AccountLogin::newLogin(db.db(), server(), QStringLiteral("demo"), QStringLiteral("demo")))
                .ok);
        const auto before = wait(db.getUsersInfo());
        // The first entry names std::pair so that the type of the list can be deduced; the other
        // two brace pairs then convert to it.
        for (const auto &[user, pass] :
            { std::pair { "demo", "wrong" }, { "expired", "expired" }, { "suspended", "suspended" } }) {
            const auto r = wait(AccountLogin::newLogin(
                db.db(), server(), QString::fromLatin1(user), QString::fromLatin1(pass)));
            QVERIFY(!r.ok);
        }
        const auto after = wait(db.getUsersInfo());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.first().isLogedin, 1);
        QCOMPARE(wait(db.getAllEpgSource()).size(), 1);
    }

    void openingAStoredAccount()
    {
        DbHelper db;
        // The order matters: demo logs in last and so holds the login mark, which opening
        // unlimited must then move.
        QVERIFY(wait(AccountLogin::newLogin(
                         db.db(), server(), QStringLiteral("unlimited"), QStringLiteral("unlimited")))
                    .ok);
        QVERIFY(
            wait(AccountLogin::newLogin(db.db(), server(), QStringLiteral("demo"), QStringLiteral("demo")))
                .ok);
        auto users = wait(db.getUsersInfo());
        const auto servers = wait(db.getServerInfo());
        // Picks the account by name, so the test does not depend on the order in which the users
        // are returned.
        UserInfo unlimited
            = users.first().username == QStringLiteral("unlimited") ? users.first() : users.last();
        // A new login leaves this time empty, so a value is stored first to prove that openStored
        // keeps it.
        unlimited.liveLastUpdates = QStringLiteral("2024-01-01 10:00:00.000");
        UserModel m;
        m.userInfo = unlimited;
        wait(db.updateUser(m));

        // Without its server row the account cannot be opened.
        const auto missing = wait(AccountLogin::openStored(db.db(), unlimited, {}));
        QCOMPARE(missing.message, QStringLiteral("Please delete this user and login again!!!"));

        const auto r = wait(AccountLogin::openStored(db.db(), unlimited, servers));
        QVERIFY2(r.ok, qPrintable(r.message));
        db.db().drain();
        users = wait(db.getUsersInfo());
        for (const auto &u : users) {
            QCOMPARE(u.isLogedin, u.username == QStringLiteral("unlimited") ? 1 : 0);
            if (u.username == QStringLiteral("unlimited"))
                QCOMPARE(u.liveLastUpdates, QStringLiteral("2024-01-01 10:00:00.000"));
        }
        // Opening a stored account must also switch the in-memory state to it, not only the mark
        // in the database.
        QCOMPARE(GlobalMethodsVarialbles::instance().userInfo.recordid, unlimited.recordid);
        QCOMPARE(GlobalMethodsVarialbles::instance().serverUrl, server());

        // A failed check leaves the marks alone.
        UserInfo wrong = unlimited;
        // Only this copy gets the bad password; the stored row keeps the right one. The mark must
        // then still be on unlimited.
        wrong.password = QStringLiteral("bad");
        QVERIFY(!wait(AccountLogin::openStored(db.db(), wrong, servers)).ok);
        db.db().drain();
        for (const auto &u : wait(db.getUsersInfo()))
            QCOMPARE(u.isLogedin, u.username == QStringLiteral("unlimited") ? 1 : 0);
    }

    void passwordNeverLoggedOrStoredInClear()
    {
        // A password the server accepts for no account, and one it accepts: both logins are logged.
        const QString secret = QStringLiteral("Wr0ng-Secret-Pass");
        g_log.clear();
        // Installed before Redact::install(), so that the filter sits in front of it. The other
        // way round, g_log would hold the texts as they were before redaction and the checks below
        // would fail.
        g_next = qInstallMessageHandler(capture);
        Redact::install(); // filters before the capture
        // Turns on the debug output of the zentora categories, so that the logins leave something
        // to examine.
        QLoggingCategory::setFilterRules(QStringLiteral("zentora.*.debug=true"));
        DbHelper db;
        QVERIFY(!wait(AccountLogin::newLogin(db.db(), server(), QStringLiteral("demo"), secret)).ok);
        QVERIFY(wait(AccountLogin::newLogin(
                         db.db(), server(), QStringLiteral("unlimited"), QStringLiteral("unlimited")))
                    .ok);
        db.db().drain();
        // Puts back the handler that was active at the start, which ends both the capture and the
        // filter. From here on g_log no longer grows.
        qInstallMessageHandler(g_next);
        // An empty log would let the loop below pass without checking a single line.
        QVERIFY(!g_log.isEmpty());
        for (const QString &line : std::as_const(g_log)) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
            // Here the password equals the user name, so the bare word may rightly appear in a
            // line. Only the pair password=unlimited would give the password away.
            QVERIFY2(!line.contains(QLatin1String("password=unlimited")), qPrintable(line));
        }
        // Searches the raw bytes of the file, whichever table they belong to. The account's EPG
        // source address contains this very pair, so storing that address as plain text would fail
        // here.
        QVERIFY(!fileBytes(DbHelper::databasePath()).contains("password=unlimited"));
    }

    void credentialsWithSpecialCharactersAreEncoded()
    {
        QCOMPARE(PlayerApi::apiText(QStringLiteral("http://h:1"), QStringLiteral("u1"), QStringLiteral("p1")),
            QStringLiteral("http://h:1/player_api.php?username=u1&password=p1"));
        // Unencoded, the & would start a new parameter and the # would end the query. Traced: a&b
        // becomes a%26b, the space becomes %20, the % becomes %25, the + becomes %2B, and é
        // becomes its two UTF-8 bytes, %C3%A9.
        const QUrl url = PlayerApi::loginUrl(
            QStringLiteral("http://h:1"), QStringLiteral("a&b"), QStringLiteral("p#?/ %+é"));
        // FullyEncoded is needed for the comparison, because the default form of query() decodes
        // some of the escapes again.
        QCOMPARE(url.query(QUrl::FullyEncoded),
            QStringLiteral("username=a%26b&password=p%23%3F%2F%20%25%2B%C3%A9"));
        // The stream number and .ts are appended to the live base, which already ends in a slash.
        QCOMPARE(PlayerApi::liveStreamUrl(PlayerApi::liveBase(QStringLiteral("http://h"), QStringLiteral("u"),
                                              QStringLiteral("p")),
                     12),
            QStringLiteral("http://h/live/u/p/12.ts"));
        // A server typed with a "/" (or several) at its end builds the same addresses.
        for (const QString &typed : { QStringLiteral("http://h:1/"), QStringLiteral("http://h:1//") }) {
            const QString user = QStringLiteral("u"), pass = QStringLiteral("p");
            QCOMPARE(PlayerApi::apiText(typed, user, pass),
                QStringLiteral("http://h:1/player_api.php?username=u&password=p"));
            QCOMPARE(PlayerApi::epgUrlText(typed, user, pass),
                QStringLiteral("http://h:1/xmltv.php?username=u&password=p"));
            QCOMPARE(PlayerApi::liveBase(typed, user, pass), QStringLiteral("http://h:1/live/u/p/"));
            QCOMPARE(PlayerApi::movieBase(typed, user, pass), QStringLiteral("http://h:1/movie/u/p/"));
            QCOMPARE(PlayerApi::seriesBase(typed, user, pass), QStringLiteral("http://h:1/series/u/p/"));
        }
        // A password can stand in two places: as the path part after the user name in a stream
        // address, and as the password parameter of a query. Both become ***, while the user name,
        // the stream number and the parameters after it stay readable.
        QCOMPARE(Redact::text(QStringLiteral("GET http://h/live/u/p4ss/12.ts and "
                                             "http://h/player_api.php?username=u&password=p4ss&action=x")),
            QStringLiteral("GET http://h/live/u/***/12.ts and "
                           "http://h/player_api.php?username=u&password=***&action=x"));
    }
};

// Written out instead of using QTEST_MAIN, because isolate() has to run before the application
// object is created.
int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    // wait() runs a QEventLoop, which needs an application object; no window system is involved.
    QCoreApplication app(argc, argv);
    TestLogin test;
    // The result is 0 when all tests pass, so it serves directly as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "test_login.moc"
