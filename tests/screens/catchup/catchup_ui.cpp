// Catch-up in the shipped window against the demo server, by keyboard alone from the dashboard: the
// "CATCH UP" tile, an archive channel whose listing is empty (back with a message), a channel with an
// archive, its days and shows, a show playing full screen from its timeshift stream, the next show,
// a seek, and back to the same day. With --out DIR a picture of each view is written too.
#include "engine/mpv_player.h"
#include "engine/video_controller.h"
#include "engine/video_view.h"
#include "playback/player_core.h"
#include "screen_capture.h"
#include "section_walk.h"
#include "state/database_helper.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

namespace {
bool waitFor(const std::function<bool()> &cond, int ms)
{
    return SectionWalk::waitFor(cond, ms);
}

int currentOf(const UiHarness &ui, const QString &list)
{
    QQuickItem *item = ui.item(list);
    return item ? item->property("currentIndex").toInt() : -1;
}
} // namespace

int main(int argc, char **argv)
{
    SectionWalk::prepare();
    QGuiApplication app(argc, argv);
    SectionWalk walk(QStringLiteral("catchup"));
    if (!walk.open(app) || !walk.loginAsDemo()) walk.finish();
    UiHarness &ui = walk.ui;
    DbHelper *db = walk.db;
    const auto check = [&](bool ok, const QString &what) { walk.check(ok, what); };
    const auto save = [&](const QString &name) { walk.save(name); };

    // 1. The dashboard: from LIVE TV three tiles to the right, Enter.
    check(waitFor([&] { return ui.focusedName() == QStringLiteral("liveTvTile"); }, 5000),
        QStringLiteral("the LIVE TV tile has the keyboard"));
    for (int i = 0; i < 3; ++i)
        ui.key(Qt::Key_Right);
    check(ui.focusedName() == QStringLiteral("catchupTile"), QStringLiteral("Right three times: CATCH UP"));
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("catchupScreen"), 60000), QStringLiteral("CATCH UP opens catch-up"));

    // 2. The archive channels: channels 1-7, 12, 17, 22, 27, 32 and 37 of the demo catalogue.
    const QString grid = QStringLiteral("catchupChannelGrid");
    check(waitFor([&] { return walk.countOf(grid) == 13; }, 30000),
        QStringLiteral("ALL lists the 13 archive channels (%1)").arg(walk.countOf(grid)));
    check(waitFor([&] { return ui.focusedName() == grid; }, 3000),
        QStringLiteral("the channel grid has the keyboard on arrival (%1)").arg(ui.focusedName()));
    check(walk.countOf(QStringLiteral("catchupCategoryList")) >= 2,
        QStringLiteral("ALL and the categories with archive channels are listed"));
    save(QStringLiteral("channels"));

    // A letter typed on the grid searches the channels, whatever category is chosen.
    ui.type(QStringLiteral("jazz"));
    check(waitFor([&] { return walk.countOf(grid) == 1; }, 3000),
        QStringLiteral("typing \"jazz\" finds one channel (%1)").arg(walk.countOf(grid)));
    check(ui.focusedName() == QStringLiteral("catchupChannelSearch"), QStringLiteral("in the search field"));
    for (int i = 0; i < 4; ++i)
        ui.key(Qt::Key_Backspace);
    ui.key(Qt::Key_Down);
    check(waitFor([&] { return walk.countOf(grid) == 13 && ui.focusedName() == grid; }, 3000),
        QStringLiteral("the search emptied, Down goes back to all the channels"));
    // The grid may keep the found channel highlighted: back to its first channel by the arrows.
    for (int i = 0; i < 10 && currentOf(ui, grid) >= 2; ++i)
        ui.key(Qt::Key_Up);
    if (currentOf(ui, grid) == 1) ui.key(Qt::Key_Left);
    check(ui.focusedName() == grid && currentOf(ui, grid) == 0,
        QStringLiteral("the arrows lead to the first channel (%1)").arg(currentOf(ui, grid)));

    // Channel 7 keeps an archive but its listing is empty: back to the grid with a message.
    for (int i = 0; i < 3; ++i)
        ui.key(Qt::Key_Down);
    check(currentOf(ui, grid) == 6, QStringLiteral("Down three rows of two: the seventh channel"));
    ui.key(Qt::Key_Return);
    check(ui.waitForMessage(QStringLiteral("No catch-up available for this channel")),
        QStringLiteral("an empty listing says so"));
    // The days' page comes (the listing may have been read before it is in) and goes again.
    const auto daysPage = [&] { return ui.find(QStringLiteral("catchupDateList")) != nullptr; };
    waitFor(daysPage, 5000);
    check(waitFor([&] { return !daysPage() && ui.currentPage() == QStringLiteral("catchupScreen"); }, 10000),
        QStringLiteral("and returns to the channels"));
    check(waitFor([&] { return ui.focusedName() == grid; }, 3000),
        QStringLiteral("the grid has the keyboard again (%1)").arg(ui.focusedName()));

    // 3. The first channel's days and shows.
    // Every key reaches the grid: none goes to the emptied listing's page on its way out.
    QStringList trace;
    for (int i = 0; i < 3; ++i) {
        ui.key(Qt::Key_Up);
        trace << QStringLiteral("%1:%2").arg(ui.focusedName()).arg(currentOf(ui, grid));
    }
    check(currentOf(ui, grid) == 0,
        QStringLiteral("Up three rows: the first channel (%1)").arg(trace.join(QLatin1Char(' '))));
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("catchupDateList"), 15000), QStringLiteral("Enter opens its days"));
    const QString days = QStringLiteral("catchupDayList");
    const QString shows = QStringLiteral("catchupShowGrid");
    check(waitFor([&] { return walk.countOf(days) >= 3 && walk.countOf(shows) > 0; }, 15000),
        QStringLiteral("at least three days, and the newest day's shows at once (%1 days)")
            .arg(walk.countOf(days)));
    check(waitFor([&] { return ui.focusedName() == shows; }, 3000),
        QStringLiteral("the show grid has the keyboard (%1)").arg(ui.focusedName()));
    bool newestFirst = db->catchupDateList.size() >= 3;
    for (int i = 1; i < db->catchupDateList.size(); ++i) {
        const QDate a = QDate::fromString(
            db->catchupDateList.at(i - 1).categoryName.value_or(QString()), QStringLiteral("dd-MMM-yyyy"));
        const QDate b = QDate::fromString(
            db->catchupDateList.at(i).categoryName.value_or(QString()), QStringLiteral("dd-MMM-yyyy"));
        newestFirst = newestFirst && a.isValid() && b.isValid() && a > b;
    }
    check(newestFirst, QStringLiteral("the days run newest first, one entry each"));

    // Yesterday: its count is the shows it lists, and "Late Edition" (23:30-00:30) is its last show,
    // under the day it starts.
    ui.key(Qt::Key_Left);
    check(ui.focusedName() == days, QStringLiteral("Left goes to the days"));
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Return);
    check(waitFor([&] { return currentOf(ui, days) == 1 && !db->showList.isEmpty(); }, 3000),
        QStringLiteral("Down and Enter list the day before"));
    save(QStringLiteral("days"));
    const LiveCategory yesterday = db->catchupDateList.value(1);
    check(yesterday.totalChannel == db->showList.size() && walk.countOf(shows) == db->showList.size(),
        QStringLiteral("the day's count (%1) is the shows listed (%2)")
            .arg(yesterday.totalChannel)
            .arg(db->showList.size()));
    check(!db->showList.isEmpty() && db->showList.constLast().title == QStringLiteral("Late Edition")
            && db->showList.constLast().timeRange == QStringLiteral("23:30 - 00:30"),
        QStringLiteral("the programme across midnight is the last of the day it starts"));

    // 4. Play the day's second show.
    ui.key(Qt::Key_Right);
    check(ui.focusedName() == shows, QStringLiteral("Right goes to the shows"));
    ui.key(Qt::Key_Right);
    check(currentOf(ui, shows) == 1, QStringLiteral("Right: the second show"));
    const Show second = db->showList.value(1);
    const Show third = db->showList.value(2);
    ui.key(Qt::Key_Return);
    check(
        ui.waitForPage(QStringLiteral("catchupPlayerScreen"), 10000), QStringLiteral("Enter plays the show"));
    // Guarded: the player page goes when the show is left, and a later wait may still ask it.
    QPointer<VideoView> video = qobject_cast<VideoView *>(ui.item(QStringLiteral("catchupVideo")));
    const auto engine = [&]() -> MpvPlayer * {
        return video && video->controller() ? video->controller()->player() : nullptr;
    };
    const auto expectedUrl = [&](const Show &s) {
        const QDateTime start = QDateTime::fromString(s.start, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDateTime end = QDateTime::fromString(s.end, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return QStringLiteral("/timeshift/demo/demo/%1/%2/1.ts")
            .arg(start.secsTo(end) / 60)
            .arg(start.toString(QStringLiteral("yyyy-MM-dd:HH-mm")));
    };
    check(waitFor([&] { return engine() && engine()->playing(); }, 30000), QStringLiteral("the show plays"));
    check(engine() && engine()->lastUrl().endsWith(expectedUrl(second)),
        QStringLiteral("from its timeshift address (%1)").arg(expectedUrl(second)));
    check(video && video->isFullScreen(), QStringLiteral("full screen"));
    check(db->channelName()
            == yesterday.categoryName.value_or(QString()) + QStringLiteral(" - ") + second.title,
        QStringLiteral("titled with the day and the show: ") + db->channelName());
    if (QQuickWindow *w = ui.window()) {
        double vivid = 0;
        const QRect area(40, 80, w->width() - 80, w->height() - 240);
        waitFor([&] { return (vivid = ScreenCapture::vividShare(ui.grab(), area)) > 0.3; }, 10000);
        check(vivid > 0.3, QStringLiteral("the picture reaches the screen (%1 vivid)").arg(vivid));
    }
    save(QStringLiteral("player"));

    // Seeking: Right jumps ahead.
    check(waitFor([&] { return db->positionSlider() > 500; }, 10000), QStringLiteral("the position moves"));
    const double before = db->positionSlider();
    ui.key(Qt::Key_Right);
    check(waitFor([&] { return db->positionSlider() > before + 7000; }, 8000),
        QStringLiteral("Right seeks ahead (%1 -> %2 ms)").arg(before).arg(db->positionSlider()));

    // Down: the next show of the day, in the same player.
    ui.key(Qt::Key_Down);
    check(waitFor([&] { return engine() && engine()->lastUrl().endsWith(expectedUrl(third)); }, 5000),
        QStringLiteral("Down opens the next show (%1)").arg(expectedUrl(third)));
    check(db->channelName().endsWith(QStringLiteral(" - ") + third.title),
        QStringLiteral("and names it: ") + db->channelName());
    check(waitFor([&] { return engine() && engine()->playing(); }, 30000), QStringLiteral("and it plays"));
    ui.key(Qt::Key_Up);
    check(waitFor([&] { return engine() && engine()->lastUrl().endsWith(expectedUrl(second)); }, 5000),
        QStringLiteral("Up goes back to the show before"));

    // Escape: back to the same day's shows.
    ui.key(Qt::Key_Escape);
    check(
        ui.waitForPage(QStringLiteral("catchupDateList"), 10000), QStringLiteral("Escape leaves the player"));
    check(currentOf(ui, days) == 1 && db->catchupDateList.value(1).categoryName == yesterday.categoryName,
        QStringLiteral("on the same day"));
    check(waitFor([&] { return !engine() || engine()->disposed(); }, 5000),
        QStringLiteral("the player is let go"));
    check(waitFor([&] { return ui.focusedName() == shows; }, 3000),
        QStringLiteral("the show grid has the keyboard again (%1)").arg(ui.focusedName()));

    // 5. The same road with the mouse: the newest day, its first show, the next button, the back button.
    const auto clickRow = [&](const QString &list, int row) {
        QQuickItem *view = ui.item(list);
        QQuickItem *item = nullptr;
        if (view)
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        if (item) ui.clickAt(item->mapToScene(QPointF(item->width() / 3, 30)).toPoint());
        return item != nullptr;
    };
    check(clickRow(days, 0), QStringLiteral("the newest day can be clicked"));
    check(waitFor(
              [&] {
                  return currentOf(ui, days) == 0
                      && db->showList.size() == db->catchupDateList.value(0).totalChannel;
              },
              3000),
        QStringLiteral("a click lists the newest day's shows"));
    const Show clicked = db->showList.value(0);
    check(clickRow(shows, 0), QStringLiteral("its first show can be clicked"));
    check(ui.waitForPage(QStringLiteral("catchupPlayerScreen"), 10000),
        QStringLiteral("a click plays the show"));
    video = qobject_cast<VideoView *>(ui.item(QStringLiteral("catchupVideo")));
    check(waitFor([&] { return engine() && engine()->playing(); }, 30000)
            && engine()->lastUrl().endsWith(expectedUrl(clicked)),
        QStringLiteral("the clicked show plays (%1)").arg(expectedUrl(clicked)));
    const Show after = db->showList.value(1, clicked);
    if (!db->playerState()->controlsShown()) ui.click(QStringLiteral("videoTapArea"));
    ui.click(QStringLiteral("button_next"));
    check(waitFor([&] { return engine() && engine()->lastUrl().endsWith(expectedUrl(after)); }, 5000),
        QStringLiteral("the next button opens the next show (%1)").arg(expectedUrl(after)));
    if (!db->playerState()->controlsShown()) ui.click(QStringLiteral("videoTapArea"));
    ui.click(QStringLiteral("button_back"));
    check(ui.waitForPage(QStringLiteral("catchupDateList"), 10000),
        QStringLiteral("the back button leaves the player"));

    walk.finish();
}
