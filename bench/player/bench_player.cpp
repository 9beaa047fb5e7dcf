// The video engine against the mpv program, in the same run, on the demo server's live stream
// (1280x720, 25 frames a second, H.264 and AAC):
//  - open to first drawn frame: ours from open() until the window has shown the first new picture;
//    mpv's from writing "loadfile" to its IPC socket until its "playback-restart" event arrives (mpv
//    sends it once the first frame is shown and the sound started); both have their window and GPU
//    context ready before the open;
//  - CPU while playing in a 1280x720 window: this whole process against the mpv process, over the same
//    length of time after the same warm-up.
// Rounds alternate between the two so that load from elsewhere on the machine falls on both.
#include "demo_server.h"
#include "mpv_player.h"
#include "player_engine.h"
#include "test_environment.h"
#include "video_controller.h"
#include "video_view.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kFirstFrameRounds = 5;
constexpr int kCpuRounds = 2;
constexpr int kWarmUpMs = 2000;
constexpr int kCpuWindowMs = 10000;

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        spin(5);
    }
    return true;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void goal(const char *name, double measured, double limit)
{
    std::printf("GOAL %s measured=%.2f limit=%.2f %s\n", name, measured, limit, measured <= limit ? "ok" : "over");
    std::fflush(stdout);
}

double ownCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // Fields after the command name (which may hold spaces): state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The video view filling a 1280x720 window.
struct Window
{
    QQuickWindow window;
    VideoView *view = nullptr;
    int swaps = 0;

    Window()
    {
        window.resize(1280, 720);
        view = new VideoView(window.contentItem());
        view->setSize({1280, 720});
        view->setPauseInBackground(false);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { ++swaps; }, Qt::DirectConnection);
        window.show();
    }
};

// One player of ours, shown in the window, its render context made.
struct OurPlayer
{
    MpvPlayer player;
    VideoController controller{&player};
    Window &w;
    int frames = 0;

    explicit OurPlayer(Window &window) : w(window)
    {
        QObject::connect(&controller, &VideoController::frameRendered, [this] { ++frames; });
        w.view->setController(&controller);
        spinUntil([this] { return controller.renderReady(); }, 10000);
    }
    ~OurPlayer()
    {
        player.dispose();
        w.view->setController(nullptr);
        spin(50);
    }
};

// The mpv program with the same settings as our players where it matters for the figures. It starts
// idle with its window open (as our view has its render context before the first open) and is driven
// through its IPC socket, whose events tell when playback has restarted with the first frame shown.
struct MpvProgram
{
    QProcess process;
    QLocalSocket ipc;
    QString socketPath;
    QByteArray received;

    explicit MpvProgram(const QString &socket) : socketPath(socket)
    {
        QFile::remove(socketPath);
        QStringList args = {QStringLiteral("--no-config"),
                            QStringLiteral("--vo=gpu"),
                            QStringLiteral("--gpu-context=x11egl"),
                            QStringLiteral("--geometry=1280x720"),
                            QStringLiteral("--idle=yes"),
                            QStringLiteral("--force-window=immediate"),
                            QStringLiteral("--no-terminal"),
                            QStringLiteral("--load-scripts=no"),
                            QStringLiteral("--osc=no"),
                            QStringLiteral("--osd-level=0"),
                            QStringLiteral("--ytdl=no"),
                            QStringLiteral("--load-stats-overlay=no"),
                            QStringLiteral("--load-osd-console=no"),
                            QStringLiteral("--input-ipc-server=") + socketPath};
        if (PlayerEngine::headless())
            args += {QStringLiteral("--ao=null"), QStringLiteral("--hwdec=no"), QStringLiteral("--gpu-hwdec-interop=no")};
        process.start(QStringLiteral("mpv"), args);
        process.waitForStarted(5000);
        spinUntil(
            [this] {
                if (ipc.state() != QLocalSocket::ConnectedState)
                    ipc.connectToServer(socketPath);
                return ipc.waitForConnected(50);
            },
            10000);
        QObject::connect(&ipc, &QLocalSocket::readyRead, [this] { received += ipc.readAll(); });
        // Let the window appear and settle, as ours has.
        spin(500);
    }
    ~MpvProgram()
    {
        ipc.disconnectFromServer();
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    void load(const QString &url)
    {
        received.clear();
        ipc.write("{\"command\": [\"loadfile\", \"" + url.toUtf8() + "\"]}\n");
        ipc.flush();
    }
    bool restarted() const { return received.contains("\"playback-restart\""); }
};

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    PlayerEngine::initialize();

