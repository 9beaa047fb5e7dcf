// Zapping on the live screen against the mpv program, in the same run, on the demo server's live
// channels (each its own 1280x720 H.264 + AAC stream):
//  - ours: a live screen and its player in a 1280x720 window play a channel; from the screen's "next
//    channel" until the player reported the new item restarted and the window swapped a frame showing
//    its first picture, whichever came later;
//  - mpv: the program plays the same channel in its own window; from writing "loadfile" of the next
//    channel's address to its IPC socket until its "playback-restart" event.
// Both have played the first channel for the same time before the zap, and rounds alternate between
// the two so that load from elsewhere on the machine falls on both.
//
// A zap waits first for the old stream's read to return, which it does when the server's next packets
// come (or after ffmpeg's 100 ms poll): the zap's moment against the stream's packets counts for tens
// of milliseconds. So each round zaps after its own spread of extra milliseconds over 100, the same on
// both sides, on a precise timer: a coarse one fired in a wake-up of our own process, which our
// playback's pictures make, so our zaps came just after a packet, and waited longest.
#include "../player/player_bench_support.h"
#include "demo_server.h"
#include "engine/mpv_library.h"
#include "playback/screen_player.h"
#include "screens/live/live_tv_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSGRendererInterface>

#include <atomic>
#include <limits>

using namespace bench;

