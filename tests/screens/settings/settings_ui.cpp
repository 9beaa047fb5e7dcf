// The settings screen in the shipped window, reached the way a user does (the dashboard's settings
// button by keyboard) and driven by keys only: the update interval and the downloads at once, the time
// format on the clock and in the guide, the messages of the entries not built yet, and the guide sources.
#include "demo_server.h"
#include "net/player_api.h"
#include "platform/preferences.h"
#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "ui_harness.h"
#include "util/clock.h"
#include "util/last_update.h"
#include "wait.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

class TestSettingsUi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DemoServer> m_server;
    UiHarness ui;
    DbHelper *m_db = nullptr;
    UserModel m_demo, m_other;

    // From the dashboard: up to the heart, right to the settings button, Enter.
    bool openSettings()
    {
        if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) return false;
        if (ui.focusedName() != QStringLiteral("liveTvTile")) return false;
        ui.key(Qt::Key_Up);
        for (int i = 0; i < 4; ++i)
            ui.key(Qt::Key_Right);
        if (ui.focusedName() != QStringLiteral("settingsButton")) return false;
        ui.key(Qt::Key_Return);
        return ui.waitForPage(QStringLiteral("settingsScreen"))
            && QTest::qWaitFor([&] { return ui.focusedName() == QStringLiteral("settingsTiles"); }, 5000);
    }
    // Enter on the tile at that grid position (the keyboard starts on the first one).
    void openTile(int index)
    {
        for (int i = 0; i < index; ++i)
            ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        UiHarness::settle(300);
    }
    QString text(const QString &name) const
    {
        QQuickItem *item = ui.item(name);
        return item ? item->property("text").toString().remove(QRegularExpression(QStringLiteral("<[^>]*>")))
                    : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        DbHelper::setDatabasePath(m_dir.filePath(QStringLiteral("settings.db")));
        m_db = UiHarness::registerOnce();
        m_demo = StoredData::storedAccount(QStringLiteral("demo"), m_server->baseUrl(), 1);
        m_other = StoredData::storedAccount(QStringLiteral("other"), m_server->baseUrl(), 0);
        StoredData::store({ m_demo, m_other });
        // Each login leaves its account a built-in guide source, the default.
        DbHelper db;
        for (const UserModel &m : { m_demo, m_other }) {
            EpgSource s;
            s.userid = *m.userInfo->recordid;
            s.isDefault = 1;
            s.inBuilt = 1;
            s.sourceName = QStringLiteral("Inbuilt EPG Source");
            s.sourceUrl
                = PlayerApi::epgUrlText(m_server->baseUrl(), *m.userInfo->username, *m.userInfo->password);
            s.lastUpdate = QStringLiteral("2025-01-01 10:00:00");
            wait(db.insertEpgSource(s));
        }
    }

    void init()
    {
        Navigator::instance().closeLoader();
        QVERIFY(ui.load(UiHarness::testSize()));
        QVERIFY(openSettings());
    }
    void cleanup() { ui.unload(); }

    // A fresh account shows "NEVER" three times; "2 DAYS" stores 48 hours for the active account only,
    // after which the dashboard waits 48 hours; "UPDATE NOW" for movies stamps their last update, so the
    // dashboard opens them without a download.
    void automation()
    {
        ui.shot(QStringLiteral("settings_screen"));
        openTile(1);
        QVERIFY(ui.popupOpen(QStringLiteral("automationDialog")));
        ui.shot(QStringLiteral("settings_automation"));
        QCOMPARE(ui.focusedName(), QStringLiteral("intervalButton"));
        for (const char *section : { "live", "movies", "series" })
            QCOMPARE(text(QStringLiteral("lastUpdate_") + QLatin1String(section)),
                QStringLiteral("Last update NEVER"));
        QCOMPARE(text(QStringLiteral("intervalText")), QStringLiteral("1 DAY"));

        ui.key(Qt::Key_Return);
        QVERIFY(ui.popupOpen(QStringLiteral("intervalMenu")));
        // The menu starts on the current choice, "1 DAY"; one down is "2 DAYS".
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(text(QStringLiteral("intervalText")), QStringLiteral("2 DAYS"));
        QCOMPARE(Preferences::instance().value(Pref::DataUpdate), QStringLiteral("2 DAYS"));
        QTRY_COMPARE(GlobalMethodsVarialbles::instance().userInfo.movieUpdateInDays, QStringLiteral("48"));
        // Stored by the database worker: waited for, as the file may lag the screen by a moment.
        const auto storedAsExpected = [&] {
            for (const UserInfo &u : StoredData::storedUsers()) {
                const QString expected = u.recordid == m_demo.userInfo->recordid
                    ? QStringLiteral("48")
                    : m_other.userInfo->liveUpdateInDays;
                if (u.liveUpdateInDays != expected || u.movieUpdateInDays != expected
                    || u.seriesUpdateInDays != expected)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(storedAsExpected());
        const QDateTime now = Clock::now();
        QVERIFY(!LastUpdate::isDue(LastUpdate::format(now.addSecs(-47 * 3600)), QStringLiteral("48"), now));
        QVERIFY(LastUpdate::isDue(LastUpdate::format(now.addSecs(-49 * 3600)), QStringLiteral("48"), now));

        QCOMPARE(ui.focusedName(), QStringLiteral("intervalButton"));
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Down);
        QCOMPARE(ui.focusedName(), QStringLiteral("updateNow_movies"));
        ui.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Navigator::instance().loaderShown(), 60000);
        QVERIFY(text(QStringLiteral("lastUpdate_movies"))
                    .contains(QRegularExpression(
                        QStringLiteral("^Last update \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))));
        QCOMPARE(text(QStringLiteral("lastUpdate_live")), QStringLiteral("Last update NEVER"));
        const QString stamp = GlobalMethodsVarialbles::instance().userInfo.movieLastUpdate;
        QVERIFY(!LastUpdate::isDue(stamp, QStringLiteral("48"), Clock::now()));
        QTRY_VERIFY(std::ranges::any_of(
            StoredData::storedUsers(), [&](const UserInfo &u) { return u.movieLastUpdate == stamp; }));

        // A server that does not answer: the message, and the stamp stays.
        const QString server = GlobalMethodsVarialbles::instance().serverUrl;
        GlobalMethodsVarialbles::instance().serverUrl = DemoServer::deadAddress();
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = DemoServer::deadAddress();
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForMessage(QStringLiteral("Internal server error!!!"), 60000));
        GlobalMethodsVarialbles::instance().serverUrl = server;
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = server;
        QCOMPARE(GlobalMethodsVarialbles::instance().userInfo.movieLastUpdate, stamp);

        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(!ui.popupOpen(QStringLiteral("automationDialog")));
        QCOMPARE(ui.focusedName(), QStringLiteral("settingsTiles"));
    }

    // "12 Hours" reaches the dashboard clock and the guide lines; "LANGUAGE" and "SPEED TEST" only
    // announce themselves.
    void timeFormatAndComingSoon()
    {
        openTile(3);
        QVERIFY(ui.popupOpen(QStringLiteral("timeFormatDialog")));
        ui.shot(QStringLiteral("settings_time_format"));
        QCOMPARE(ui.focusedName(), QStringLiteral("timeFormatHH"));
        ui.key(Qt::Key_Up);
        ui.key(Qt::Key_Return);
        QTRY_VERIFY(!ui.popupOpen(QStringLiteral("timeFormatDialog")));
        QCOMPARE(GlobalMethodsVarialbles::instance().timeFormatPattern, QStringLiteral("hh"));
        QCOMPARE(Preferences::instance().value(Pref::TimeFormat), QStringLiteral("hh"));

        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForMessage(QStringLiteral("Comming Soon!!!")));
        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForMessage(QStringLiteral("Comming Soon!!!")));
        QCOMPARE(ui.currentPage(), QStringLiteral("settingsScreen"));

        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage(QStringLiteral("dashboardScreen")));
        const QRegularExpression twelve(QStringLiteral("^(0[1-9]|1[0-2]):[0-5]\\d (AM|PM)$"));
        QTRY_VERIFY2(twelve.match(m_db->dateTime()).hasMatch(), qPrintable(m_db->dateTime()));

        // Back to 24 hours for the next tests.
        GlobalMethodsVarialbles::instance().savePreference(Pref::TimeFormat, QStringLiteral("HH"));
    }

    // Two accounts give two built-in sources. A new source needs a name and an http(s) address; once
    // made the default its address is used at once; its unreachable address shows the message and the
    // stored guide stays; a source the user added can be deleted once it is not the default.
    void epgSources()
    {
        auto &g = GlobalMethodsVarialbles::instance();
        const QString key = *m_demo.userInfo->recordid;
        const QString dead = DemoServer::deadAddress() + QStringLiteral("/guide.xml");
        openTile(2);
        QVERIFY(ui.popupOpen(QStringLiteral("epgSourceDialog")));
        QCOMPARE(ui.focusedName(), QStringLiteral("epgSourceName"));
        QQuickItem *list = ui.item(QStringLiteral("epgSourceList"));
        QTRY_COMPARE(list->property("count").toInt(), 2);

        // The built-in source of this account: the default, "UPDATE NOW" downloads the demo guide.
        for (int i = 0; i < 3; ++i)
            ui.key(Qt::Key_Tab);
        QCOMPARE(ui.focusedName(), QStringLiteral("epgSourceList"));
        ui.key(Qt::Key_Return); // the switch of the first row: it alone is the default now
        QTRY_COMPARE(list->property("count").toInt(), 2);
        // The rows are read again once the database answers; only then has the first row its
        // "UPDATE NOW" for the Right key to reach.
        QTRY_VERIFY(ui.item(QStringLiteral("epgDefaultSwitch0"))
            && ui.item(QStringLiteral("epgDefaultSwitch0"))->property("checked").toBool());
        QTRY_VERIFY(
            !ui.item(QStringLiteral("epgDelete1")) || !ui.item(QStringLiteral("epgDelete1"))->isVisible());
        QCOMPARE(
            g.epgSourceUrl, m_server->baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo"));
        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        // A guide installed stamps the default source, and the list shows it.
        QTRY_VERIFY_WITH_TIMEOUT(
            text(QStringLiteral("epgLastUpdate0")) != QStringLiteral("Last update 2025-01-01 10:00:00"),
            60000);
        QTRY_VERIFY(!Navigator::instance().loaderShown());
        DbHelper probe;
        const qsizetype programmes = wait(probe.getAllEpg(key)).size();
        QVERIFY(programmes > 0);

        const struct
        {
            const char *name;
            QString url;
            const char *message;
        } refused[] = {
            { "   ", QStringLiteral("http://example.com/guide.xml"), "Please enter EPG source name" },
            { "Mine", QStringLiteral("   "), "Please enter EPG source" },
            { "Mine", QStringLiteral("ftp://example.com/guide.xml"), "Please enter a valid EPG source URL" },
            { "Mine", dead, nullptr },
        };
        for (const auto &c : refused) {
            ui.key(Qt::Key_Up);
            QCOMPARE(ui.focusedName(), QStringLiteral("epgSourceName"));
            ui.key(Qt::Key_A, Qt::ControlModifier);
            ui.type(QLatin1String(c.name));
            ui.key(Qt::Key_Tab);
            ui.key(Qt::Key_A, Qt::ControlModifier);
            ui.type(c.url);
            ui.key(Qt::Key_Tab);
            QCOMPARE(ui.focusedName(), QStringLiteral("epgSourceSave"));
            ui.key(Qt::Key_Return);
            if (c.message) {
                QVERIFY(ui.waitForMessage(QLatin1String(c.message)));
                QCOMPARE(list->property("count").toInt(), 2);
            } else {
                QTRY_COMPARE(list->property("count").toInt(), 3);
                QCOMPARE(ui.item(QStringLiteral("epgSourceName"))->property("text").toString(), QString());
            }
            ui.key(Qt::Key_Tab);
            QCOMPARE(ui.focusedName(), QStringLiteral("epgSourceList"));
        }
        QTRY_COMPARE(text(QStringLiteral("epgLastUpdate2")), QStringLiteral("Last update Never"));
        ui.shot(QStringLiteral("settings_epg_sources"));

        // The new source becomes the default; its address is the one used now.
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(g.epgSourceUrl, dead);
        // The address is used at once; the rows are written by the database worker a moment later.
        const auto storedDefaults = [&] {
            QList<qint64> out;
            for (const EpgSource &s : wait(probe.getAllEpgSource()))
                out << s.isDefault;
            return out;
        };
        QTRY_COMPARE(storedDefaults(), (QList<qint64> { 0, 0, 1 }));
        // The list is read again: the row stays current, without its delete now that it is the default.
        QTRY_VERIFY(!ui.item(QStringLiteral("epgDelete2"))->isVisible());
        QTRY_COMPARE(list->property("currentIndex").toInt(), 2);
        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForMessage(QStringLiteral("Internal server error!!!"), 60000));
        QTRY_VERIFY(!Navigator::instance().loaderShown());
        QCOMPARE(wait(probe.getAllEpg(key)).size(), programmes);

        // Back to the built-in one; the added source can go.
        ui.key(Qt::Key_Up);
        ui.key(Qt::Key_Up);
        ui.key(Qt::Key_Return);
        QTRY_VERIFY(
            ui.item(QStringLiteral("epgDelete2")) && ui.item(QStringLiteral("epgDelete2"))->isVisible());
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(list->property("count").toInt(), 2);
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(!ui.popupOpen(QStringLiteral("epgSourceDialog")));
        QCOMPARE(ui.focusedName(), QStringLiteral("settingsTiles"));
    }
};

ZENTORA_WINDOW_TEST_MAIN(TestSettingsUi)

#include "settings_ui.moc"
