// The movies grid of the shipped window scrolled from the first row to the last with 100,000 movies
// stored: the tiles alive at any time must stay within what is on screen plus the row kept ready above
// and below. Tiles are counted among the grid's children after every page moved; a tile is new when it
// was not alive at the previous count.
#include "movies_bench_support.h"
#include "screens/common/navigator.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "ui_harness.h"
#include "wait.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSet>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMovies = 100000;

void store()
{
    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = QStringLiteral("u");
    g.userInfo.username = QStringLiteral("demo");
    g.userInfo.password = QStringLiteral("demo");
    g.serverUrl = QStringLiteral("http://127.0.0.1:1");
    DbHelper writer;
    DbHelper source;
    moviesbench::fill(source, kMovies, 300);
    wait(writer.replaceCategories(
        QStringLiteral("MOVIES_CATEGORY"), QStringLiteral("u"), source.movieCategories));
    wait(writer.replaceItems(QStringLiteral("MOVIES"), QStringLiteral("u"), source.allMovies, {}));
}

QList<QQuickItem *> tiles(QQuickItem *grid)
{
    QList<QQuickItem *> found;
    auto *content = grid->property("contentItem").value<QQuickItem *>();
    if (!content) return found;
    for (QQuickItem *child : content->childItems())
        if (QByteArray(child->metaObject()->className()).startsWith("PosterTile")) found << child;
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    UiHarness::prepareGraphics();
    QGuiApplication app(argc, argv);
    DbHelper *db = UiHarness::registerOnce();
    store();

    UiHarness ui;
    if (!ui.load({ 1280, 720 })) {
        std::fprintf(stderr, "the window did not open\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    // Over the login screen, once the start has put it in place.
    if (!ui.waitForPage(QStringLiteral("loginScreen"))) {
        std::fprintf(stderr, "the login screen did not show\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    Navigator::instance().push(QStringLiteral("MoviesScreen"));
    QQuickItem *grid = nullptr;
    const bool shown = ui.waitForPage(QStringLiteral("moviesScreen"))
        && QTest::qWaitFor(
            [&] {
                grid = ui.item(QStringLiteral("movieGrid"));
                return grid && grid->property("count").toInt() == kMovies;
            },
            60000);
    if (!shown) {
        std::fprintf(stderr, "the grid did not show %d movies (%lld loaded)\n", kMovies,
            static_cast<long long>(db->allMovies.size()));
        std::fflush(nullptr);
        std::_Exit(1);
    }
    UiHarness::settle(500);

    const double cellWidth = grid->property("cellWidth").toDouble();
    const double cellHeight = grid->property("cellHeight").toDouble();
    const int columns = std::max(1, int(grid->width() / cellWidth));
    // A row cut at the top and one at the bottom while between two positions.
    const int visibleRows = int(std::ceil(grid->height() / cellHeight)) + 1;
    const int visible = columns * visibleRows;
    // One ready row above and one below (the grid's cache), and the current tile, which the view keeps
    // alive while it is scrolled away.
    const int margin = 2 * columns + 1;

    QSet<QQuickItem *> alive;
    qint64 created = 0;
    int peak = 0;
    const auto count = [&] {
        const QList<QQuickItem *> now = tiles(grid);
        QSet<QQuickItem *> next;
        for (QQuickItem *t : now) {
            next.insert(t);
            if (!alive.contains(t)) ++created;
        }
        alive = next;
        peak = std::max(peak, int(now.size()));
    };
    count();

    QElapsedTimer t;
    t.start();
    int pages = 0;
    // Forty screens a step: the tiles made at each stop are what a fast scroll makes, and the whole
    // catalogue is crossed in seconds.
    const double page = 40 * grid->height();
    // Bounded in time on a slow machine: the figure printed says how far the scroll went.
    while (!grid->property("atYEnd").toBool() && t.elapsed() < 90000) {
        grid->setProperty("contentY", grid->property("contentY").toDouble() + page);
        QCoreApplication::processEvents();
        count();
        if (++pages % 200 == 0) {
            UiHarness::settle(20);
        }
    }
    UiHarness::settle(200);
    count();
    std::printf("reached %.0f %% of the grid's height\n",
        100.0 * (grid->property("contentY").toDouble() + grid->height())
            / std::max(1.0, grid->property("contentHeight").toDouble()));
    std::printf(
        "scrolled %d steps of forty screens over %d movies in %.1f s: %d columns, %d tiles on screen, "
        "peak %d alive, "
        "%lld created in all\n",
        pages, kMovies, t.elapsed() / 1000.0, columns, visible, peak, static_cast<long long>(created));
    std::printf("GOAL movies_grid_peak_tiles measured=%d limit=%d %s\n", peak, visible + margin,
        peak <= visible + margin ? "ok" : "over");
    // As the program leaves, without tearing the window down (Qt 6.4's teardown can wait for ever).
    std::fflush(nullptr);
    std::_Exit(0);
}
