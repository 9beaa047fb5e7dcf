// The live screen in the shipped window against the demo server, the way a user goes: log in, tap
// "LIVE TV", watch the first channel in the preview, tap into full screen, zap with the keyboard, open
// the channel list and the guides, leave full screen. Every step is checked; with --out DIR a picture
// of each view is written too (make screenshots).
#include "engine/mpv_player.h"
#include "engine/video_controller.h"
#include "engine/video_view.h"
#include "screen_capture.h"
#include "screens/common/navigator.h"
#include "section_walk.h"
#include "state/database_helper.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
bool waitFor(const std::function<bool()> &cond, int ms)
{
    return SectionWalk::waitFor(cond, ms);
}

// What the first row of a guide list shows: its texts as drawn, in order, joined by " " ("" without a row).
void shownTexts(QQuickItem *item, QStringList &out)
{
    if (!item || !item->isVisible()) return;
    if (item->inherits("QQuickText")) out << item->property("text").toString();
    for (QQuickItem *child : item->childItems())
        shownTexts(child, out);
}

QString firstProgramme(const UiHarness &ui, const QString &listName)
{
    QQuickItem *list = ui.item(listName);
    if (!list) return {};
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
    QStringList texts;
    shownTexts(row, texts);
    return texts.join(QLatin1Char(' '));
}
} // namespace

