// The video engine against the mpv program, in the same run, on the demo server's live stream
// (1280x720, 25 frames a second, H.264 and AAC):
//  - open to first drawn frame: ours from open() until the player reported "playback-restart" for the
//    new item and the window swapped a frame showing its picture, whichever came later; mpv's from writing
//    "loadfile" to its IPC socket until its "playback-restart" event arrives; both have their window and GPU
//    context ready before the open;
//  - CPU while playing in a 1280x720 window: this whole process against the mpv process, over the same
//    length of time after the same warm-up.
// Rounds alternate between the two so that load from elsewhere on the machine falls on both.
// Both end on the same event: mpv's "playback-restart" (the first frame shown and the sound started);
// ours also waits for the window to swap a frame with the new picture.
#include "demo_server.h"
#include "engine/mpv_library.h"
#include "player_bench_support.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSGRendererInterface>

#include <atomic>

namespace {

constexpr int kFirstFrameRounds = 5;
constexpr int kCpuRounds = 4;
constexpr int kWarmUpMs = 2000;
constexpr int kCpuWindowMs = 10000;

} // namespace

using namespace bench;

int main(int argc, char **argv)
{
    prepareProcess();
    QGuiApplication app(argc, argv);
    PlayerEngine::initialize();
    // Open now, as the program has it open by the time its first player is asked for.
    MpvLibrary::load();
    DemoServer server;
    if (!startServer(server)) return 1;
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
            t.start();
            const auto now = [&] { return double(t.nsecsElapsed()) / 1e6; };
            // The swap is read on the render thread, where the picture count it sees is the one drawn
            // into that frame (the queued notice of a picture arrives after its swap).
            VideoSurface *surface = window.view->surface();
            const quint64 before = surface->picturesDrawn();
            std::atomic<double> shown { -1 };
            const auto swapped = QObject::connect(
                &window.window, &QQuickWindow::frameSwapped, &window.window,
                [&] {
                    if (shown.load() < 0 && surface->picturesDrawn() > before) shown.store(now());
                },
                Qt::DirectConnection);
            bool started = false;
            double restarted = -1;
            QObject::connect(&p.player, &MpvPlayer::itemStarted, [&] { started = true; });
            QObject::connect(&p.player, &MpvPlayer::playbackRestarted, [&] {
                if (started && restarted < 0) restarted = now();
            });
            const double opened = now();
            p.player.open(url);
            if (spinUntil([&] { return restarted >= 0 && shown.load() >= 0; }, 20000))
                ours << std::max(restarted, shown.load()) - opened;
            QObject::disconnect(swapped);
        }
        {
            MpvProgram mpv(socketPath);
            QElapsedTimer t;
            t.start();
            mpv.load(url);
            if (spinUntil([&] { return mpv.restarted(); }, 20000)) theirs << double(t.nsecsElapsed()) / 1e6;
        }
    }
    std::printf("first frame, ms (ours):  %s\n", qPrintable([&] {
        QStringList s;
        for (double v : ours)
            s << QString::number(v, 'f', 0);
        return s.join(' ');
    }()));
    std::printf("first frame, ms (mpv):   %s\n", qPrintable([&] {
        QStringList s;
        for (double v : theirs)
            s << QString::number(v, 'f', 0);
        return s.join(' ');
    }()));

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
                if (before >= 0 && after >= 0) theirCpu << (after - before) / (kCpuWindowMs / 1000.0);
            }
        }
    }
    std::printf("CPU while playing, cores (ours): %s  (%d frames drawn, %d window updates in %d s)\n",
        qPrintable([&] {
            QStringList s;
            for (double v : ourCpu)
                s << QString::number(v, 'f', 3);
            return s.join(' ');
        }()),
        ourFrames, ourSwaps, kCpuWindowMs / 1000);
    std::printf("CPU while playing, cores (mpv):  %s\n", qPrintable([&] {
        QStringList s;
        for (double v : theirCpu)
            s << QString::number(v, 'f', 3);
        return s.join(' ');
    }()));

    const bool complete = ours.size() == kFirstFrameRounds && theirs.size() == kFirstFrameRounds
        && ourCpu.size() == kCpuRounds && theirCpu.size() == kCpuRounds;
    if (!complete) std::printf("some rounds did not complete\n");
    const double firstFrameRatio = median(theirs) > 0 ? median(ours) / median(theirs) : 99;
    const double cpuRatio = median(theirCpu) > 0 ? median(ourCpu) / median(theirCpu) : 99;
    goal("player_first_frame_vs_mpv", firstFrameRatio, 1.1);
    goal("player_cpu_720p_vs_mpv", cpuRatio, 1.1);
    PlayerEngine::waitForTeardowns();
    return complete ? 0 : 1;
}
