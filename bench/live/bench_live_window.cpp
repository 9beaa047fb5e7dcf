// The live screen of the shipped window with 200,000 channels in 200 categories and a 1,000,000-
// programme guide stored, timed from the user's input to the swap of the first frame that shows its
// effect (bench/frame_probe.h):
//  - the first opening of the screen in the run, until the first channel is handed to the player and
//    its row is drawn; and the longest the UI thread stopped turning its event loop from the opening
//    until the guide is in; the same for a later opening (back, then the screen again);
//  - a search typed key by key into the channel search and taken back with Backspace: median and 95th
//    percentile over the keystrokes;
//  - a walk through every category with the keyboard (Down, then Enter measured): median and 95th
//    percentile;
//  - the heart of a channel row clicked on and off: the worst case.
// No stream plays (the server address leads nowhere): the figures are the lists' and the window's own.
// The graphics driver's cache of compiled programs is filled first, by a run that is not gated (main).
#include "../bench_report.h"
#include "../frame_probe.h"
#include "../stall_meter.h"
#include "../thread_cpu.h"
#include "live_bench_support.h"
#include "screens/common/navigator.h"
#include "screens/live/live_tv_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "ui_harness.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace bench;

namespace {

constexpr int kChannels = 200000;
constexpr int kCategories = 200;
constexpr int kProgrammes = 1000000;
// The run that fills the graphics driver's cache: the same screen, fewer rows.
constexpr int kWarmChannels = 2000;

void store(int channels, int categories, int programmes)
{
    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = QStringLiteral("u");
    g.userInfo.username = QStringLiteral("demo");
    g.userInfo.password = QStringLiteral("demo");
    g.serverUrl = QStringLiteral("http://127.0.0.1:1");
    DbHelper writer;
    DbHelper source;
    livebench::fill(source, channels, categories);
    wait(writer.replaceCategories(
        QStringLiteral("LIVE_CATEGORY"), QStringLiteral("u"), source.liveCategories));
    wait(
        writer.replaceItems(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("u"), source.allLiveChannels, {}));
    wait(writer.replaceGuide(QStringLiteral("u"), livebench::guide(channels, programmes)));
}

void report(const char *what, const QList<double> &ms)
{
    std::printf("%s: %lld steps, median %.1f ms, 95th percentile %.1f ms, worst %.1f ms\n", what,
        static_cast<long long>(ms.size()), percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0));
    std::fflush(stdout);
}

