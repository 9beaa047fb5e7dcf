// The shipped window's players against the mpv program, in the same run, on the demo server (after a
// login and the downloads, as a user gets there):
//  - a movie: from Enter on PLAY of the movie information screen until the movie player reported
//    "playback-restart" and the window swapped a frame showing its picture; mpv from writing "loadfile"
//    of the same address to its IPC socket until its "playback-restart" event;
//  - CPU while the live screen's preview plays a 1280x720 channel (the video drawn into the window
//    through its own buffer, the lists around it), against mpv playing the same stream in a window of
//    the preview's size; and with the preview in full screen, against mpv in a 1280x720 window. The
//    whole of this process is counted against the whole mpv process, over the same length of time
//    after the same warm-up. Ours is also printed by kind of thread (the software rasteriser's workers
//    are the drawing), with the window's frames and the video's pictures per second.
// Rounds alternate between the two so that load from elsewhere on the machine falls on both.
#include "demo_server.h"
#include "player_bench_support.h"
#include "screens/common/navigator.h"
#include "screens/live/live_tv_screen.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "ui_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <atomic>
#include <cstdlib>

using namespace bench;

namespace {

constexpr int kFirstFrameRounds = 5;
constexpr int kCpuRounds = 4;
constexpr int kWarmUpMs = 2000;
constexpr int kCpuWindowMs = 10000;
constexpr qint64 kMovie = 1001;

bool fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// Where the time of our side goes: the player's page current, its video ready to draw, the item
// started loading, the restart, the first picture shown.
struct Stages
{
    QList<double> page, renderReady, started, restarted, shown;
};

// Ours: Enter on PLAY, then the new player's restart and the window's swap of a frame showing a picture
// of the movie, whichever comes later. The swap is read on the render thread, where the picture count
// it sees is the one drawn into that frame (the queued notice of a picture arrives after its swap).
double moviePlay(UiHarness &ui, DbHelper *db, Stages &stages)
{
    // A resume position would seek first: each round starts the movie from the beginning.
    for (MovieModel &m : db->allMovies)
        if (m.streamId == kMovie) m.recentlyWatched = 0;
    QQuickWindow *window = ui.window();
    // Started before the render thread may read it.
    QElapsedTimer t;
    t.start();
    const auto now = [&] { return double(t.nsecsElapsed()) / 1e6; };
    std::atomic<VideoSurface *> surface { nullptr };
    std::atomic<double> pictureShown { -1 };
    auto swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            VideoSurface *s = surface.load();
            if (pictureShown.load() < 0 && s && s->picturesDrawn() > 0) pictureShown.store(now());
        },
        Qt::DirectConnection);
    VideoController *watched = nullptr;
    const double pressed = now();
    ui.key(Qt::Key_Return);
    double page = -1, ready = -1, started = -1, restartedAt = -1;
    QList<QMetaObject::Connection> conns;
    const bool shown = spinUntil(
        [&] {
            if (page < 0 && ui.currentPage() == QStringLiteral("moviePlayerScreen")) page = now();
            if (watched && ready < 0 && watched->renderReady()) ready = now();
            if (!watched) {
                auto *view = qobject_cast<VideoView *>(ui.find(QStringLiteral("movieVideo")));
                if (view && view->controller() && view->controller()->player() && view->surface()) {
                    watched = view->controller();
                    surface.store(view->surface());
                    conns << QObject::connect(watched->player(), &MpvPlayer::itemStarted, [&] {
                        if (started < 0) started = now();
                    });
                    conns << QObject::connect(watched->player(), &MpvPlayer::playbackRestarted, [&] {
                        if (restartedAt < 0) restartedAt = now();
                    });
                }
            }
            return restartedAt >= 0 && pictureShown.load() >= 0;
        },
        30000);
    QObject::disconnect(swapped);
    const double ms = shown ? std::max(restartedAt, pictureShown.load()) - pressed : -1;
    for (const auto &c : std::as_const(conns))
        QObject::disconnect(c);
    if (shown) {
        stages.page << page - pressed;
        stages.renderReady << ready - pressed;
        stages.started << started - pressed;
        stages.restarted << restartedAt - pressed;
        stages.shown << pictureShown.load() - pressed;
    }
    // Back to the information screen, the player gone.
    ui.key(Qt::Key_Escape);
    ui.waitForPage(QStringLiteral("movieInformationScreen"));
    PlayerEngine::waitForTeardowns();
    UiHarness::settle(500);
    return ms;
}

