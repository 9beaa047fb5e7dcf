// The movies screen's list work on a big catalogue: one search keystroke and one category change with
// 100,000 movies, and the opening of the screen (categories and movies read from the database) until the
// grid has its rows.
#include "screens/movies/movies_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char *kWords[] = { "night", "day", "love", "war", "lost", "city", "blue", "dark", "star", "home",
    "last", "first", "king", "road", "river", "fire", "ice", "gold", "storm", "dream" };

void fill(DbHelper &db, int movies, int categories)
{
    QRandomGenerator rng(7);
    db.movieCategories.clear();
    db.allMovies.clear();
    for (const QString &pseudo :
        { QStringLiteral("ALL"), QStringLiteral("RECENT"), QStringLiteral("FAV"), QStringLiteral("ADDED") }) {
        MovieCategory c;
        c.categoryId = pseudo;
        c.categoryName = pseudo;
        c.userid = QStringLiteral("u");
        db.movieCategories << c;
    }
    for (int i = 1; i <= categories; ++i) {
        MovieCategory c;
        c.categoryId = QString::number(i);
        c.categoryName = QStringLiteral("Category %1").arg(i);
        c.userid = QStringLiteral("u");
        db.movieCategories << c;
    }
    db.allMovies.reserve(movies);
    for (int i = 0; i < movies; ++i) {
        MovieModel m;
        m.id = i + 1;
        m.userid = QStringLiteral("u");
        m.num = i + 1;
        m.name = QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(kWords[rng.bounded(20)]), QLatin1String(kWords[rng.bounded(20)]))
                     .arg(i);
        m.streamId = rng.bounded(10000000);
        m.rating = QString::number(rng.bounded(100) / 10.0);
        m.containerExtension = QStringLiteral("mp4");
        m.categoryId = QString::number(1 + rng.bounded(categories));
        m.oldCategoryId = m.categoryId;
        db.allMovies << m;
    }
    db.touchMovies();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void goal(const QString &name, double measured, double limit)
{
    std::printf("GOAL %s measured=%.2f limit=%.2f %s\n", qPrintable(name), measured, limit,
        measured <= limit ? "ok" : "over");
    std::fflush(stdout);
}

void lists(int movies)
{
    DbHelper db;
    fill(db, movies, 300);
    db.selectMovieCategory(QStringLiteral("ALL"));
    db.sort(2);
    MoviesScreen screen;
    screen.setDb(&db);
    screen.refresh(); // the first evaluation after a load builds the index once
    QElapsedTimer t;
    QList<double> keystrokes;
    const QStringList typedTexts = { QStringLiteral("night city 1"), QStringLiteral("lost road 7"),
        QStringLiteral("king of fire"), QStringLiteral("blue storm 3"), QStringLiteral("dark river 45") };
    for (const QString &typed : typedTexts) {
        for (int n = 0; n <= typed.size(); ++n) {
            db.searchMovie(typed.left(n));
            t.start();
            screen.refresh();
            keystrokes << t.nsecsElapsed() / 1e6;
        }
    }
    db.searchMovie(QString());
    QList<double> categories;
    for (int round = 0; round < 40; ++round) {
        t.start();
        screen.chooseCategory(round % 10 == 0 ? 0 : 4 + round % 300);
        categories << t.nsecsElapsed() / 1e6;
    }
    std::printf("%d movies: keystroke median %.2f ms (max %.2f), category change median %.2f ms (max %.2f)\n",
        movies, median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end()),
        median(categories), *std::max_element(categories.begin(), categories.end()));
    goal(QStringLiteral("movies_search_keystroke_%1_ms").arg(movies), median(keystrokes), 8);
    goal(QStringLiteral("movies_category_change_%1_ms").arg(movies), median(categories), 8);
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
    QCoreApplication app(argc, argv);
    lists(100000);
    opening();
    return 0;
}
