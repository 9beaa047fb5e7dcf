// The series screens on big inputs: one search keystroke and one category change with 20,000 series,
// the opening of the series screen (categories and series read from the database) until the grid has its
// rows, and the information screen of a show with 40 seasons of 50 episodes taking the reply, with a
// watching record for every tenth episode matched.
#include "../bench_report.h"
#include "../grid_bench.h"
#include "screens/series/series_information_screen.h"
#include "screens/series/series_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/memory.h"
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char *kWords[] = { "night", "day", "love", "war", "lost", "city", "blue", "dark", "star", "home",
    "last", "first", "king", "road", "river", "fire", "ice", "gold", "storm", "dream" };

// Replaces whatever lists the helper holds with made-up ones, in memory only; opening() copies
// them to the database itself. The four named categories come first, then the numbered ones from 1
// up.
void fill(DbHelper &db, int series, int categories)
{
    // The fixed seed repeats the same sequence of draws on each run, so timings from different
    // runs compare like with like.
    QRandomGenerator rng(7);
    db.seriesCategories.clear();
    db.allSeries.clear();
    for (const QString &pseudo :
        { QStringLiteral("ALL"), QStringLiteral("RECENT"), QStringLiteral("FAV"), QStringLiteral("ADDED") }) {
        SeriesCategory c;
        c.categoryId = pseudo;
        c.categoryName = pseudo;
        c.userid = QStringLiteral("u");
        db.seriesCategories << c;
    }
    for (int i = 1; i <= categories; ++i) {
        SeriesCategory c;
        c.categoryId = QString::number(i);
        c.categoryName = QStringLiteral("Category %1").arg(i);
        c.userid = QStringLiteral("u");
        db.seriesCategories << c;
    }
    db.allSeries.reserve(series);
    for (int i = 0; i < series; ++i) {
        SeriesModel s;
        s.id = i + 1;
        s.userid = QStringLiteral("u");
        s.num = i + 1;
        // The two-string arg() fills %1 and %2 in one pass, which leaves %3 for the index. Words
        // repeat across the list, but the index at the end keeps each name distinct.
        s.name = QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(kWords[rng.bounded(20)]), QLatin1String(kWords[rng.bounded(20)]))
                     .arg(i);
        // Unlike id and num, these can repeat: 20,000 draws from ten million values give about 20
        // equal pairs on average.
        s.seriesId = rng.bounded(10000000);
        // Ratings run from 0 to 9.9 in tenths: a draw of 87 becomes "8.7", and 80 becomes "8".
        s.rating = QString::number(rng.bounded(100) / 10.0);
        // The draw starts at 0, so adding 1 gives 1 to categories, exactly the ids made above. No
        // series is filed under one of the four named categories.
        s.categoryId = QString::number(1 + rng.bounded(categories));
        s.oldCategoryId = *s.categoryId;
        db.allSeries << s;
    }
    db.touchSeries();
}

void lists(int count)
{
    // Declared before the screen, which is given a pointer to it: locals are destroyed in reverse
    // order, so the helper outlives the screen.
    DbHelper db;
    fill(db, count, 100);
    db.selectSeriesCategory(QStringLiteral("ALL"));
    db.sort(2);
    SeriesScreen screen;
    screen.setDb(&db);
    timeGridLists("series", count, 100, screen, [&db](const QString &text) { db.searchSeries(text); });
}

void opening(int count)
{
    {
        // Both helpers end with this block. The measurements below use new ones, so the series can
        // reach them only through the database, and both writes are waited for first.
        DbHelper writer;
        DbHelper source;
        fill(source, count, 100);
        wait(writer.replaceCategories(
            QStringLiteral("SERIES_CATEGORY"), QStringLiteral("u"), source.seriesCategories));
        wait(writer.replaceItems(QStringLiteral("SERIES"), QStringLiteral("u"), source.allSeries, {}));
    }
    {
        // The database read alone, for comparison with the whole opening.
        DbHelper db;
        QElapsedTimer t;
        t.start();
        const qsizetype n = wait(db.getAllSeries()).size();
        std::printf("reading %lld series from the database: %.1f ms\n", static_cast<long long>(n),
            t.nsecsElapsed() / 1e6);
    }
    QList<double> times;
    // Each round makes its own helper and screen, so no lists loaded by an earlier round are there
    // to shorten the next.
    for (int round = 0; round < 3; ++round) {
        DbHelper db;
        SeriesScreen screen;
        screen.setDb(&db);
        QElapsedTimer t;
        t.start();
        wait(screen.open());
        // Counting the rows comes before the clock is read, so its cost is part of the time.
        const int rows = screen.items()->count();
        const double shown = t.nsecsElapsed() / 1e6;
        std::printf("opening: %d series in the grid after %.1f ms\n", rows, shown);
        times << shown;
    }
    goal(QStringLiteral("series_open_to_grid_ms"), median(times), 500);
}