double theirFirstFrame(const QString &socketPath, const QString &url)
{
    MpvProgram mpv(socketPath);
    QElapsedTimer t;
    t.start();
    mpv.load(url);
    return spinUntil([&] { return mpv.restarted(); }, 30000) ? double(t.nsecsElapsed()) / 1e6 : -1;
}

// The whole process's cores over the window; `shares` gets them by kind of thread and the window's
// frames and video pictures per second (what a scene drawn more often than the video costs shows there).
double ourCpu(QQuickWindow *window, VideoView *view, QString &shares)
{
    spin(kWarmUpMs);
    int swaps = 0, pictures = 0;
    auto swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&] { ++swaps; }, Qt::DirectConnection);
    auto drawn = QObject::connect(view, &VideoView::frameRendered, [&] { ++pictures; });
    const auto threadsBefore = ownCpuByThread();
    const double before = ownCpuSeconds();
    spin(kCpuWindowMs);
    const double cores = (ownCpuSeconds() - before) / (kCpuWindowMs / 1000.0);
    const double seconds = kCpuWindowMs / 1000.0;
    shares = cpuShares(threadsBefore, ownCpuByThread(), seconds)
        + QStringLiteral("; window frames/s %1, video pictures/s %2")
              .arg(swaps / seconds, 0, 'f', 1)
              .arg(pictures / seconds, 0, 'f', 1);
    QObject::disconnect(swapped);
    QObject::disconnect(drawn);
    return cores;
}

