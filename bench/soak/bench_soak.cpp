// A long session in the shipped window on the demo server, with real playback, to show that use does
// not make the program grow: log in, zap channel after channel in the live screen's full-screen player
// (Down, waiting each time for the new channel's picture), open and close the full-screen player again
// and again, and open movies with their information screens and go back.
//
// What is measured: the resident memory after the first 20 zaps against the one at the end, and the open
// descriptors (/proc/self/fd) and threads (/proc/self/task) at those two points. Both points are taken in
// the same state (the live screen, its preview playing), after a warm-up that has already used every
// part of the run once, so that thread pools and caches which rightly stay are in both counts.
//
// The demo catalogue has 40 channels: the zaps go down the list to its end and back up again, every key
// a change of channel. --quick runs fewer rounds, for trying it.
#include "../bench_report.h"
#include "demo_server.h"
#include "engine/mpv_player.h"
#include "engine/player_engine.h"
#include "engine/video_controller.h"
#include "engine/video_view.h"
#include "playback/player_qml.h"
#include "screens/common/navigator.h"
#include "screens/live/live_tv_screen.h"
#include "test_environment.h"
#include "ui_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include <malloc.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct Rounds
{
    int zaps = 500;
    int fullScreens = 200;
    int movies = 50;
    int minutes = 40; // the whole run, after which it counts as stuck
};

constexpr int kBaselineZaps = 20;
constexpr int kWarmUpMovies = 2;
constexpr int kWarmUpFullScreens = 2;
constexpr int kZapsPerReading = 40;
constexpr int kLongQuietMs = 40000;

struct Reading
{
    double residentMb = 0;
    int fds = 0;
    int threads = 0;
    QStringList threadNames;
};

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

int entries(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Thread names tell which part of the program a thread that stays belongs to.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll().trimmed());
    }
    names.sort();
    return names;
}

Reading read()
{
    return { residentMb(), entries(QStringLiteral("/proc/self/fd")),
        entries(QStringLiteral("/proc/self/task")), threadNames() };
}

// Names present more often in `after` than in `before`.
QStringList addedThreads(const Reading &before, const Reading &after)
{
    QStringList left = before.threadNames;
    QStringList added;
    for (const QString &name : after.threadNames)
        if (!left.removeOne(name)) added << name;
    return added;
}

// Threads of the program and its libraries, less the software renderer's shader-cache writers
// ("name:disk$N"): the driver starts those on demand when a burst of shaders is written to its disk cache, up
// to a fixed few, and they stay for the process; one started after the baseline is no growth of the
// program's.
int ownThreads(const QStringList &names)
{
    static const QRegularExpression cacheWriter(QStringLiteral(":disk\\$\\d+$"));
    return int(std::count_if(
        names.cbegin(), names.cend(), [](const QString &n) { return !cacheWriter.match(n).hasMatch(); }));
}

QElapsedTimer g_clock;

void step(const char *what, const Reading &r)
{
    std::printf("%7.1f s  %s: resident %.1f MB, %d descriptors, %d threads\n", g_clock.elapsed() / 1000.0,
        what, r.residentMb, r.fds, r.threads);
    std::fflush(stdout);
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "soak: %s\n", what);
    goal("soak_memory_growth_mb", 99999, 30);
    goal("soak_fd_growth", 99999, 0);
    goal("soak_thread_growth", 99999, 0);
    std::fflush(nullptr);
    std::_Exit(1);
}

bool waitFor(const std::function<bool()> &cond, int ms)
{
    return QTest::qWaitFor(cond, ms);
}

class Soak
{
public:
    explicit Soak(UiHarness &ui)
        : m_ui(ui)
    { }

    MpvPlayer *previewPlayer() const
    {
        auto *view = qobject_cast<VideoView *>(m_ui.find(QStringLiteral("livePreview")));
        return view && view->controller() ? view->controller()->player() : nullptr;
    }

    // The preview's player is playing the live screen's chosen channel.
    bool previewPlays() const
    {
        auto *logic = qobject_cast<LiveTVScreen *>(m_ui.find(QStringLiteral("liveLogic")));
        MpvPlayer *p = previewPlayer();
        return logic && p && !p->disposed() && p->playing() && !logic->playbackUrl().isEmpty()
            && p->lastUrl() == logic->playbackUrl();
    }

    bool fullScreen() const
    {
        QQuickItem *preview = m_ui.item(QStringLiteral("livePreview"));
        return preview && preview->property("fullScreen").toBool();
    }