// Marks the point after which the step's queued work (the lists worked out once per burst of
// notifications) has run: it is queued behind it.
struct QueuedMark
{
    bool reached = false;
    void post(QObject *context)
    {
        reached = false;
        QMetaObject::invokeMethod(
            context, [this] { reached = true; }, Qt::QueuedConnection);
    }
};

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    // The graphics driver keeps the programs it compiled in the user's cache across runs, as it does for
    // every program: the openings are timed as from the second start of the program on, after a run of
    // this benchmark that opens the screen once (its figures printed, not gated). Kept apart from the
    // machine's own cache; the runs share it.
    const bool warming
        = std::any_of(argv, argv + argc, [](const char *a) { return qstrcmp(a, "--warm-driver") == 0; });
    if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DIR")) {
        const QString driverCache
            = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/mesa_shader_cache");
        QDir().mkpath(driverCache);
        qputenv("MESA_SHADER_CACHE_DIR", QFile::encodeName(driverCache));
    }
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    UiHarness::prepareGraphics();
    QGuiApplication app(argc, argv);
    if (!warming) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--warm-driver") });
        if (!run.waitForFinished(300000) || run.exitCode() != 0) {
            std::fprintf(stderr, "the run that fills the driver's cache failed\n");
            return 1;
        }
        for (const QByteArray &line : run.readAllStandardOutput().split('\n'))
            if (line.startsWith("first opening"))
                std::printf(
                    "driver cache empty (%d channels, not gated): %s\n", kWarmChannels, line.constData());
        std::fflush(stdout);
    }
    // --openings: only the two openings (a quicker run while working on them).
    const bool openingsOnly = app.arguments().contains(QStringLiteral("--openings"));
    // --hearts: the first opening, then the hearts only, each printed (a quicker run while working on them).
    const bool heartsOnly = app.arguments().contains(QStringLiteral("--hearts"));
    // --frames: the openings, then what a frame of the screen costs, and no more (while working on it).
    const bool framesOnly = app.arguments().contains(QStringLiteral("--frames"));
    UiHarness::registerOnce();
    if (warming)
        store(kWarmChannels, kWarmChannels / 100, kWarmChannels * 5);
    else
        store(kChannels, kCategories, kProgrammes);

    UiHarness ui;
    if (!ui.load({ 1280, 720 }) || !ui.waitForPage(QStringLiteral("loginScreen"))) {
        std::fprintf(stderr, "the window did not open on the login screen\n");
        return 1;
    }
    UiHarness::settle(500);
    QQuickWindow *window = ui.window();
    FrameProbe probe(window);

    // ---- The openings ----------------------------------------------------------------------------------
    // One opening: from the push until the first channel is handed to the player and its row is drawn,
    // and the longest UI stall until the guide is in. Returns false when the screen did not get there.
    struct Opening
    {
        double drawnMs = -1, handedMs = -1, stallMs = -1, stallStartMs = -1, stallBusyMs = -1;
        double categoriesMs = -1, channelsMs = -1, guideMs = -1;
        QString cpu; // CPU time by kind of thread until the guide was in
    };
    LiveTVScreen *logic = nullptr;
    const auto open = [&](Opening &o) {
        bench::StallMeter stalls(5);
        QQuickItem *channels = nullptr;
        bool handed = false;
        qint64 openStart = 0;
        QList<QMetaObject::Connection> watching;
        logic = nullptr;
        const auto cpuBefore = ownCpuByThread();
        QTimer finding;
        finding.setInterval(1);
        QObject::connect(&finding, &QTimer::timeout, [&] {
            logic = qobject_cast<LiveTVScreen *>(ui.find(QStringLiteral("liveLogic")));
            if (!logic) return;
            finding.stop();
            watching << QObject::connect(logic, &LiveTVScreen::loadsChanged, logic, [&] {
                const double at = stalls.elapsedMs();
                if (logic->categoriesLoaded() && o.categoriesMs < 0) o.categoriesMs = at;
                if (logic->channelsLoaded() && o.channelsMs < 0) o.channelsMs = at;
                if (logic->epgLoaded() && o.guideMs < 0) o.guideMs = at;
            });
            watching << QObject::connect(logic, &PlaybackSource::openStream, logic, [&] {
                if (!handed) o.handedMs = double(probe.now() - openStart) / 1e6;
                handed = true;
            });
        });
        stalls.start();
        o.drawnMs = probe.time(
            [&] {
                openStart = probe.now();
                Navigator::instance().push(QStringLiteral("LiveTVScreen"));
                // The screen is made over a few frames: its logic is watched from the moment it exists
                // (its loads begin only once the whole screen is made).
                finding.start();
            },
            [&] {
                if (!channels) channels = ui.item(QStringLiteral("channelList"));
                return handed && channels && channels->property("count").toInt() > 0;
            },
            60000);
        const bool guideIn = QTest::qWaitFor([&] { return logic && logic->epgLoaded(); }, 60000);
        UiHarness::settle(300);
        stalls.stop();
        finding.stop();
        for (const auto &c : std::as_const(watching))
            QObject::disconnect(c);
        QStringList cpu;
        const auto cpuAfter = ownCpuByThread();
        for (auto it = cpuAfter.cbegin(); it != cpuAfter.cend(); ++it)
            cpu << QStringLiteral("%1 %2").arg(it.key()).arg(
                1000 * (it.value() - cpuBefore.value(it.key())), 0, 'f', 0);
        o.cpu = cpu.join(QStringLiteral(", "));
        o.stallMs = stalls.longestStallMs();
        o.stallStartMs = stalls.longestStartMs();
        o.stallBusyMs = stalls.longestBusyMs();
        return o.drawnMs >= 0 && guideIn;
    };
    const auto print = [](const char *which, const Opening &o) {
        std::printf("%s: first channel handed to the player after %.0f ms, its row drawn after %.0f ms; "
                    "longest UI stall until the guide was in: %.0f ms\n",
            which, o.handedMs, o.drawnMs, o.stallMs);
        std::printf("  loads ended after: categories %.0f ms, channels %.0f ms, guide %.0f ms; the longest "
                    "stall began %.0f ms after the push, the UI thread working %.0f ms of it\n",
            o.categoriesMs, o.channelsMs, o.guideMs, o.stallStartMs, o.stallBusyMs);
        std::printf("  CPU until the guide was in, ms by thread: %s\n", qPrintable(o.cpu));
        std::fflush(stdout);
    };
    Opening first, later;
    if (!open(first)) {
        std::fprintf(stderr, "the live screen did not show its channels and guide\n");
        return 1;
    }
    print("first opening", first);
    if (warming) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    UiHarness::settle(1000);
    QList<double> frames;
    QueuedMark mark;
    QList<double> keystrokes;
    const QStringList words
        = { QStringLiteral("sport arena"), QStringLiteral("kids gold 7"), QStringLiteral("world news") };
    if (!heartsOnly) {
        // A later opening in the same run: back to the screen before, then the live screen again.
        Navigator::instance().pop();
        (void)QTest::qWaitFor([&] { return !ui.find(QStringLiteral("liveLogic")); }, 10000);
        UiHarness::settle(1000);
        if (!open(later)) {
            std::fprintf(stderr, "the live screen did not show its channels and guide when opened again\n");
            return 1;
        }
        print("later opening", later);
        if (openingsOnly) {
            goal("live_window_open_first_channel_ms", first.drawnMs, 800);
            goal("live_window_open_longest_stall_ms", first.stallMs, 50);
            goal("live_window_open_again_first_channel_ms", later.drawnMs, 800);
            goal("live_window_open_again_longest_stall_ms", later.stallMs, 50);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        UiHarness::settle(1000);

        // What one frame of this screen costs to draw here: swaps while frames are asked for back to back.
        {
            // Written on the render side, read once it has stopped counting.
            std::array<qint64, 61> swaps {};
            std::atomic<int> counted { 0 };
            auto c = QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [&] {
                    const int at = counted.load();
                    if (at < int(swaps.size())) {
                        swaps[std::size_t(at)] = probe.now();
                        counted.store(at + 1);
                    }
                },
                Qt::DirectConnection);
            auto more
                = QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] { window->update(); });
            const auto cpuBefore = ownCpuByThread();
            window->update();
            const bool drawn = QTest::qWaitFor([&] { return counted.load() >= int(swaps.size()); }, 30000);
            const auto cpuAfter = ownCpuByThread();
            QObject::disconnect(more);
            QObject::disconnect(c);
            UiHarness::settle(200);
            for (int i = 1; drawn && i < int(swaps.size()); ++i)
                frames << double(swaps[std::size_t(i)] - swaps[std::size_t(i - 1)]) / 1e6;
            // What a frame costs in CPU, steadier than its time on a shared machine.
            QStringList cpu;
            for (auto it = cpuAfter.cbegin(); it != cpuAfter.cend(); ++it) {
                cpu << QStringLiteral("%1 %2").arg(it.key()).arg(
                    1000 * (it.value() - cpuBefore.value(it.key())) / double(swaps.size()), 0, 'f', 1);
            }
            report("frame to frame while drawing back to back", frames);
            std::printf("  CPU per frame, ms by thread: %s\n", qPrintable(cpu.join(QStringLiteral(", "))));
            if (framesOnly) {
                std::fflush(nullptr);
                std::_Exit(0);
            }
        }

        // ---- Search keystrokes ---------------------------------------------------------------------------
        ui.click(QStringLiteral("channelSearch"));
        UiHarness::settle(200);
        const auto keystroke = [&](const std::function<void()> &key) {
            const double ms = probe.time(
                [&] {
                    key();
                    mark.post(window);
                },
                [&] { return mark.reached; });
            if (ms >= 0) keystrokes << ms;
            UiHarness::settle(30);
        };
        for (const QString &word : words) {
            for (const QChar c : word)
                keystroke([&] { QTest::keyClick(window, c.toLatin1()); });
            for (int i = 0; i < word.size(); ++i)
                keystroke([&] { QTest::keyClick(window, Qt::Key_Backspace); });
        }
        report("search keystroke to frame", keystrokes);
        UiHarness::settle(300);
    }
    // ---- Hearts --------------------------------------------------------------------------------------
    QQuickItem *list = ui.item(QStringLiteral("channelList"));
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    UiHarness::settle(300);
    const auto rowAt = [&](int row) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        return item;
    };
    QList<double> hearts;
    for (int round = 0; round < 10; ++round) {
        const int row = round % 5;
        QQuickItem *rowItem = rowAt(row);
        QQuickItem *heart
            = rowItem ? rowItem->findChild<QQuickItem *>(QStringLiteral("channelMark")) : nullptr;
        if (!heart) {
            std::printf("row %d: not shown\n", row);
            continue;
        }
        const bool wanted = !rowItem->property("fav").toBool();
        const double ms = probe.time([&] { ui.click(heart); },
            [&] {
                QQuickItem *now = rowAt(row);
                return now && now->property("fav").toBool() == wanted;
            },
            20000);
        if (heartsOnly) std::printf("heart %d: %.1f ms\n", round, ms);
        if (ms >= 0)
            hearts << ms;
        else
            std::printf("row %d: the heart did not change\n", row);
        UiHarness::settle(200);
    }
    report("heart to frame", hearts);
    if (heartsOnly) {
        std::fflush(nullptr);
        std::_Exit(0);
    }

    // ---- A walk through the categories ---------------------------------------------------------------
    ui.click(QStringLiteral("categorySearch"));
    UiHarness::settle(100);
    QTest::keyClick(window, Qt::Key_Down);
    UiHarness::settle(100);
    QQuickItem *categories = ui.item(QStringLiteral("categoryList"));
    const int categoryRows = categories->property("count").toInt();
    QList<double> walk;
    for (int row = 0; row < categoryRows; ++row) {
        if (row > 0) {
            QTest::keyClick(window, Qt::Key_Down);
            UiHarness::settle(20);
        }
        const double ms = probe.time(
            [&] {
                QTest::keyClick(window, Qt::Key_Return);
                mark.post(window);
            },
            [&] { return mark.reached && logic->selectedCatIndex() == row; });
        if (ms >= 0) walk << ms;
        UiHarness::settle(20);
    }
    report("category change to frame", walk);

    const bool complete = keystrokes.size() == 2 * (words.join(QString()).size()) && hearts.size() == 10
        && walk.size() == categoryRows && categoryRows == kCategories + 3;
    if (!complete) std::printf("some steps did not complete (%d category rows)\n", categoryRows);
    goal("live_window_open_first_channel_ms", first.drawnMs, 800);
    goal("live_window_open_longest_stall_ms", first.stallMs, 50);
    goal("live_window_open_again_first_channel_ms", later.drawnMs, 800);
    goal("live_window_open_again_longest_stall_ms", later.stallMs, 50);
    goal("live_search_keystroke_to_frame_median_ms", percentile(keystrokes, 0.5), 16);
    goal("live_search_keystroke_to_frame_p95_ms", percentile(keystrokes, 0.95), 33);
    goal("live_category_change_to_frame_median_ms", percentile(walk, 0.5), 16);
    goal("live_category_change_to_frame_p95_ms", percentile(walk, 0.95), 33);
    goal("live_heart_to_frame_worst_ms", hearts.isEmpty() ? 99999 : percentile(hearts, 1.0), 33);
    // As the program leaves: without tearing the scene down (the player of the preview included).
    std::fflush(nullptr);
    std::_Exit(complete ? 0 : 1);
}