namespace {

constexpr int kChannels = 6;
constexpr int kRounds = 9;
constexpr int kPlayBeforeZapMs = 1500;

// How long a round plays before its zap.
int playBeforeZapMs(int round)
{
    return kPlayBeforeZapMs + (round * 37) % 100;
}

void spinPrecisely(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The channels stored as a download leaves them, so that zapping also records "CONTINUE WATCHING" in
// the database as it does in the program.
void store()
{
    DbHelper writer;
    QList<LiveCategory> categories;
    for (const QString &id : { DbHelper::kAll, DbHelper::kRecent, DbHelper::kFav }) {
        LiveCategory c;
        c.userid = QStringLiteral("u");
        c.categoryId = id;
        c.categoryName = id;
        categories << c;
    }
    LiveCategory news;
    news.userid = QStringLiteral("u");
    news.categoryId = QStringLiteral("1");
    news.categoryName = QStringLiteral("News");
    categories << news;
    QList<LiveChannel> channels;
    for (int i = 1; i <= kChannels; ++i) {
        LiveChannel c;
        c.userid = QStringLiteral("u");
        c.num = i;
        c.name = QStringLiteral("Channel %1").arg(i);
        c.streamId = i;
        c.categoryId = QStringLiteral("1");
        c.oldCategoryId = QStringLiteral("1");
        channels << c;
    }
    wait(writer.replaceCategories(QStringLiteral("LIVE_CATEGORY"), QStringLiteral("u"), categories));
    wait(writer.replaceItems(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("u"), channels, {}));
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess();
    QGuiApplication app(argc, argv);
    PlayerEngine::initialize();
    // Open now, as the program has it open by the time its first player is asked for.
    MpvLibrary::load();
    DemoServer server;
    if (!startServer(server)) return 1;
    auto &g = GlobalMethodsVarialbles::instance();
    g.serverUrl = server.baseUrl();
    g.userInfo.username = QStringLiteral("demo");
    g.userInfo.password = QStringLiteral("demo");
    g.userInfo.recordid = QStringLiteral("u");
    DbHelper::setDatabasePath(TestEnvironment::root() + QStringLiteral("/zap.db"));
    store();
    const auto url = [&](int streamId) {
        return server.baseUrl() + QStringLiteral("/live/demo/demo/%1.ts").arg(streamId);
    };
    const QString socketPath = TestEnvironment::root() + QStringLiteral("/mpv-zap.socket");

    Window window;
    spinUntil([&] { return window.window.isExposed(); }, 5000);
    {
        // The server makes each channel's loop at its first request; neither side should pay for that.
        OurPlayer warm(window);
        for (int i = 1; i <= kChannels; ++i) {
            bool restarted = false;
            auto c = QObject::connect(&warm.player, &MpvPlayer::playbackRestarted, [&] { restarted = true; });
            warm.player.open(url(i));
            spinUntil([&] { return restarted; }, 60000);
            QObject::disconnect(c);
        }
    }

    QList<double> ours, theirs, oursRestart;
    for (int round = 0; round < kRounds; ++round) {
        const int from = round % (kChannels - 1); // row, and stream id - 1
        {
            DbHelper db;
            LiveTVScreen screen;
            screen.setDb(&db);
            wait(screen.open());
            db.selectChannelCatWise(DbHelper::kAll);
            ScreenPlayer live;
            live.setDb(&db);
            live.setSource(&screen);
            live.setVideoView(window.view);
            PlayerCore *core = live.core();
            spinUntil([&] { return core->videoController()->renderReady(); }, 10000);
            MpvPlayer *player = core->player();
            bool started = false;
            bool restarted = false;
            int swapsAtFrame = -1;
            QObject::connect(player, &MpvPlayer::itemStarted, [&] { started = true; });
            QObject::connect(player, &MpvPlayer::playbackRestarted, [&] { restarted = started; });
            QObject::connect(core->videoController(), &VideoController::frameRendered, [&] {
                if (restarted && swapsAtFrame < 0) swapsAtFrame = window.swaps;
            });
            screen.chooseChannel(from);
            spinUntil([&] { return swapsAtFrame >= 0; }, 20000);
            spinPrecisely(playBeforeZapMs(round));
            // The swap that first showed a picture of the next channel is found on the render thread,
            // where the picture count it sees is the one drawn into that frame (the queued notice of a
            // picture arrives after its swap). Pictures count from the new item's start on.
            VideoSurface *surface = window.view->surface();
            QElapsedTimer t;
            t.start();
            const auto now = [&] { return double(t.nsecsElapsed()) / 1e6; };
            std::atomic<quint64> picturesAtStart { std::numeric_limits<quint64>::max() };
            std::atomic<double> shown { -1 };
            const auto swapped = QObject::connect(
                &window.window, &QQuickWindow::frameSwapped, &window.window,
                [&] {
                    if (shown.load() < 0 && surface->picturesDrawn() > picturesAtStart.load())
                        shown.store(now());
                },
                Qt::DirectConnection);
            double restartedAt = -1;
            const auto onStart = QObject::connect(
                player, &MpvPlayer::itemStarted, [&] { picturesAtStart.store(surface->picturesDrawn()); });
            const auto onRestart = QObject::connect(player, &MpvPlayer::playbackRestarted, [&] {
                if (picturesAtStart.load() != std::numeric_limits<quint64>::max() && restartedAt < 0)
                    restartedAt = now();
            });
            const double zapped = now();
            screen.playNextPrevious(true);
            if (spinUntil([&] { return restartedAt >= 0 && shown.load() >= 0; }, 20000)) {
                ours << std::max(restartedAt, shown.load()) - zapped;
                oursRestart << restartedAt - zapped;
            }
            QObject::disconnect(swapped);
            QObject::disconnect(onStart);
            QObject::disconnect(onRestart);
            live.release();
            window.view->setController(nullptr);
            spin(50);
        }
        {
            MpvProgram mpv(socketPath);
            mpv.load(url(from + 1));
            spinUntil([&] { return mpv.restarted(); }, 20000);
            spinPrecisely(playBeforeZapMs(round));
            QElapsedTimer t;
            t.start();
            mpv.load(url(from + 2));
            if (spinUntil([&] { return mpv.restarted(); }, 20000)) theirs << double(t.nsecsElapsed()) / 1e6;
        }
    }
    std::printf("zap to first frame, ms (ours): %s\n", qPrintable(joined(ours, 0)));
    std::printf("zap to first frame, ms (mpv):  %s\n", qPrintable(joined(theirs, 0)));
    std::printf("of ours, zap to playback-restart, ms: %s\n", qPrintable(joined(oursRestart, 0)));
    const bool complete = ours.size() == kRounds && theirs.size() == kRounds;
    if (!complete) std::printf("some rounds did not complete\n");
    goal("live_zap_first_frame_vs_mpv", median(theirs) > 0 ? median(ours) / median(theirs) : 99, 1.2);
    PlayerEngine::waitForTeardowns();
    return complete ? 0 : 1;
}