    bool openLive()
    {
        m_ui.click(QStringLiteral("liveTvTile"));
        return m_ui.waitForPage(QStringLiteral("liveTVScreen"), 60000)
            && waitFor([&] { return previewPlays(); }, 30000);
    }

    bool home()
    {
        m_ui.key(Qt::Key_Escape);
        if (!m_ui.waitForPage(QStringLiteral("dashboardScreen"))) return false;
        PlayerEngine::waitForTeardowns();
        UiHarness::settle(500);
        return true;
    }

    bool enterFullScreen()
    {
        m_ui.click(QStringLiteral("livePreview"));
        return waitFor([&] { return fullScreen(); }, 5000);
    }

    bool leaveFullScreen()
    {
        // The first Escape may only close the controls or a number being typed.
        for (int i = 0; i < 3 && fullScreen(); ++i) {
            m_ui.key(Qt::Key_Escape);
            waitFor([&] { return !fullScreen(); }, 2000);
        }
        return !fullScreen();
    }

    // One key in the full-screen player, down the channel list or back up at its ends; true once the new
    // channel has restarted playback with its first picture.
    bool zap()
    {
        auto *logic = qobject_cast<LiveTVScreen *>(m_ui.find(QStringLiteral("liveLogic")));
        QQuickItem *list = m_ui.item(QStringLiteral("channelList"));
        MpvPlayer *player = previewPlayer();
        if (!logic || !list || !player) return false;
        const int count = list->property("count").toInt();
        const int at = logic->selectedChannelIndex();
        if (at + 1 >= count) m_down = false;
        if (at <= 0) m_down = true;
        bool restarted = false;
        QObject context;
        QObject::connect(player, &MpvPlayer::playbackRestarted, &context, [&] { restarted = true; });
        const QString before = logic->playbackUrl();
        m_ui.key(m_down ? Qt::Key_Down : Qt::Key_Up);
        return waitFor(
            [&] {
                return restarted && logic->playbackUrl() != before
                    && player->lastUrl() == logic->playbackUrl();
            },
            30000);
    }

    bool zaps(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (!zap()) {
                std::fprintf(stderr, "zap %d did not play its channel\n", i + 1);
                return false;
            }
            ++m_zaps;
        }
        return true;
    }

    bool fullScreens(int n)
    {
        for (int i = 0; i < n; ++i) {
            const bool opened = enterFullScreen();
            UiHarness::settle(150);
            if (!opened || !leaveFullScreen()) {
                std::fprintf(stderr, "full screen %d did not open and close\n", i + 1);
                return false;
            }
            UiHarness::settle(100);
            ++m_fullScreens;
        }
        return waitFor([&] { return previewPlays(); }, 20000);
    }

    // From the dashboard: the movies screen, n movies' information screens from the start of the grid
    // (each shown with its details, then Escape), and back to the dashboard.
    bool movies(int n)
    {
        m_ui.click(QStringLiteral("moviesTile"));
        QQuickItem *grid = nullptr;
        if (!m_ui.waitForPage(QStringLiteral("moviesScreen"), 60000)
            || !waitFor(
                [&] {
                    grid = m_ui.item(QStringLiteral("movieGrid"));
                    return grid && grid->property("count").toInt() > 0;
                },
                30000))
            return false;
        const int count = grid->property("count").toInt();
        for (int i = 0; i < n; ++i) {
            const int index = (m_movies + i) % count;
            QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
            UiHarness::settle(100);
            QQuickItem *tile = nullptr;
            QMetaObject::invokeMethod(
                grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, index));
            if (!tile) return false;
            m_ui.click(tile);
            if (!m_ui.waitForPage(QStringLiteral("movieInformationScreen"))
                || !waitFor([&] { return !Navigator::instance().loaderShown(); }, 35000)) {
                std::fprintf(stderr, "movie %d: no information screen\n", index + 1);
                return false;
            }
            UiHarness::settle(300);
            m_ui.key(Qt::Key_Escape);
            if (!m_ui.waitForPage(QStringLiteral("moviesScreen"))) return false;
            UiHarness::settle(100);
        }
        m_movies += n;
        m_ui.key(Qt::Key_Escape);
        if (!m_ui.waitForPage(QStringLiteral("dashboardScreen"))) return false;
        UiHarness::settle(300);
        return true;
    }

    // What is left to settle before a reading: players let go, queued work done. The two readings that
    // are compared wait longer, until idle pool threads (30 s) and idle connections have gone.
    static Reading quiet(int ms = 3000)
    {
        PlayerEngine::waitForTeardowns();
        UiHarness::settle(ms);
        return read();
    }

    int m_zaps = 0, m_fullScreens = 0, m_movies = 0;

