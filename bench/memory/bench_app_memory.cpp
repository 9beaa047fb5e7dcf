// The whole program's resident memory with a provider's full catalogue: 200,000 live channels, 100,000
// movies, 20,000 series and a 1,000,000-programme guide, taken the way a user gets there in the shipped
// window: log in to the demo server, open the movies screen (which downloads them) until its grid holds
// every movie, go back, download and read the series, open the live screen (which downloads the channels
// and then the guide) until the guide is installed, and open it again until its first channel plays in the
// preview with the guide loaded. The resident set of this process is read then, with everything loaded
// and the video running.
#include "demo_server.h"
#include "engine/player_engine.h"
#include "playback/player_qml.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "ui_harness.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLive = 200000, kMovies = 100000, kSeries = 20000, kProgrammes = 1000000;

double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Every way out ends the process as the program does, without tearing the window down: Qt 6.4's scene
// teardown can wait for its render thread for ever, which left `make bench` hanging here.
[[noreturn]] int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::printf("GOAL app_resident_mb measured=-1 limit=450.00 over\n");
    std::fflush(nullptr);
    std::_Exit(1);
}

void step(const QElapsedTimer &t, const char *what)
{
    std::printf("%6.1f s  %s (resident %.0f MB)\n", t.elapsed() / 1000.0, what, statusMb("VmRSS:"));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    UiHarness::prepareGraphics();
    QGuiApplication app(argc, argv);
    PlayerEngine::initialize();

    DemoServer server({ "--live", QString::number(kLive), "--movies", QString::number(kMovies), "--series",
        QString::number(kSeries), "--programmes", QString::number(kProgrammes) });
    if (!server.start()) return fail("the demo server did not start");

    UiHarness ui;
    DbHelper *db = UiHarness::registerOnce();
    ZentoraPlayer::registerQmlTypes();
    if (!ui.load({ 1280, 720 })) return fail("the window did not open");
    QElapsedTimer t;
    t.start();
    step(t, "window shown");
    if (!ui.waitForPage(QStringLiteral("loginScreen"))) return fail("the login screen did not show");
    ui.click(QStringLiteral("userNameField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("passwordField"));
    ui.type(QStringLiteral("demo"));
    ui.click(QStringLiteral("serverField"));
    ui.type(server.baseUrl());
    ui.click(QStringLiteral("loginButton"));
    if (!ui.waitForPage(QStringLiteral("dashboardScreen"), 120000)) return fail("no dashboard after login");
    step(t, "dashboard after login");

    // A section's first opening downloads its list.
    ui.click(QStringLiteral("moviesTile"));
    QQuickItem *grid = nullptr;
    const bool movies = ui.waitForPage(QStringLiteral("moviesScreen"), 300000)
        && QTest::qWaitFor(
            [&] {
                grid = ui.item(QStringLiteral("movieGrid"));
                return grid && grid->property("count").toInt() == kMovies;
            },
            120000);
    if (!movies) return fail("the movies grid did not show every movie");
    step(t, "movies screen with every movie");
    UiHarness::settle(500);
    ui.key(Qt::Key_Escape);
    if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) return fail("no way back to the dashboard");

    // What the series tile downloads and the series screen reads when it opens.
    {
        DbHelper own;
        if (wait(own.downloadSeries()) != 1) return fail("the series download failed");
    }
    wait(db->getAllCategoriesSeries());
    if (wait(db->getAllSeries()).size() < kSeries) return fail("the series were not all read");
    step(t, "series downloaded and read");

    // The live download starts the guide's; the screen shows the guide it finds when it opens, so it is
    // opened again once the guide is installed, as a user coming back to it.
    auto &g = GlobalMethodsVarialbles::instance();
    ui.click(QStringLiteral("liveTvTile"));
    if (!ui.waitForPage(QStringLiteral("liveTVScreen"), 300000)) return fail("the live screen did not open");
    step(t, "live screen shown");
    if (!QTest::qWaitFor([&] { return g.allEpg.size() == kProgrammes; }, 600000))
        return fail("the guide was not installed");
    step(t, "guide installed");
    ui.key(Qt::Key_Escape);
    if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) return fail("no way back to the dashboard");
    UiHarness::settle(1000);
    ui.click(QStringLiteral("liveTvTile"));
    if (!ui.waitForPage(QStringLiteral("liveTVScreen"), 120000))
        return fail("the live screen did not open again");
    if (!QTest::qWaitFor([&] { return db->playing() && db->epgRows.size() == kProgrammes; }, 120000))
        return fail("the first channel did not play with the guide loaded");
    step(t, "live screen playing its first channel, the guide loaded");
    // Ten seconds of playing, as a viewer settles in: the player's buffers filled, released lists freed on
    // their pool threads, and the heap they left handed back to the system (which the program does once
    // five seconds passed with no screen opened and nothing released).
    UiHarness::settle(10000);
    step(t, "after ten seconds of playing");

    const double resident = statusMb("VmRSS:");
    std::printf("whole program with %d live channels (%lld loaded), %d movies (%lld), %d series (%lld) and "
                "%d programmes (%lld): resident %.0f MB, peak %.0f MB\n",
        kLive, static_cast<long long>(db->allLiveChannels.size()), kMovies,
        static_cast<long long>(db->allMovies.size()), kSeries, static_cast<long long>(db->allSeries.size()),
        kProgrammes, static_cast<long long>(g.allEpg.size()), resident, statusMb("VmHWM:"));
    // How much of it is memory the allocator holds freed (returned here only to tell the two apart).
    malloc_trim(0);
    std::printf("resident once the allocator gave its free memory back: %.0f MB\n", statusMb("VmRSS:"));
    std::printf(
        "GOAL app_resident_mb measured=%.2f limit=450.00 %s\n", resident, resident <= 450 ? "ok" : "over");
    std::fflush(nullptr);
    std::_Exit(0);
}
