// The live screen in the shipped window, reached the way a user does (the LIVE TV tile by keyboard) and
// driven by keys and clicks only: where the keyboard is on arrival and where Tab takes it, letters and
// digits typed on the lists, the category search kept between visits, and hearts (Space, Delete, a click)
// that leave the focused row and the scroll position alone.
#include "demo_server.h"
#include "net/http_client.h"
#include "platform/preferences.h"
#include "screens/common/navigator.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "ui_harness.h"
#include "wait.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

QQuickItem *child(QQuickItem *item, const QString &name)
{
    if (!item) return nullptr;
    for (QQuickItem *c : item->childItems()) {
        if (c->objectName() == name) return c;
        if (QQuickItem *hit = child(c, name)) return hit;
    }
    return nullptr;
}

QQuickItem *rowOf(QQuickItem *list, int row)
{
    QQuickItem *item = nullptr;
    // Rows are made when the view lays itself out, at its next frame: now.
    QMetaObject::invokeMethod(list, "forceLayout");
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
    return item;
}

} // namespace

class TestLiveKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DemoServer> m_server;
    UiHarness ui;
    DbHelper *m_db = nullptr;

    // From the dashboard: Enter on the LIVE TV tile (it has the keyboard), the download under the
    // loader, then the live screen with its channels.
    bool openFromDashboard()
    {
        if (ui.currentPage() != QStringLiteral("dashboardScreen")
            && !ui.waitForPage(QStringLiteral("dashboardScreen")))
            return false;
        if (ui.focusedName() != QStringLiteral("liveTvTile")) return false;
        ui.key(Qt::Key_Return);
        if (!ui.waitForPage(QStringLiteral("liveTVScreen"), 60000)) return false;
        return QTest::qWaitFor(
            [&] {
                QQuickItem *list = ui.item(QStringLiteral("channelList"));
                return list && list->property("count").toInt() > 0 && !m_db->channelName().isEmpty();
            },
            30000);
    }
    QQuickItem *channels() const { return ui.item(QStringLiteral("channelList")); }