double theirCpu(const QString &socketPath, const QString &url, QSize size)
{
    MpvProgram mpv(socketPath, size);
    mpv.load(url);
    if (!spinUntil([&] { return mpv.restarted(); }, 30000)) return -1;
    spin(kWarmUpMs);
    const qint64 pid = mpv.process.processId();
    const double before = processCpuSeconds(pid);
    spin(kCpuWindowMs);
    const double after = processCpuSeconds(pid);
    return before >= 0 && after >= 0 ? (after - before) / (kCpuWindowMs / 1000.0) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    UiHarness::prepareGraphics();
    QGuiApplication app(argc, argv);
    DbHelper *db = UiHarness::registerOnce();
    DemoServer server;
    if (!startServer(server)) return 1;
    const QString socketPath = TestEnvironment::root() + QStringLiteral("/mpv-window.socket");

    UiHarness ui;
    if (!ui.load({ 1280, 720 }) || !ui.waitForPage(QStringLiteral("loginScreen"))) {
        fail("the window did not open on the login screen");
        return 1;
    }
    ui.click(QStringLiteral("userNameField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("passwordField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("serverField"));
    ui.type(server.baseUrl());
    ui.click(QStringLiteral("loginButton"));
    if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) {
        fail("no dashboard after the login");
        return 1;
    }
    UiHarness::settle(500);

    // ---- A movie from PLAY ---------------------------------------------------------------------------
    // From the LIVE TV tile one step right to MOVIES; Enter downloads and opens. Typing finds the movie.
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Return);
    QQuickItem *grid = nullptr;
    if (!ui.waitForPage(QStringLiteral("moviesScreen"), 60000)
        || !QTest::qWaitFor(
            [&] {
                grid = ui.item(QStringLiteral("movieGrid"));
                return grid && grid->property("count").toInt() > 0;
            },
            30000)) {
        fail("the movies screen did not show its movies");
        return 1;
    }
    ui.type(QStringLiteral("voyage"));
    if (!QTest::qWaitFor([&] { return grid->property("count").toInt() == 1; }, 5000)) {
        fail("typing did not find the movie");
        return 1;
    }
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Return);
    if (!ui.waitForPage(QStringLiteral("movieInformationScreen"))
        || !QTest::qWaitFor([&] { return !Navigator::instance().loaderShown(); }, 35000)) {
        fail("the movie information screen did not show");
        return 1;
    }
    UiHarness::settle(500);
    QString movieUrl;
    for (const MovieModel &m : std::as_const(db->allMovies))
        if (m.streamId == kMovie)
            movieUrl = server.baseUrl()
                + QStringLiteral("/movie/demo/demo/%1.%2")
                      .arg(kMovie)
                      .arg(m.containerExtension.value_or(QString()));
    // The server makes the movie's media at its first request; neither side should pay for that.
    theirFirstFrame(socketPath, movieUrl);

    QList<double> ours, theirs;
    Stages stages;
    for (int round = 0; round < kFirstFrameRounds; ++round) {
        const double our = moviePlay(ui, db, stages);
        if (our >= 0) ours << our;
        const double their = theirFirstFrame(socketPath, movieUrl);
        if (their >= 0) theirs << their;
    }
    std::printf("movie PLAY to first frame, ms (ours): %s\n", qPrintable(joined(ours, 0)));
    std::printf("movie open to first frame, ms (mpv):  %s\n", qPrintable(joined(theirs, 0)));
    std::printf(
        "ours, medians in ms from Enter: page current %.0f, video ready to draw %.0f, item started %.0f, "
        "restart %.0f, first picture shown %.0f\n",
        median(stages.page), median(stages.renderReady), median(stages.started), median(stages.restarted),
        median(stages.shown));

    // ---- The live screen's preview and its full screen -----------------------------------------------
    // Back to the dashboard; Enter on LIVE TV downloads the channels and opens the screen, whose first
    // channel plays in the preview.
    ui.key(Qt::Key_Escape);
    ui.waitForPage(QStringLiteral("moviesScreen"));
    UiHarness::settle(400);
    ui.key(Qt::Key_Escape);
    if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) {
        fail("no way back to the dashboard");
        return 1;
    }
    UiHarness::settle(500);
    ui.key(Qt::Key_Left);
    ui.key(Qt::Key_Return);
    auto *preview = qobject_cast<VideoView *>(ui.find(QStringLiteral("livePreview")));
    if (!ui.waitForPage(QStringLiteral("liveTVScreen"), 60000)
        || !spinUntil(
            [&] {
                preview = qobject_cast<VideoView *>(ui.find(QStringLiteral("livePreview")));
                return preview && db->playing();
            },
            60000)) {
        fail("the live screen's preview did not play");
        return 1;
    }
    const QSize previewSize = preview->size().toSize();
    auto *live = qobject_cast<LiveTVScreen *>(ui.find(QStringLiteral("liveLogic")));
    const QString liveUrl = live ? live->playbackUrl() : QString();
    std::printf("preview %dx%d playing\n", previewSize.width(), previewSize.height());

    QList<double> ourPreview, theirPreview, ourFull, theirFull;
    QString shares;
    for (int round = 0; round < kCpuRounds; ++round) {
        ourPreview << ourCpu(ui.window(), preview, shares);
        std::printf("preview, cores by thread (ours): %s\n", qPrintable(shares));
        const double their = theirCpu(socketPath, liveUrl, previewSize);
        if (their > 0) theirPreview << their;
    }
    preview->enterFullScreen();
    spin(1000);
    for (int round = 0; round < kCpuRounds; ++round) {
        ourFull << ourCpu(ui.window(), preview, shares);
        std::printf("full screen, cores by thread (ours): %s\n", qPrintable(shares));
        const double their = theirCpu(socketPath, liveUrl, { 1280, 720 });
        if (their > 0) theirFull << their;
    }
    std::printf("CPU in the preview, cores (ours): %s\n", qPrintable(joined(ourPreview, 3)));
    std::printf("CPU in the preview's size, cores (mpv): %s\n", qPrintable(joined(theirPreview, 3)));
    std::printf("CPU in full screen, cores (ours): %s\n", qPrintable(joined(ourFull, 3)));
    std::printf("CPU in 1280x720, cores (mpv): %s\n", qPrintable(joined(theirFull, 3)));

    const bool complete = ours.size() == kFirstFrameRounds && theirs.size() == kFirstFrameRounds
        && theirPreview.size() == kCpuRounds && theirFull.size() == kCpuRounds;
    if (!complete) std::printf("some rounds did not complete\n");
    const auto ratio = [](const QList<double> &a, const QList<double> &b) {
        return median(b) > 0 ? median(a) / median(b) : 99;
    };
    goal("movie_play_first_frame_vs_mpv", ratio(ours, theirs), 1.1);
    goal("live_preview_cpu_720p_vs_mpv", ratio(ourPreview, theirPreview), 1.1);
    goal("live_full_screen_cpu_720p_vs_mpv", ratio(ourFull, theirFull), 1.1);
    // As the program leaves: without tearing the scene and its player down.
    std::fflush(nullptr);
    std::_Exit(complete ? 0 : 1);
}
