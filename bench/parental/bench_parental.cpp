// Locking and freeing a category of about 33,000 of 100,000 movies. What the user-interface thread does
// (the lists changed in memory, and a movies screen below bringing its rows up to date) is timed apart
// from the database write, which runs on the connection's worker.
#include "../bench_report.h"
#include "../movies/movies_bench_support.h"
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

int main(int argc, char **argv)
{
    // The program's allocator settings, as main has them.
    Memory::configureAllocator();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    DbHelper::setDatabasePath(dir.filePath(QStringLiteral("bench.db")));
    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = QStringLiteral("u");

    DbHelper db;
    moviesbench::fill(db, 100000, 3);
    wait(db.replaceCategories(QStringLiteral("MOVIES_CATEGORY"), QStringLiteral("u"), db.movieCategories));
    wait(db.replaceItems(QStringLiteral("MOVIES"), QStringLiteral("u"), db.allMovies, {}));
    const MovieCategory target = db.movieCategories.at(4); // "1": a third of the movies
    const auto inTarget = std::count_if(db.allMovies.begin(), db.allMovies.end(),
        [&](const MovieModel &m) { return m.oldCategoryId == *target.categoryId; });

    db.selectMovieCategory(QStringLiteral("ALL"));
    MoviesScreen screen;
    screen.setDb(&db);
    screen.refresh();

    QList<double> uiThread, mirrored, written;
    for (int round = 0; round < 10; ++round) {
        QElapsedTimer t;
        t.start();
        // The task runs on this thread up to the write it hands to the worker.
        auto toggle = db.movieHideUnhide(target);
        mirrored << t.nsecsElapsed() / 1e6;
        screen.refresh();
        uiThread << t.nsecsElapsed() / 1e6;
        if (!wait(std::move(toggle))) qFatal("the lock was not stored");
        written << t.nsecsElapsed() / 1e6;
    }
    std::printf("%lld of %lld movies in the category: user-interface thread median %.2f ms (max %.2f), "
                "of it the lists in memory %.2f ms; stored after median %.1f ms\n",
        static_cast<long long>(inTarget), static_cast<long long>(db.allMovies.size()), median(uiThread),
        *std::max_element(uiThread.begin(), uiThread.end()), median(mirrored), median(written));
    goal(QStringLiteral("parental_lock_ui_thread_ms"), median(uiThread), 100);
    return 0;
}