    DemoServer server;
    if (!server.start()) {
        std::fprintf(stderr, "demo server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QString url = server.baseUrl() + QStringLiteral("/live/demo/demo/1.ts");
    const QString socketPath = TestEnvironment::root() + QStringLiteral("/mpv-bench.socket");

    Window window;
    spinUntil([&] { return window.window.isExposed(); }, 5000);
    {
        // The first request makes the server generate its loop; neither side should pay for that.
        OurPlayer warm(window);
        warm.player.open(url);
        spinUntil([&] { return warm.frames > 0; }, 60000);
    }

    {
        // Creating a player runs on the UI thread (mpv_create and mpv_initialize): it must stay short.
        QList<double> creation;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            auto p = std::make_unique<MpvPlayer>();
            creation << double(t.nsecsElapsed()) / 1e6;
        }
        PlayerEngine::waitForTeardowns();
        std::printf("creating a player, ms (median of 5): %.1f\n", median(creation));
    }

    QList<double> ours, theirs;
    for (int round = 0; round < kFirstFrameRounds; ++round) {
        {
            OurPlayer p(window);
            QElapsedTimer t;
            int swapsAtFrame = -1;
            t.start();
            p.player.open(url);
            const bool drawn = spinUntil(
                [&] {
                    if (swapsAtFrame < 0 && p.frames > 0)
                        swapsAtFrame = window.swaps;
                    return swapsAtFrame >= 0 && window.swaps > swapsAtFrame;
                },
                20000);
            if (drawn)
                ours << double(t.nsecsElapsed()) / 1e6;
        }
        {
            MpvProgram mpv(socketPath);
            QElapsedTimer t;
            t.start();
            mpv.load(url);
            if (spinUntil([&] { return mpv.restarted(); }, 20000))
                theirs << double(t.nsecsElapsed()) / 1e6;
        }
    }
    std::printf("first frame, ms (ours):  %s\n", qPrintable([&] { QStringList s; for (double v : ours) s << QString::number(v, 'f', 0); return s.join(' '); }()));
    std::printf("first frame, ms (mpv):   %s\n", qPrintable([&] { QStringList s; for (double v : theirs) s << QString::number(v, 'f', 0); return s.join(' '); }()));

    QList<double> ourCpu, theirCpu;
    int ourFrames = 0;
    int ourSwaps = 0;
    for (int round = 0; round < kCpuRounds; ++round) {
        {
            OurPlayer p(window);
            p.player.open(url);
            spinUntil([&] { return p.frames > 0; }, 20000);
            spin(kWarmUpMs);
            const int framesBefore = p.frames;
            const int swapsBefore = window.swaps;
            const double before = ownCpuSeconds();
            spin(kCpuWindowMs);
            ourCpu << (ownCpuSeconds() - before) / (kCpuWindowMs / 1000.0);
            ourFrames = p.frames - framesBefore;
            ourSwaps = window.swaps - swapsBefore;
        }
        {
            MpvProgram mpv(socketPath);
            mpv.load(url);
            if (spinUntil([&] { return mpv.restarted(); }, 20000)) {
                spin(kWarmUpMs);
                const qint64 pid = mpv.process.processId();
                const double before = processCpuSeconds(pid);
                spin(kCpuWindowMs);
                const double after = processCpuSeconds(pid);
                if (before >= 0 && after >= 0)
                    theirCpu << (after - before) / (kCpuWindowMs / 1000.0);
            }
        }
    }
    std::printf("CPU while playing, cores (ours): %s  (%d frames drawn, %d window updates in %d s)\n",
                qPrintable([&] { QStringList s; for (double v : ourCpu) s << QString::number(v, 'f', 3); return s.join(' '); }()),
                ourFrames, ourSwaps, kCpuWindowMs / 1000);
    std::printf("CPU while playing, cores (mpv):  %s\n",
                qPrintable([&] { QStringList s; for (double v : theirCpu) s << QString::number(v, 'f', 3); return s.join(' '); }()));

    const bool complete = ours.size() == kFirstFrameRounds && theirs.size() == kFirstFrameRounds
        && ourCpu.size() == kCpuRounds && theirCpu.size() == kCpuRounds;
    if (!complete)
        std::printf("some rounds did not complete\n");
    const double firstFrameRatio = median(theirs) > 0 ? median(ours) / median(theirs) : 99;
    const double cpuRatio = median(theirCpu) > 0 ? median(ourCpu) / median(theirCpu) : 99;
    goal("player_first_frame_vs_mpv", firstFrameRatio, 1.2);
    goal("player_cpu_720p_vs_mpv", cpuRatio, 1.2);
    PlayerEngine::waitForTeardowns();
    return complete ? 0 : 1;
}