private:
    UiHarness &m_ui;
    bool m_down = true;
};

} // namespace

int main(int argc, char **argv)
{
    Rounds rounds;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) rounds = { 60, 20, 8, 10 };
    // A step that never ends is a failure of the run, not a reason to hang the benchmarks.
    std::thread([minutes = rounds.minutes] {
        std::this_thread::sleep_for(std::chrono::minutes(minutes));
        fail("the run did not end in time");
    }).detach();

    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    UiHarness::prepareGraphics();
    QGuiApplication app(argc, argv);
    PlayerEngine::initialize();
    g_clock.start();

    DemoServer server;
    if (!server.start()) fail("the demo server did not start");
    UiHarness ui;
    UiHarness::registerOnce();
    ZentoraPlayer::registerQmlTypes();
    if (!ui.load({ 1280, 720 }) || !ui.waitForPage(QStringLiteral("loginScreen")))
        fail("the window did not open on the login screen");
    step("login screen", read());

    ui.click(QStringLiteral("userNameField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("passwordField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("serverField"));
    ui.type(server.baseUrl());
    ui.click(QStringLiteral("loginButton"));
    if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) fail("no dashboard after the login");
    UiHarness::settle(500);

    // ---- Warm-up: every part of the run once ---------------------------------------------------------
    Soak soak(ui);
    if (!soak.movies(kWarmUpMovies)) fail("the warm-up movies did not open");
    if (!soak.openLive()) fail("the live screen did not play");
    if (!soak.enterFullScreen()) fail("the preview did not go full screen");
    if (!soak.zaps(kBaselineZaps)) fail("the first zaps did not play");
    if (!soak.leaveFullScreen()) fail("full screen did not close");
    if (!soak.fullScreens(kWarmUpFullScreens)) fail("the warm-up full screens failed");
    // The first opening also downloads and installs the guide, on threads and connections of its own.
    auto *logic = qobject_cast<LiveTVScreen *>(ui.find(QStringLiteral("liveLogic")));
    if (!logic || !waitFor([&] { return logic->epgLoaded(); }, 120000)) fail("the guide did not load");
    const Reading baseline = Soak::quiet(kLongQuietMs);
    step("after the first zaps (baseline)", baseline);

    // ---- The run -------------------------------------------------------------------------------------
    if (!soak.enterFullScreen()) fail("the preview did not go full screen");
    // Readings on the way tell a level that is reached from a steady climb.
    for (int left = rounds.zaps - kBaselineZaps; left > 0; left -= kZapsPerReading) {
        if (!soak.zaps(std::min(left, kZapsPerReading))) fail("the zaps did not play");
        std::printf(
            "%7.1f s  %d zaps: resident %.1f MB\n", g_clock.elapsed() / 1000.0, soak.m_zaps, residentMb());
        std::fflush(stdout);
    }
    if (!soak.leaveFullScreen()) fail("full screen did not close");
    step("after the zaps", Soak::quiet());
    if (!soak.fullScreens(rounds.fullScreens - kWarmUpFullScreens)) fail("the full screens failed");
    step("after the full screens", Soak::quiet());
    if (!soak.home()) fail("no way back to the dashboard");
    if (!soak.movies(rounds.movies - kWarmUpMovies)) fail("the movies did not open");
    step("after the movies", Soak::quiet());
    // The same state as the baseline: the live screen, its preview playing.
    if (!soak.openLive()) fail("the live screen did not play again");
    const Reading end = Soak::quiet(kLongQuietMs);
    step("at the end", end);
    if (const QStringList added = addedThreads(baseline, end); !added.isEmpty())
        std::printf("threads added since the baseline: %s\n", qPrintable(added.join(QStringLiteral(", "))));

    // How much of the end's resident memory is freed heap the allocator keeps for reuse.
    malloc_trim(0);
    std::printf("at the end, freed heap handed back: resident %.1f MB\n", residentMb());
    std::printf("%d zaps, %d full screens opened and closed, %d movie information screens\n", soak.m_zaps,
        soak.m_fullScreens, soak.m_movies);
    goal("soak_memory_growth_mb", end.residentMb - baseline.residentMb, 30);
    goal("soak_fd_growth", end.fds - baseline.fds, 0);
    goal("soak_thread_growth", ownThreads(end.threadNames) - ownThreads(baseline.threadNames), 0);
    // As the program leaves: without tearing the scene and its player down.
    std::fflush(nullptr);
    std::_Exit(0);
}
