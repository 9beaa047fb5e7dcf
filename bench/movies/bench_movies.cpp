// The movies screen's list work on a big catalogue: one search keystroke and one category change with
// 100,000 movies, and the opening of the screen (categories and movies read from the database) until the
// grid has its rows.
#include "../bench_report.h"
#include "../grid_bench.h"
#include "movies_bench_support.h"
#include "screens/movies/movies_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/memory.h"
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using moviesbench::fill;

void lists(int movies)
{
    DbHelper db;
    fill(db, movies, 300);
    db.selectMovieCategory(QStringLiteral("ALL"));
    db.sort(2);
    MoviesScreen screen;
    screen.setDb(&db);
    timeGridLists("movies", movies, 300, screen, [&db](const QString &text) { db.searchMovie(text); });
}

void opening()
{
    QTemporaryDir dir;
    DbHelper::setDatabasePath(dir.filePath(QStringLiteral("bench.db")));
    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = QStringLiteral("u");
    g.userInfo.username = QStringLiteral("demo");
    g.userInfo.password = QStringLiteral("demo");
    g.serverUrl = QStringLiteral("http://127.0.0.1:1");
    {
        DbHelper writer;
        DbHelper source;
        fill(source, 100000, 300);
        wait(writer.replaceCategories(
            QStringLiteral("MOVIES_CATEGORY"), QStringLiteral("u"), source.movieCategories));
        wait(writer.replaceItems(QStringLiteral("MOVIES"), QStringLiteral("u"), source.allMovies, {}));
    }
    {
        // The database read alone, for comparison with the whole opening.
        DbHelper db;
        QElapsedTimer t;
        t.start();
        const qsizetype n = wait(db.getAllMovies()).size();
        std::printf("reading %lld movies from the database: %.1f ms\n", static_cast<long long>(n),
            t.nsecsElapsed() / 1e6);
    }
    QList<double> times;
    for (int round = 0; round < 3; ++round) {
        DbHelper db;
        MoviesScreen screen;
        screen.setDb(&db);
        QElapsedTimer t;
        t.start();
        wait(screen.open());
        const int rows = screen.movies()->count();
        const double shown = t.nsecsElapsed() / 1e6;
        std::printf("opening: %d movies in the grid after %.1f ms\n", rows, shown);
        times << shown;
    }
    goal(QStringLiteral("movies_open_to_grid_ms"), median(times), 500);
}

} // namespace

int main(int argc, char **argv)
{
    // The program's allocator settings, as main has them.
    Memory::configureAllocator();
    QCoreApplication app(argc, argv);
    lists(100000);
    opening();
    return 0;
}