// The reply and the records are built once, before any clock starts. With 40 seasons of 50
// episodes that is 2,000 episodes and 200 records.
void longShow(int seasons, int episodes)
{
    QList<Episode> records;
    // Keys of two digits and more keep the reply's order apart from a text order.
    QByteArray body = "{\"info\":{\"backdrop_path\":[\"http://pics/b.jpg\"]},\"episodes\":{";
    for (int s = 1; s <= seasons; ++s) {
        QJsonArray list;
        for (int e = 1; e <= episodes; ++e) {
            // Season 2, episode 10 gets 2010. Ids stay unique up to 1,000 episodes a season;
            // episode 1001 of season 1 would clash with episode 1 of season 2.
            const int id = s * 1000 + e;
            list.append(QJsonObject { { "id", QString::number(id) }, { "season", s },
                { "title", QStringLiteral("S%1E%2").arg(s).arg(e) }, { "container_extension", "mkv" },
                { "info",
                    QJsonObject { { "movie_image", QStringLiteral("http://pics/%1.jpg").arg(id) } } } });
            if (e % 10 == 0) {
                Episode r;
                r.id = id;
                // The same number as the show's seriesId and the screen's setSeriesIdValue()
                // below; change all three together.
                r.seriesId = 5;
                r.episodeId = id;
                r.season = s;
                r.recentWatched = 1000;
                r.episodeLength = 2000;
                records << r;
            }
        }
        if (s > 1) body += ',';
        // The outer object is joined by hand because QJsonObject sorts its keys as text, which
        // would put "10" before "2".
        body += '"' + QByteArray::number(s) + "\":" + QJsonDocument(list).toJson(QJsonDocument::Compact);
    }
    // Closes the episodes object and then the whole reply.
    body += "}}";
    QList<double> times;
    for (int round = 0; round < 5; ++round) {
        DbHelper db;
        SeriesModel show;
        show.seriesId = 5;
        show.name = QStringLiteral("Long show");
        show.categoryId = QStringLiteral("1");
        db.allSeries = { show };
        SeriesInformationScreen screen;
        screen.setDb(&db);
        screen.setSeriesCategoryId(QStringLiteral("1"));
        screen.setSeriesIdValue(5);
        QElapsedTimer t;
        t.start();
        const bool ok = wait(screen.take(body, records));
        screen.refresh();
        const double taken = t.nsecsElapsed() / 1e6;
        // The expected count is one season's episodes, 50 here, not the show's 2,000. The check
        // runs after the time was taken.
        std::printf("%d seasons of %d episodes (%lld bytes), %lld records: shown after %.1f ms (%s)\n",
            seasons, episodes, static_cast<long long>(body.size()), static_cast<long long>(records.size()),
            taken, ok && screen.episodes()->count() == episodes ? "ok" : "wrong");
        times << taken;
    }
    goal(QStringLiteral("series_information_%1x%2_ms").arg(seasons).arg(episodes), median(times), 300);
}

} // namespace

int main(int argc, char **argv)
{
    // The program's allocator settings, as main has them.
    Memory::configureAllocator();
    QCoreApplication app(argc, argv);
    // Removes its folder when main returns, so it has to outlive the three runs that use the
    // database inside it.
    QTemporaryDir dir;
    // Set before the first DbHelper is made, so that the runs work on the temporary file.
    DbHelper::setDatabasePath(dir.filePath(QStringLiteral("bench.db")));
    auto &g = GlobalMethodsVarialbles::instance();
    // The same user id that fill() and opening() give their rows.
    g.userInfo.recordid = QStringLiteral("u");
    g.userInfo.username = QStringLiteral("demo");
    g.userInfo.password = QStringLiteral("demo");
    g.serverUrl = QStringLiteral("http://127.0.0.1:1");
    lists(20000);
    opening(20000);
    longShow(40, 50);
    return 0;
}
