// The favourites screen in the shipped window, reached the way a user does (the dashboard's heart by
// keyboard): three empty strips for an account without favourites, locked favourites left out, a channel
// opening the live screen on FAVOURITES at its place in the live sort order, and hearts that remove one
// favourite and leave the other strips alone.
#include "demo_server.h"
#include "platform/preferences.h"
#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "ui_harness.h"
#include "wait.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

class TestFavouritesUi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DemoServer> m_server;
    UiHarness ui;
    DbHelper *m_db = nullptr;
    UserModel m_demo;

    bool openFavourites()
    {
        if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) return false;
        if (ui.focusedName() != QStringLiteral("liveTvTile")) return false;
        ui.key(Qt::Key_Up);
        if (ui.focusedName() != QStringLiteral("favouritesButton")) return false;
        ui.key(Qt::Key_Return);
        if (!ui.waitForPage(QStringLiteral("masterSearch"))) return false;
        return QTest::qWaitFor(
            [&] {
                for (const char *strip : { "liveFavourites", "movieFavourites", "seriesFavourites" }) {
                    QQuickItem *view = ui.item(QLatin1String(strip));
                    auto *model = view ? view->property("model").value<QObject *>() : nullptr;
                    if (!model || model->property("loading").toBool()) return false;
                }
                return ui.focusedName() == QStringLiteral("liveFavourites");
            },
            30000);
    }
    int count(const char *strip) const { return ui.item(QLatin1String(strip))->property("count").toInt(); }

    // Marks rows of the loaded lists as favourites through the toggles the screens use.
    void markFavourites()
    {
        DbHelper own;
        const QString key = *m_demo.userInfo->recordid;
        wait(own.getAllChannels(key));
        wait(own.getAllMovies());
        wait(own.getAllSeries());
        for (int i = 0; i < 3; ++i)
            wait(own.addRemoveFavLive(own.allLiveChannels.at(i)));
        // Two movies of different categories; the second category gets locked.
        const MovieModel first = own.allMovies.first();
        const auto other
            = std::find_if(own.allMovies.cbegin(), own.allMovies.cend(), [&](const MovieModel &m) {
                  return m.categoryId != first.categoryId && m.categoryId != DbHelper::kFav;
              });
        QVERIFY(other != own.allMovies.cend());
        const MovieModel locked = *other;
        wait(own.addRemoveFavMovie(first));
        wait(own.addRemoveFavMovie(locked));
        wait(own.addRemoveFavSeries(own.allSeries.first()));
        QCOMPARE(own.liveChannelAllFav().size(), 3);
        QCOMPARE(own.moviesAllFav().size(), 2);
        wait(own.db().run([key, category = locked.categoryId.toString()](SqliteDb &db) {
            db.execute(QStringLiteral("UPDATE MOVIES SET isLocked=1 WHERE userid=? AND oldCategoryId=?"),
                { key, category });
        }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        DbHelper::setDatabasePath(m_dir.filePath(QStringLiteral("favourites.db")));
        m_db = UiHarness::registerOnce();
        m_demo = StoredData::storedAccount(QStringLiteral("demo"), m_server->baseUrl(), 1);
        StoredData::store({ m_demo });
        // The catalogue as the dashboard's tiles would have downloaded it.
        auto &g = GlobalMethodsVarialbles::instance();
        g.userInfo = *m_demo.userInfo;
        g.serverInfo = *m_demo.serverInfo;
        g.serverUrl = m_server->baseUrl();
        DbHelper own;
        QCOMPARE(wait(own.downloadLiveTV()), 1);
        QCOMPARE(wait(own.downloadMovies()), 1);
        QCOMPARE(wait(own.downloadSeries()), 1);
    }

    void init()
    {
        Navigator::instance().closeLoader();
        QVERIFY(ui.load(UiHarness::testSize()));
        QVERIFY(openFavourites());
    }
    void cleanup() { ui.unload(); }

    void noFavourites()
    {
        for (const char *strip : { "liveFavourites", "movieFavourites", "seriesFavourites" })
            QCOMPARE(count(strip), 0);
        // The panel is one Up away; Escape goes back to the dashboard.
        ui.key(Qt::Key_Up);
        QCOMPARE(ui.focusedName(), QStringLiteral("favouritesHomeButton"));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage(QStringLiteral("dashboardScreen")));
        ui.unload();
        markFavourites();
        QVERIFY(!QTest::currentTestFailed());
    }

    // With the live sort "Z to A", the third tile's channel is not the third of FAVOURITES: it still
    // plays.
    void thirdChannelPlays()
    {
        QCOMPARE(count("liveFavourites"), 3);
        QCOMPARE(count("movieFavourites"), 1); // the locked one is left out
        QCOMPARE(count("seriesFavourites"), 1);
        ui.shot(QStringLiteral("favourites_screen"));
        GlobalMethodsVarialbles::instance().savePreference(Pref::SortLive, 3);
        QQuickItem *strip = ui.item(QStringLiteral("liveFavourites"));
        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Right);
        QCOMPARE(strip->property("currentIndex").toInt(), 2);
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *tile = nullptr;
            QMetaObject::invokeMethod(strip, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, i));
            QVERIFY(tile);
            names << tile->property("name").toString();
        }
        const QString name = names.at(2);
        ui.key(Qt::Key_Return);
        QVERIFY(ui.waitForPage(QStringLiteral("liveTVScreen")));
        QTRY_COMPARE_WITH_TIMEOUT(m_db->channelName(), name, 30000);
        QCOMPARE(m_db->selectChannelCatWise(), DbHelper::kFav);
        QQuickItem *list = ui.item(QStringLiteral("channelList"));
        QCOMPARE(list->property("count").toInt(), 3);
        GlobalMethodsVarialbles::instance().savePreference(Pref::SortLive, 0);
    }

    // The heart of the last favourite movie (Space on the focused tile) empties its strip only; the
    // series heart by mouse.
    void heartsRemove()
    {
        ui.key(Qt::Key_Down);
        QCOMPARE(ui.focusedName(), QStringLiteral("movieFavourites"));
        ui.key(Qt::Key_Space);
        QTRY_COMPARE(count("movieFavourites"), 0);
        QCOMPARE(count("liveFavourites"), 3);
        QCOMPARE(count("seriesFavourites"), 1);
        QQuickItem *series = ui.item(QStringLiteral("seriesFavourites"));
        QQuickItem *tile = nullptr;
        QMetaObject::invokeMethod(series, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, 0));
        QVERIFY(tile);
        QQuickItem *heart = nullptr;
        for (QQuickItem *c : tile->childItems()) {
            if (c->objectName() == QStringLiteral("posterHeart")) heart = c;
        }
        QVERIFY(heart);
        ui.click(heart);
        QTRY_COMPARE(count("seriesFavourites"), 0);
        QCOMPARE(count("liveFavourites"), 3);
    }
};

ZENTORA_WINDOW_TEST_MAIN(TestFavouritesUi)

#include "favourites_ui.moc"