private Q_SLOTS:
    void initTestCase()
    {
        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        // One database for the suite: the shared state keeps the connection it opened first.
        DbHelper::setDatabasePath(m_dir.filePath(QStringLiteral("live.db")));
        m_db = UiHarness::registerOnce();
        StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), m_server->baseUrl(), 1) });
    }

    void init()
    {
        Http::setTimeoutMs(Http::kDefaultTimeoutMs);
        Navigator::instance().closeLoader();
        QVERIFY(ui.load(QSize(1280, 720)));
    }

    // Every test starts on "ALL", with no search, nothing watched and no favourite.
    void cleanup()
    {
        ui.unload();
        m_db->searchLiveCategory(QString());
        m_db->liveChannelSearch(QString());
        const QList<LiveChannel> rows = m_db->allLiveChannels;
        for (const LiveChannel &c : rows) {
            if (c.categoryId == DbHelper::kRecent)
                wait(m_db->deleteRecentLive(c.id.value_or(0)));
            else if (c.categoryId == DbHelper::kFav)
                wait(m_db->addRemoveFavLive(c));
        }
    }

    // On arrival the channel list has the keyboard, with its frame on the playing row; the arrows, Enter
    // (on the playing row: full screen) and Tab work from there; a letter starts the list's search, a
    // digit a channel number.
    void keyboardFromArrival()
    {
        QVERIFY(openFromDashboard());
        QQuickItem *list = channels();
        QCOMPARE(ui.focusedName(), QStringLiteral("channelList"));
        // The list makes its frame when it lays its rows out, at its next frame.
        const auto frame = [&] { return list->property("highlightItem").value<QQuickItem *>(); };
        QTRY_VERIFY(frame() && frame()->isVisible());
        // Rows are made as they come into sight: about a screenful of the 40.
        QVERIFY2(list->property("contentItem").value<QQuickItem *>()->childItems().size() < 25,
            "more row delegates than shown");
        const QString first = m_db->channelName();
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Return);
        QTRY_VERIFY(m_db->channelName() != first);
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        // Enter on the row playing: full screen; Escape: back to the list.
        const auto fullScreen
            = [&] { return ui.item(QStringLiteral("livePreview"))->property("fullScreen").toBool(); };
        ui.key(Qt::Key_Return);
        QTRY_VERIFY(fullScreen());
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(!fullScreen());
        QTRY_COMPARE(ui.focusedName(), QStringLiteral("channelList"));

        ui.key(Qt::Key_Left);
        QCOMPARE(ui.focusedName(), QStringLiteral("categoryList"));
        const QStringList tabOrder = { "channelSearch", "channelList", "previewFocus", "liveHomeButton",
            "liveSortButton", "liveEpgButton", "liveSettingsButton", "liveLogoutButton", "categorySearch",
            "categoryList" };
        for (const QString &next : tabOrder) {
            ui.key(Qt::Key_Tab);
            QCOMPARE(ui.focusedName(), next);
        }
        for (int i = int(tabOrder.size()) - 2; i >= 0; --i) {
            ui.key(Qt::Key_Backtab);
            QCOMPARE(ui.focusedName(), tabOrder.at(i));
        }

        // On the channel list (Backtab reached the channel search; Enter there goes back to the list).
        ui.key(Qt::Key_Return);
        QCOMPARE(ui.focusedName(), QStringLiteral("channelList"));
        ui.type(QStringLiteral("wo"));
        QCOMPARE(ui.focusedName(), QStringLiteral("channelSearch"));
        QCOMPARE(m_db->liveChannelSearch(), QStringLiteral("wo"));
        QCOMPARE(ui.item(QStringLiteral("channelSearch"))->property("text").toString(), QStringLiteral("wo"));
        ui.key(Qt::Key_Return);
        QCOMPARE(ui.focusedName(), QStringLiteral("channelList"));
        QTRY_VERIFY(list->property("count").toInt() < 40);
        ui.key(Qt::Key_4);
        QCOMPARE(ui.item(QStringLiteral("typedNumber"))->property("text").toString(), QStringLiteral("4"));
        QCOMPARE(m_db->liveChannelSearch(), QStringLiteral("wo"));
    }

    // Enter while a channel number is typed finishes the number: that channel plays, once, and not the
    // focused row.
    void enterFinishesATypedNumber()
    {
        QVERIFY(openFromDashboard());
        QObject *logic = ui.find(QStringLiteral("liveLogic"));
        QVERIFY(logic);
        QSignalSpy opened(logic, SIGNAL(openStream(QString)));
        for (int i = 0; i < 5; ++i)
            ui.key(Qt::Key_Down);
        ui.key(Qt::Key_3);
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(m_db->channelName(), QStringLiteral("Metro News"));
        QTest::qWait(2000); // past the pause after which a typed number zaps by itself
        QCOMPARE(opened.size(), 1);
        QCOMPARE(m_db->channelName(), QStringLiteral("Metro News"));
    }

    // The category search typed on one visit is still what filters, and what the field shows, on the
    // next; Backspace and Escape in the field never leave the screen at once.
    void categorySearchShowsWhatFilters()
    {
        QVERIFY(openFromDashboard());
        ui.key(Qt::Key_Left);
        ui.type(QStringLiteral("sp"));
        QCOMPARE(ui.focusedName(), QStringLiteral("categorySearch"));
        QCOMPARE(m_db->searchLiveCategory(), QStringLiteral("sp"));
        QTRY_COMPARE(ui.item(QStringLiteral("categoryList"))->property("count").toInt(), 1); // Sports
        // Backspaces past the text stay in the field; Escape goes to the list, the next one leaves.
        for (int i = 0; i < 4; ++i)
            ui.key(Qt::Key_Backspace);
        QCOMPARE(ui.currentPage(), QStringLiteral("liveTVScreen"));
        QCOMPARE(ui.focusedName(), QStringLiteral("categorySearch"));
        ui.type(QStringLiteral("sp"));
        ui.key(Qt::Key_Escape);
        QCOMPARE(ui.focusedName(), QStringLiteral("categoryList"));
        QCOMPARE(m_db->searchLiveCategory(), QStringLiteral("sp"));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage(QStringLiteral("dashboardScreen")));
        QTRY_COMPARE(ui.focusedName(), QStringLiteral("liveTvTile"));
        QVERIFY(openFromDashboard());
        QCOMPARE(ui.item(QStringLiteral("categorySearch"))->property("text").toString(),
            m_db->searchLiveCategory());
        QCOMPARE(ui.item(QStringLiteral("categoryList"))->property("count").toInt(), 1);
    }

    // A heart given in a long list (Space, Delete or a click): the list keeps its focused row and its
    // scroll position, whether the row stays (ALL: the heart fills) or goes (FAVOURITES: the heart taken
    // back).
    void heartKeepsTheFocusedRowAndScroll()
    {
        QVERIFY(openFromDashboard());
        QQuickItem *list = channels();
        const auto tapHeart = [&](int row) {
            QQuickItem *mark = child(rowOf(list, row), QStringLiteral("channelMark"));
            QVERIFY(mark);
            ui.click(mark);
        };
        const auto heartPicture = [&](int row) {
            QQuickItem *heart = child(rowOf(list, row), QStringLiteral("channelHeart"));
            return heart ? heart->property("source").toUrl().fileName() : QString();
        };
        // Down to row 30, back up to 25: the focused row is inside the view, not at its edge (where a
        // view that was reset would put it again).
        for (int i = 0; i < 30; ++i)
            ui.key(Qt::Key_Down);
        for (int i = 0; i < 5; ++i)
            ui.key(Qt::Key_Up);
        UiHarness::settle(200); // the view follows its current row at its next frame
        QCOMPARE(list->property("currentIndex").toInt(), 25);
        const qreal scrolled = list->property("contentY").toReal();
        QVERIFY(scrolled > 0);
        QCOMPARE(heartPicture(25), QStringLiteral("heart.png"));
        // Delete never adds a favourite; Space is the heart's click.
        ui.key(Qt::Key_Delete);
        UiHarness::settle(200);
        QCOMPARE(heartPicture(25), QStringLiteral("heart.png"));
        ui.key(Qt::Key_Space);
        QTRY_COMPARE(heartPicture(25), QStringLiteral("heart_filled.png"));
        UiHarness::settle(200);
        QCOMPARE(list->property("currentIndex").toInt(), 25);
        QCOMPARE(list->property("contentY").toReal(), scrolled);
        QCOMPARE(ui.focusedName(), QStringLiteral("channelList"));

        // Twenty more hearts (made as the heart does), then FAVOURITES by keyboard.
        for (int i = 0; i < 20; ++i)
            wait(m_db->addRemoveFavLive(m_db->allLiveChannels.at(i)));
        ui.key(Qt::Key_Left);
        QObject *categoryList = ui.find(QStringLiteral("categoryList"));
        while (categoryList->property("currentIndex").toInt() < 2)
            ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(list->property("count").toInt(), 21);
        UiHarness::settle(200); // the list goes to its top 50 ms after a category is chosen
        ui.key(Qt::Key_Right);
        QCOMPARE(ui.focusedName(), QStringLiteral("channelList"));
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        for (int i = 0; i < 18; ++i)
            ui.key(Qt::Key_Down);
        for (int i = 0; i < 4; ++i)
            ui.key(Qt::Key_Up);
        UiHarness::settle(200);
        const qreal favScrolled = list->property("contentY").toReal();
        QVERIFY(favScrolled > 0);
        QCOMPARE(heartPicture(14), QStringLiteral("heart_filled.png"));
        ui.key(Qt::Key_Delete);
        QTRY_COMPARE(list->property("count").toInt(), 20);
        UiHarness::settle(200);
        QCOMPARE(list->property("currentIndex").toInt(), 14);
        QCOMPARE(list->property("contentY").toReal(), favScrolled);
        tapHeart(14);
        QTRY_COMPARE(list->property("count").toInt(), 19);
        UiHarness::settle(200);
        QCOMPARE(list->property("currentIndex").toInt(), 14);
    }
};

ZENTORA_WINDOW_TEST_MAIN(TestLiveKeys)

#include "test_live_keys.moc"