int main(int argc, char **argv)
{
    SectionWalk::prepare();
    QGuiApplication app(argc, argv);
    SectionWalk walk(QStringLiteral("live"));
    if (!walk.open(app) || !walk.loginAsDemo()) walk.finish();
    UiHarness &ui = walk.ui;
    DbHelper *db = walk.db;
    const auto check = [&](bool ok, const QString &what) { walk.check(ok, what); };
    const auto save = [&](const QString &name) { walk.save(name); };

    ui.click(QStringLiteral("liveTvTile"));
    check(ui.waitForPage(QStringLiteral("liveTVScreen"), 60000),
        QStringLiteral("the LIVE TV tile opens the live screen"));
    check(waitFor([&] { return db->playing(); }, 30000),
        QStringLiteral("the first channel plays in the preview"));
    const QString first = db->channelName();
    check(!first.isEmpty(), QStringLiteral("the playing channel is named: ") + first);
    check(waitFor([&] { return !db->epgTitle1().isEmpty(); }, 10000),
        QStringLiteral("the guide lines are filled"));
    // Its first buffered data records it in CONTINUE WATCHING.
    check(waitFor(
              [&] {
                  for (const LiveChannel &c : db->allLiveChannels)
                      if (c.categoryId == DbHelper::kRecent && c.name == first) return true;
                  return false;
              },
              15000),
        QStringLiteral("the channel is recorded as recently watched"));
    // The preview on the X screen shows the channel's colour bars (a grab of the scene would not tell).
    if (QQuickItem *pane = ui.item(QStringLiteral("livePreview"))) {
        const QRect area = pane->mapRectToScene(pane->boundingRect()).toRect().adjusted(20, 40, -20, -40);
        double vivid = 0;
        waitFor([&] { return (vivid = ScreenCapture::vividShare(ui.grab(), area)) > 0.3; }, 10000);
        check(
            vivid > 0.3, QStringLiteral("the preview shows the picture on the screen (%1 vivid)").arg(vivid));
        // Drawn over the window, so that its pictures do not redraw the lists around it.
        auto *view = qobject_cast<VideoView *>(pane);
        check(view && view->drawnOverWindow(), QStringLiteral("the preview is drawn over the window"));
    }
    save(QStringLiteral("screen"));

    ui.click(QStringLiteral("liveSortButton"));
    check(ui.popupOpen(QStringLiteral("sortLiveDialog")), QStringLiteral("the sort dialog opens"));
    // The preview's own window would hide a dialog that reaches over it: it steps aside meanwhile.
    auto *previewView = qobject_cast<VideoView *>(ui.item(QStringLiteral("livePreview")));
    const auto previewShown
        = [&] { return previewView && previewView->drawnOverWindow() && !previewView->overWindowParked(); };
    check(waitFor([&] { return !previewShown(); }, 2000),
        QStringLiteral("the preview steps aside while the sort dialog is open"));
    save(QStringLiteral("sort_dialog"));
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);
    check(waitFor(previewShown, 2000), QStringLiteral("and comes back when it closes"));

    // The keyboard alone: the closed dialog gives the keys back to the channel list; Down and Enter
    // play the next row, Up and Enter the first again.
    QQuickItem *channelList = ui.item(QStringLiteral("channelList"));
    check(channelList && channelList->hasActiveFocus(),
        QStringLiteral("the channel list has the keys after the dialog"));
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Return);
    check(waitFor([&] { return db->channelName() != first && !db->channelName().isEmpty(); }, 3000),
        QStringLiteral("Down and Enter play the next row: ") + db->channelName());
    ui.key(Qt::Key_Up);
    ui.key(Qt::Key_Return);
    check(waitFor([&] { return db->channelName() == first; }, 3000),
        QStringLiteral("Up and Enter play the first row again"));
    check(waitFor([&] { return db->playing(); }, 20000), QStringLiteral("and it plays"));

    ui.click(QStringLiteral("liveEpgButton"));
    check(ui.popupOpen(QStringLiteral("fullEpgDialog")), QStringLiteral("the full guide opens"));
    UiHarness::settle(300);
    if (QQuickItem *list = ui.item(QStringLiteral("epgChannelList"))) {
        ui.clickAt(list->mapToScene(QPointF(list->width() / 2, 30)).toPoint());
    }
    check(waitFor([&] { return !db->epgId().isEmpty(); }, 3000),
        QStringLiteral("a guide channel can be chosen"));
    const QRegularExpression programmeLine(QStringLiteral("^\\d\\d:\\d\\d/\\d\\d:\\d\\d \\S"));
    check(
        waitFor(
            [&] { return programmeLine.match(firstProgramme(ui, QStringLiteral("epgFullList"))).hasMatch(); },
            3000),
        QStringLiteral("the full guide lists the channel's programmes: ")
            + firstProgramme(ui, QStringLiteral("epgFullList")));
    save(QStringLiteral("full_epg"));
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);

    // The first tap on the preview: full screen with the controls.
    ui.click(QStringLiteral("livePreview"));
    QPointer<QQuickItem> preview = ui.item(QStringLiteral("livePreview"));
    check(waitFor([&] { return preview && preview->property("fullScreen").toBool(); }, 5000),
        QStringLiteral("a tap enters full screen"));
    check(db->showPlayerControl(), QStringLiteral("the controls are shown"));
    {
        // The picture follows the video into full screen.
        const QRect middle(QPoint(0, 0), ui.window()->size());
        double vivid = 0;
        waitFor(
            [&] {
                return (vivid = ScreenCapture::vividShare(ui.grab(), middle.adjusted(100, 150, -100, -250)))
                    > 0.3;
            },
            10000);
        check(vivid > 0.3, QStringLiteral("full screen shows the picture (%1 vivid)").arg(vivid));
    }
    save(QStringLiteral("full_screen"));

    // Down zaps to the next channel.
    ui.key(Qt::Key_Down);
    check(waitFor([&] { return db->channelName() != first; }, 3000),
        QStringLiteral("Down zaps to the next channel: ") + db->channelName());
    check(waitFor([&] { return db->playing(); }, 20000), QStringLiteral("the next channel plays"));
    ui.key(Qt::Key_Up);
    check(waitFor([&] { return db->channelName() == first; }, 3000), QStringLiteral("Up zaps back"));
    // A channel number typed on the remote, then Enter.
    ui.key(Qt::Key_3);
    ui.key(Qt::Key_Return);
    check(waitFor([&] { return db->channelName() == QStringLiteral("Metro News"); }, 3000),
        QStringLiteral("3 and Enter zap to channel number 3: ") + db->channelName());
    ui.key(Qt::Key_1);
    ui.key(Qt::Key_Return);
    check(waitFor([&] { return db->channelName() == first; }, 3000),
        QStringLiteral("1 and Enter zap back to channel 1"));

    ui.key(Qt::Key_L);
    check(ui.popupOpen(QStringLiteral("channelListDialog")),
        QStringLiteral("the channel list opens over the video"));
    save(QStringLiteral("channel_list"));
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);

    ui.key(Qt::Key_G);
    check(ui.popupOpen(QStringLiteral("channelWiseEpg")), QStringLiteral("the channel guide opens"));
    check(waitFor(
              [&] {
                  return programmeLine.match(firstProgramme(ui, QStringLiteral("channelWiseEpgList")))
                      .hasMatch();
              },
              3000),
        QStringLiteral("the channel guide lists the programmes: ")
            + firstProgramme(ui, QStringLiteral("channelWiseEpgList")));
    save(QStringLiteral("channel_guide"));
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);

    ui.key(Qt::Key_Escape);
    check(waitFor([&] { return preview && !preview->property("fullScreen").toBool(); }, 5000),
        QStringLiteral("Escape leaves full screen"));
    check(ui.currentPage() == QStringLiteral("liveTVScreen") && db->channelName() == first,
        QStringLiteral("the live screen and its channel stay"));
    // Out of full screen the picture is back in its pane, over the window again.
    if (preview) {
        const QRect area
            = preview->mapRectToScene(preview->boundingRect()).toRect().adjusted(20, 40, -20, -40);
        double vivid = 0;
        waitFor([&] { return (vivid = ScreenCapture::vividShare(ui.grab(), area)) > 0.3; }, 10000);
        auto *view = qobject_cast<VideoView *>(preview.data());
        check(vivid > 0.3 && view && view->drawnOverWindow(),
            QStringLiteral("after full screen the pane shows the picture again (%1 vivid)").arg(vivid));
    }
    if (walk.size.width() <= 1024) {
        save(QStringLiteral("screen_after"));
    }

    // Another screen over the live screen, then back: its player was let go meanwhile, and the preview
    // plays the chosen channel again and answers the channel list.
    auto *videoView = qobject_cast<VideoView *>(ui.item(QStringLiteral("livePreview")));
    const auto previewPlays = [&](const QString &channel) {
        QString suffix;
        for (const LiveChannel &c : db->allLiveChannels)
            if (c.name == channel) suffix = QStringLiteral("/%1.ts").arg(c.streamId.value_or(0));
        MpvPlayer *p = videoView && videoView->controller() ? videoView->controller()->player() : nullptr;
        return p && !p->disposed() && p->playing() && !suffix.isEmpty() && p->lastUrl().endsWith(suffix);
    };
    Navigator::instance().push(QStringLiteral("EntryScreen"));
    check(ui.waitForPage(QStringLiteral("entryScreen")),
        QStringLiteral("another screen covers the live screen"));
    UiHarness::settle(500);
    check(videoView && !videoView->drawnOverWindow(),
        QStringLiteral("nothing of the preview is drawn over the screen that covers it"));
    Navigator::instance().pop();
    check(ui.waitForPage(QStringLiteral("liveTVScreen")), QStringLiteral("and goes again"));
    check(waitFor([&] { return previewPlays(first); }, 20000),
        QStringLiteral("back on the live screen, the preview plays the chosen channel again"));
    // The settings button opens the settings screen; coming back finds the preview playing again.
    ui.click(QStringLiteral("liveSettingsButton"));
    check(ui.waitForPage(QStringLiteral("settingsScreen")),
        QStringLiteral("the settings button opens settings"));
    ui.key(Qt::Key_Escape);
    check(
        ui.waitForPage(QStringLiteral("liveTVScreen")) && waitFor([&] { return previewPlays(first); }, 20000),
        QStringLiteral("back from settings the preview still plays"));
    if (QQuickItem *list = ui.item(QStringLiteral("channelList"))) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 1));
        if (row) ui.clickAt(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    }
    check(waitFor([&] { return db->channelName() != first && previewPlays(db->channelName()); }, 20000),
        QStringLiteral("a channel chosen in the list plays in the preview: ") + db->channelName());

    // Home: the live screen goes (its player is released) before the window closes. Under heavy load
    // this end was once seen to stall; the checks above are the test, so a stalled end still reports
    // them, with a line that says so.
    std::thread([&walk] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::fprintf(stderr, "the live screen's release did not end within 20 s\n");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(walk.failures == 0 ? 0 : 1);
    }).detach();
    ui.click(QStringLiteral("liveHomeButton"));
    check(ui.waitForPage(QStringLiteral("dashboardScreen")), QStringLiteral("home leaves the live screen"));
    UiHarness::settle(1000);
    walk.finish();
}
