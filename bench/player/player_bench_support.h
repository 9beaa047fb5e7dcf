#pragma once
// What the player benchmarks share: waiting on the event loop, medians and GOAL lines, CPU readings,
// a 1280x720 window with our video view, one player of ours in it, and the mpv program driven through
// its IPC socket.
#include "../bench_report.h"
#include "../thread_cpu.h"
#include "demo_server.h"
#include "engine/mpv_player.h"
#include "engine/player_engine.h"
#include "engine/video_controller.h"
#include "engine/video_surface.h"
#include "engine/video_view.h"
#include "test_environment.h"
#include "util/memory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// Before the application object: files kept apart from the user's, and OpenGL for the video item.
inline void prepareProcess()
{
    TestEnvironment::isolate();
    Memory::configureAllocator();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

inline bool startServer(DemoServer &server)
{
    if (server.start()) return true;
    std::fprintf(stderr, "demo server: %s\n", qPrintable(server.errorString()));
    return false;
}

inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        spin(5);
    }
    return true;
}

inline double ownCpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    // Fields after the command name (which may hold spaces): state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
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
        view->setSize({ 1280, 720 });
        view->setPauseInBackground(false);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { ++swaps; }, Qt::DirectConnection);
        window.show();
    }
};

// One player of ours, shown in the window, its render context made.
struct OurPlayer
{
    MpvPlayer player;
    VideoController controller { &player };
    Window &w;
    int frames = 0;

    explicit OurPlayer(Window &window)
        : w(window)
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

    explicit MpvProgram(const QString &socket, QSize size = { 1280, 720 })
        : socketPath(socket)
    {
        QFile::remove(socketPath);
        QStringList args = { QStringLiteral("--no-config"), QStringLiteral("--vo=gpu"),
            QStringLiteral("--gpu-context=x11egl"),
            QStringLiteral("--geometry=%1x%2").arg(size.width()).arg(size.height()),
            QStringLiteral("--idle=yes"), QStringLiteral("--force-window=immediate"),
            QStringLiteral("--no-terminal"), QStringLiteral("--load-scripts=no"), QStringLiteral("--osc=no"),
            QStringLiteral("--osd-level=0"), QStringLiteral("--ytdl=no"),
            QStringLiteral("--load-stats-overlay=no"), QStringLiteral("--load-osd-console=no"),
            // The scalers our players pin: a newer mpv default must not change the comparison.
            QStringLiteral("--scale=bilinear"), QStringLiteral("--dscale=bilinear"),
            QStringLiteral("--cscale=bilinear"),
            // The decoder's threads, as our players have them.
            QStringLiteral("--vd-lavc-threads=%1").arg(MpvPlayer::decoderThreads()),
            QStringLiteral("--input-ipc-server=") + socketPath };
        if (PlayerEngine::headless())
            args += { QStringLiteral("--ao=null"), QStringLiteral("--hwdec=no"),
                QStringLiteral("--gpu-hwdec-interop=no") };
        process.start(QStringLiteral("mpv"), args);
        process.waitForStarted(5000);
        spinUntil(
            [this] {
                if (ipc.state() != QLocalSocket::ConnectedState) ipc.connectToServer(socketPath);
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
        if (!process.waitForFinished(5000)) process.kill();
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

inline QString joined(const QList<double> &values, int decimals)
{
    QStringList s;
    for (double v : values)
        s << QString::number(v, 'f', decimals);
    return s.join(QLatin1Char(' '));
}

} // namespace bench
