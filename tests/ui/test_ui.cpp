// The shipped window against a demo server: start-up routes, the login screen by keyboard alone,
// the dashboard with its clock, account dialog and a section download, the user list with its
// delete dialog, and the root's loader, message bar, back key and full screen.
#include "demo_server.h"
#include "net/http_client.h"
#include "platform/preferences.h"
#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "ui_harness.h"
#include "util/last_update.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

const QSize kNormal(1280, 720);
const QSize kCompact(1024, 600);

} // namespace

class TestUi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DemoServer> m_server;
    UiHarness ui;

    QString server() const { return m_server->baseUrl(); }

private Q_SLOTS:
    void initTestCase()
    {
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void init()
    {
        // A fresh database for every test and every row of a table.
        DbHelper::setDatabasePath(m_dir.filePath(
            QStringLiteral("%1-%2.db")
                .arg(QString::fromLatin1(QTest::currentTestFunction()),
                    QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')))));
        Http::setTimeoutMs(Http::kDefaultTimeoutMs);
        Navigator::instance().closeLoader();
    }

    void cleanup() { ui.unload(); }

    void firstRunOpensTheLoginScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("formWidth");
        QTest::newRow("1280x720") << kNormal << 450;
        QTest::newRow("1024x600 compact") << kCompact << 300;
    }
    void firstRunOpensTheLoginScreen()
    {
        QFETCH(QSize, size);
        QFETCH(int, formWidth);
        const QString firstRun
            = m_dir.filePath(QStringLiteral("first-run-%1.ini").arg(QTest::currentDataTag()));
        Preferences::setFileName(firstRun);
        QVERIFY(ui.load(size));
        QCOMPARE(ui.window()->title(), QStringLiteral("Zentora"));
        QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
        QCOMPARE(ui.depth(), 1);
        QCOMPARE(QSettings(firstRun, QSettings::IniFormat).allKeys().size(), 7);
        QCOMPARE(ui.focusedName(), QStringLiteral("userNameField"));
        QVERIFY(!ui.item(QStringLiteral("loginUserListButton"))->isVisible());
        QCOMPARE(ui.item(QStringLiteral("userNameField"))->width(), qreal(formWidth));
        QCOMPARE(ui.item(QStringLiteral("loginButton"))->width(), qreal(formWidth));
        QCOMPARE(
            ui.item(QStringLiteral("loginButton"))->property("label").toString(), QStringLiteral("LOGIN"));
    }

    // The whole first visit by keyboard alone: the field order, a check message (the field it names
    // takes the keys), a refused and an accepted login, then the dashboard's clock and account dialog.
    void keyboardOnlyLoginAndDashboard()
    {
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
        QCOMPARE(ui.focusedName(), QStringLiteral("userNameField"));
        for (const char *next : { "passwordField", "serverField", "loginButton" }) {
            ui.key(Qt::Key_Tab);
            QCOMPARE(ui.focusedName(), QLatin1String(next));
        }
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForMessage(QStringLiteral("Please enter username")));
        // The field to put right takes the keys.
        QCOMPARE(ui.focusedName(), QStringLiteral("userNameField"));
        ui.type(QStringLiteral("demo"));
        ui.key(Qt::Key_Return); // "next": on to the password
        QCOMPARE(ui.focusedName(), QStringLiteral("passwordField"));
        ui.type(QStringLiteral("wrong"));
        QQuickItem *password = ui.item(QStringLiteral("passwordField"));
        QCOMPARE(password->property("displayText").toString(), QStringLiteral("•••••"));
        ui.key(Qt::Key_Tab);
        ui.type(server());
        ui.key(Qt::Key_Return); // Enter in the last field logs in
        QVERIFY(ui.waitForMessage(QStringLiteral("Invalid Username or Password")));
        QCOMPARE(ui.currentPage(), QStringLiteral("loginScreen"));
        QVERIFY(!Navigator::instance().loaderShown());
        QVERIFY(StoredData::storedUsers().isEmpty());

        ui.key(Qt::Key_Backtab);
        QCOMPARE(ui.focusedName(), QStringLiteral("passwordField"));
        ui.key(Qt::Key_A, Qt::ControlModifier);
        ui.type(QStringLiteral("demo"));
        ui.key(Qt::Key_Tab);
        ui.key(Qt::Key_Tab);
        QCOMPARE(ui.focusedName(), QStringLiteral("loginButton"));
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForPage(QStringLiteral("dashboardScreen")));
        QCOMPARE(ui.depth(), 1);
        QCOMPARE(StoredData::storedUsers().size(), 1);

        // The clock shows the time and keeps ticking.
        QQuickItem *clock = ui.item(QStringLiteral("dashboardClock"));
        QVERIFY(clock->property("text").toString() != QStringLiteral("12:00 AM"));
        DbHelper *shared = UiHarness::registerOnce();
        QSignalSpy ticks(shared, &DbHelper::notified);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 3000);

        // Focus starts on the first tile; up to the panel, right to the info button, Enter opens the dialog.
        QCOMPARE(ui.focusedName(), QStringLiteral("liveTvTile"));
        ui.key(Qt::Key_Up);
        QCOMPARE(ui.focusedName(), QStringLiteral("favouritesButton"));
        for (int i = 0; i < 3; ++i)
            ui.key(Qt::Key_Right);
        QCOMPARE(ui.focusedName(), QStringLiteral("accountInfoButton"));
        ui.key(Qt::Key_Return);
        QTRY_VERIFY(ui.popupOpen(QStringLiteral("accountDialog")));
        QObject *dialog = ui.find(QStringLiteral("accountDialog"));
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("ACCOUNT INFO"));
        QCOMPARE(GlobalMethodsVarialbles::instance().userName(), QStringLiteral("demo"));
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(!ui.popupOpen(QStringLiteral("accountDialog")));
        QCOMPARE(ui.currentPage(), QStringLiteral("dashboardScreen"));
    }

    void liveTvTileDownloadsUnderTheLoader()
    {
        StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), server(), 1) });
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(QStringLiteral("dashboardScreen")));
        QSignalSpy loader(&Navigator::instance(), &Navigator::loaderShownChanged);
        ui.key(Qt::Key_Return); // the first tile, LIVE TV, has the focus
        QTRY_VERIFY_WITH_TIMEOUT(loader.size() >= 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!Navigator::instance().loaderShown(), 60000);
        QVERIFY(ui.message().isEmpty());
        // Until the live screen exists the dashboard stays; with it, it lies below the live screen.
        QVERIFY(ui.currentPage() == QStringLiteral("dashboardScreen") || ui.depth() == 2);
        QVERIFY(LastUpdate::parse(GlobalMethodsVarialbles::instance().userInfo.liveLastUpdates).isValid());
    }

    void restartRoutes_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("message");
        QTest::newRow("server up") << true << "dashboardScreen"
                                   << "";
        QTest::newRow("server down") << false << "userListScreen"
                                     << "LOGIN FAILED!!!";
    }
    void restartRoutes()
    {
        QFETCH(bool, serverUp);
        QFETCH(QString, page);
        QFETCH(QString, message);
        StoredData::store({ StoredData::storedAccount(
            QStringLiteral("demo"), serverUp ? server() : DemoServer::deadAddress(), 1) });
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(page));
        QCOMPARE(ui.message(), message);
        if (!serverUp) {
            // The account that failed its check still carries the logged-in mark.
            QTRY_VERIFY(ui.item(QStringLiteral("loggedInMark"))
                && ui.item(QStringLiteral("loggedInMark"))->isVisible());
        }
    }

    void deletingEveryAccountLeadsToTheLoginScreen()
    {
        StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), server(), 0),
            StoredData::storedAccount(QStringLiteral("unlimited"), server(), 0) });
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(QStringLiteral("userListScreen")));
        QQuickItem *list = ui.item(QStringLiteral("userList"));
        QTRY_COMPARE(list->property("count").toInt(), 2);

        // The bin asks first; Escape keeps the account.
        ui.click(QStringLiteral("deleteUserButton"));
        QTRY_VERIFY(ui.popupOpen(QStringLiteral("deleteUserDialog")));
        QCOMPARE(ui.find(QStringLiteral("deleteUserDialog"))->property("title").toString(),
            QStringLiteral("DELETE USER"));
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(!ui.popupOpen(QStringLiteral("deleteUserDialog")));
        QCOMPARE(list->property("count").toInt(), 2);

        for (int remaining : { 1, 0 }) {
            ui.click(QStringLiteral("deleteUserButton"));
            QTRY_VERIFY(ui.popupOpen(QStringLiteral("deleteUserDialog")));
            ui.settle(300);
            ui.click(QStringLiteral("confirmDeleteButton"));
            QTRY_VERIFY(!ui.popupOpen(QStringLiteral("deleteUserDialog")));
            if (remaining > 0) QTRY_COMPARE(list->property("count").toInt(), remaining);
            ui.settle(300); // the removed row's delegate goes
        }
        QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
        QVERIFY(StoredData::storedUsers().isEmpty());
        QVERIFY(!ui.item(QStringLiteral("loginUserListButton"))->isVisible());
    }

    void escapeGoesBackAndOpensNothingBelowTheFirstScreen()
    {
        StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), server(), 0) });
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(QStringLiteral("userListScreen")));
        ui.click(QStringLiteral("addUserButton"));
        QVERIFY(ui.waitForPage(QStringLiteral("entryScreen")));
        // "LOGIN WITH NEW USER ACCOUNT" has the keyboard, also when the user list below ends its load
        // after the push.
        QTRY_VERIFY(ui.item(QStringLiteral("newAccountTile"))->hasActiveFocus());
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
        QCOMPARE(ui.depth(), 3);
        QVERIFY(ui.item(QStringLiteral("loginUserListButton"))->isVisible());
        // Backspace edits the focused field and leaves the screen alone.
        ui.type(QStringLiteral("ab"));
        ui.key(Qt::Key_Backspace);
        ui.key(Qt::Key_Backspace);
        ui.key(Qt::Key_Backspace);
        ui.settle(300);
        QCOMPARE(ui.currentPage(), QStringLiteral("loginScreen"));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage(QStringLiteral("entryScreen")));
        ui.key(Qt::Key_Backspace);
        QVERIFY(ui.waitForPage(QStringLiteral("userListScreen")));
        ui.key(Qt::Key_Escape);
        ui.settle(300);
        QCOMPARE(ui.currentPage(), QStringLiteral("userListScreen"));
    }

    // The background picture is decoded once at the window's size; a later screen finds it decoded and
    // never decodes the full picture on the UI thread (tens of milliseconds at every screen).
    void laterScreensFindTheBackgroundDecoded()
    {
        StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), server(), 0) });
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(QStringLiteral("userListScreen")));
        const auto backgroundOf = [this](const QString &page) {
            QQuickItem *p = ui.item(page);
            return p ? p->findChild<QQuickItem *>(QStringLiteral("screenBackground")) : nullptr;
        };
        QQuickItem *first = backgroundOf(QStringLiteral("userListScreen"));
        QVERIFY(first);
        QTRY_COMPARE(first->property("decodedSize").toSize(), kNormal);
        QTRY_VERIFY(!first->childItems().isEmpty()
            && first->childItems().first()->property("status").toInt() == 1); // Image.Ready
        Navigator::instance().push(QStringLiteral("EntryScreen"));
        QVERIFY(ui.waitForPage(QStringLiteral("entryScreen")));
        QQuickItem *later = backgroundOf(QStringLiteral("entryScreen"));
        QVERIFY(later);
        QCOMPARE(later->childItems().first()->property("status").toInt(), 1);
        QCOMPARE(later->property("fullDecodes").toInt(), 0);
    }

    // Pages are made over a few frames before they are pushed; what is asked for meanwhile.
    void pushesWhileAPageIsBeingMade()
    {
        StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), server(), 0) });
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(QStringLiteral("userListScreen")));
        auto &nav = Navigator::instance();
        // The same page asked for twice (a key pressed twice): one page.
        nav.push(QStringLiteral("EntryScreen"));
        nav.push(QStringLiteral("EntryScreen"));
        QVERIFY(ui.waitForPage(QStringLiteral("entryScreen")));
        ui.settle(300);
        QCOMPARE(ui.depth(), 2);
        // Back before the next one is made: it never shows.
        nav.push(QStringLiteral("LoginScreen"));
        nav.pop();
        ui.settle(300);
        QCOMPARE(ui.currentPage(), QStringLiteral("entryScreen"));
        QCOMPARE(ui.depth(), 2);
        // Another page asked for meanwhile (a page that goes straight on to another): both, in order.
        nav.push(QStringLiteral("LoginScreen"));
        nav.push(QStringLiteral("UserListScreen"));
        QVERIFY(ui.waitForPage(QStringLiteral("userListScreen")));
        QCOMPARE(ui.depth(), 4);
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
    }

    void loaderCannotBeDismissed()
    {
        QVERIFY(ui.load(kNormal));
        QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
        Navigator::instance().showLoader();
        QTRY_VERIFY(ui.popupOpen(QStringLiteral("customDialogLoader")));
        ui.clickAt(QPoint(15, 15));
        ui.clickAt(QPoint(1200, 650));
        ui.key(Qt::Key_Escape);
        ui.settle(300);
        QVERIFY(ui.popupOpen(QStringLiteral("customDialogLoader")));
        // Nothing under it reacts: the LOGIN button below is not pressed.
        ui.click(QStringLiteral("loginButton"));
        ui.settle(200);
        QVERIFY(ui.message().isEmpty());
        Navigator::instance().closeLoader();
        QTRY_VERIFY(!ui.popupOpen(QStringLiteral("customDialogLoader")));
    }

    void messageBarKeepsToOneLine()
    {
        QVERIFY(ui.load(kCompact));
        QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
        const QString longText = QStringLiteral("A message much longer than the bar is wide ").repeated(8);
        GlobalMethodsVarialbles::instance().showSnackBar(longText);
        QVERIFY(ui.waitForMessage(longText));
        QQuickItem *text = ui.item(QStringLiteral("snackBarText"));
        QCOMPARE(text->property("lineCount").toInt(), 1);
        QVERIFY(text->property("truncated").toBool());
        QVERIFY(text->width() < ui.window()->width());
    }

    void f11TogglesFullScreen_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("typing in a field") << QString();
        QTest::newRow("under the loader") << QStringLiteral("customDialogLoader");
        QTest::newRow("in a dialog") << QStringLiteral("deleteUserDialog");
    }

    // Full screen is one key away wherever the focus is, modal popups included; the popup stays open.
    void f11TogglesFullScreen()
    {
        QFETCH(QString, where);
        if (where == QLatin1String("deleteUserDialog")) {
            StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), server(), 0) });
            QVERIFY(ui.load(kNormal));
            QVERIFY(ui.waitForPage(QStringLiteral("userListScreen")));
            ui.click(QStringLiteral("deleteUserButton"));
        } else {
            QVERIFY(ui.load(kNormal));
            QVERIFY(ui.waitForPage(QStringLiteral("loginScreen")));
            if (!where.isEmpty()) Navigator::instance().showLoader();
        }
        if (!where.isEmpty()) QTRY_VERIFY(ui.popupOpen(where));
        ui.key(Qt::Key_F11);
        QTRY_VERIFY(ui.window()->visibility() == QWindow::FullScreen);
        ui.key(Qt::Key_F11);
        QTRY_VERIFY(ui.window()->visibility() == QWindow::Windowed);
        if (!where.isEmpty()) QVERIFY(ui.popupOpen(where));
        QVERIFY(ui.window()->minimumSize().width() > ui.window()->minimumSize().height());
    }

    // Qt's picture loader asks for HTTP pipelining; servers that mishandle it (the demo server's HTTP
    // library answers only the first pipelined request of a connection) made logos show another
    // channel's picture or none. The screens' network access must send the requests one at a time.
    void picturesReachTheirOwnRequests()
    {
        QNetworkAccessManager *nam = UiHarness::engine()->networkAccessManager();
        QVERIFY(nam);
        QNetworkAccessManager plain;
        QHash<int, QByteArray> expected;
        for (int id = 1; id <= 20; ++id) {
            QNetworkReply *r = plain.get(
                QNetworkRequest(QUrl(server() + QStringLiteral("/images/channel/%1.png").arg(id))));
            QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 15000);
            expected.insert(id, r->readAll());
            QVERIFY(!expected.value(id).isEmpty());
            r->deleteLater();
        }
        QList<QPair<int, QNetworkReply *>> replies;
        for (int round = 0; round < 3; ++round) {
            for (int id = 1; id <= 20; ++id) {
                QNetworkRequest request(QUrl(server() + QStringLiteral("/images/channel/%1.png").arg(id)));
                request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
                replies.append({ id, nam->get(request) });
            }
        }
        QStringList wrong;
        for (const auto &[id, reply] : replies) {
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
            if (reply->readAll() != expected.value(id)) wrong << QString::number(id);
            reply->deleteLater();
        }
        QVERIFY2(wrong.isEmpty(),
            qPrintable(QStringLiteral("pictures answered wrongly: ") + wrong.join(QLatin1Char(' '))));
    }
};

ZENTORA_WINDOW_TEST_MAIN(TestUi)

#include "test_ui.moc"
