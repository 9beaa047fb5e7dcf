// The movie screens' steps without a window. The list rules run on a small catalogue built in memory,
// where every case can be seen row by row; the opening, the details request and the saving of positions
// run against the demo server's catalogue stored by a real download.
#include "demo_server.h"
#include "platform/preferences.h"
#include "screens/common/navigator.h"
#include "screens/movies/movie_information_screen.h"
#include "screens/movies/movie_player.h"
#include "screens/movies/movie_rows.h"
#include "screens/movies/movies_screen.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "wait.h"

#include <QSignalSpy>
#include <QTest>

namespace {

MovieCategory category(const QString &id, const QString &name, bool locked = false, int total = 0)
{
    MovieCategory c;
    c.categoryId = id;
    c.categoryName = name;
    c.isLocked = locked ? 1 : 0;
    c.totalChannel = total;
    return c;
}

MovieModel movie(qint64 id, const QString &name, const QString &cat, qint64 streamId, bool locked = false)
{
    MovieModel m;
    m.id = id;
    m.num = id;
    m.name = name;
    m.categoryId = cat;
    m.oldCategoryId = cat;
    m.streamId = streamId;
    m.containerExtension = QStringLiteral("mp4");
    m.isLocked = locked ? 1 : 0;
    return m;
}

MovieModel copyOf(const MovieModel &m, qint64 id, const QString &pseudo, qint64 recentId = 0)
{
    MovieModel out = m;
    out.id = id;
    out.categoryId = pseudo;
    out.recentlyWatchedId = recentId;
    if (pseudo == QStringLiteral("FAV")) out.isFav = 1;
    return out;
}

// Drama (1): "Zulu"(s=30) "alpha"(s=20) "Bravo"(s=10) "9 Lives"(s=40); Kids (2): "bravo kids"(s=5);
// Adult (3, locked): "Bravo late"(s=99). RECENT copies: Zulu (recent id 1), then alpha (2); FAV: Zulu.
void fillCatalogue(DbHelper &db)
{
    db.movieCategories = { category("ALL", "ALL"), category("RECENT", "CONTINUE WATCHING", false, 2),
        category("FAV", "FAVOURITES", false, 1), category("ADDED", "RECENTLY ADDED"), category("1", "Drama"),
        category("2", "Kids"), category("3", "Adult", true), category("", "UNCATEGORIES") };
    const MovieModel zulu = movie(1, "Zulu", "1", 30);
    const MovieModel alpha = movie(2, "alpha", "1", 20);
    const MovieModel bravo = movie(3, "Bravo", "1", 10);
    const MovieModel nine = movie(4, "9 Lives", "1", 40);
    const MovieModel kids = movie(5, "bravo kids", "2", 5);
    const MovieModel late = movie(6, "Bravo late", "3", 99);
    db.allMovies = { zulu, alpha, bravo, nine, kids, late, copyOf(zulu, 7, "RECENT", 1),
        copyOf(alpha, 8, "RECENT", 2), copyOf(zulu, 9, "FAV") };
    db.touchMovies();
}

QStringList names(const QList<MovieModel> &list)
{
    QStringList out;
    for (const MovieModel &m : list)
        out << plainText(m.name);
    return out;
}

// The stream id in a movie address ("…/movie/demo/demo/30.mp4" gives 30).
qint64 streamOf(const QString &url)
{
    return url.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toLongLong();
}

} // namespace

class TestMovies : public QObject
{
    Q_OBJECT

    DemoServer m_server;
    QString m_account;

    // The demo catalogue, downloaded once into the database the cases share.
    bool downloaded(DbHelper &db)
    {
        if (m_account.isEmpty()) {
            if (!m_server.start()) return false;
            DbHelper::setDatabasePath(TestEnvironment::root() + QStringLiteral("/movies.db"));
            Preferences::setFileName(TestEnvironment::root() + QStringLiteral("/movies.ini"));
            DbHelper login;
            (void)wait(AccountLogin::newLogin(
                login.db(), m_server.baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")));
            if (wait(login.downloadMovies()) != 1) return false;
            m_account = GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
        }
        (void)db;
        return !m_account.isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto &g = GlobalMethodsVarialbles::instance();
        g.serverUrl = QStringLiteral("http://127.0.0.1:1");
        g.userInfo.username = QStringLiteral("demo");
        g.userInfo.password = QStringLiteral("demo");
    }

    // What the grid shows for each search, category and sort.
    void grid_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("expected");
        // A search runs over every unlocked category in stored order, lists no copies, ignores the sort.
        QTest::newRow("search") << "BRAVO"
                                << "2" << 3 << QStringList { "Bravo", "bravo kids" };
        QTest::newRow("search a favourite once") << "zu"
                                                 << "FAV" << 0 << QStringList { "Zulu" };
        QTest::newRow("all, stored order")
            << ""
            << "ALL" << 0 << QStringList { "Zulu", "alpha", "Bravo", "9 Lives", "bravo kids" };
        QTest::newRow("latest") << ""
                                << "ALL" << 1
                                << QStringList { "9 Lives", "Zulu", "alpha", "Bravo", "bravo kids" };
        // Lower-cased names: a small a before a capital B; digits before letters.
        QTest::newRow("a to z") << ""
                                << "1" << 2 << QStringList { "9 Lives", "alpha", "Bravo", "Zulu" };
        QTest::newRow("z to a") << ""
                                << "1" << 3 << QStringList { "Zulu", "Bravo", "alpha", "9 Lives" };
        // The most recently watched first, whatever the sort.
        QTest::newRow("continue watching") << ""
                                           << "RECENT" << 2 << QStringList { "alpha", "Zulu" };
        QTest::newRow("locked category") << ""
                                         << "3" << 0 << QStringList {};
    }
    void grid()
    {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(int, sort);
        QFETCH(QStringList, expected);
        DbHelper db;
        fillCatalogue(db);
        MoviesScreen screen;
        screen.setDb(&db);
        db.searchMovie(search);
        db.selectMovieCategory(category);
        db.sort(sort);
        QCOMPARE(names(screen.shownMovies()), expected);
    }

    // The badge: one decimal place; none for "0", empty or not a number.
    void ratingBadge_data()
    {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("badge");
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("whole") << "7"
                               << "7.0";
        QTest::newRow("two places") << "8.25"
                                    << "8.3";
        QTest::newRow("not a number") << "n/A"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("zero with a point") << "0.0"
                                           << "0.0";
    }
    void ratingBadge()
    {
        QFETCH(QString, rating);
        QFETCH(QString, badge);
        QCOMPARE(MovieRows::ratingBadge(rating), badge);
    }

    // Choosing a category empties the search; a heart and the clear mark reach the lists.
    void categoryChoiceAndSearch()
    {
        DbHelper db;
        fillCatalogue(db);
        MoviesScreen screen;
        screen.setDb(&db);
        db.searchMovie(QStringLiteral("bravo"));
        screen.chooseCategory(4); // Drama: the locked Adult is not listed
        QCOMPARE(screen.shownCategories().at(4).categoryName.value_or(QString()), QStringLiteral("Drama"));
        QCOMPARE(db.searchMovie(), QString());
        QCOMPARE(db.selectMovieCategory(), QStringLiteral("1"));
        QCOMPARE(screen.selectedCatIndex(), 4);
        QSignalSpy info(&screen, &MoviesScreen::informationRequested);
        screen.chooseMovie(0);
        QCOMPARE(info.size(), 1);
        const QVariantMap p = info.at(0).at(0).toMap();
        QCOMPARE(p.value("streamId").toLongLong(), 30);
        QCOMPARE(p.value("movieCategoryId").toString(), QStringLiteral("1"));
        QCOMPARE(p.value("categoryPosition").toInt(), 4);
        QCOMPARE(db.setFav(), 0); // the Drama row itself is not flagged in this catalogue
    }

    // Next and previous walk the player's list, else the grid: next on the last movie plays the one
    // before it; a category chosen in the list, then a movie, makes them walk that category from there.
    void nextPrevious()
    {
        DbHelper db;
        fillCatalogue(db);
        db.selectMovieCategory(QStringLiteral("1"));
        db.sort(0);
        MoviePlayer player;
        player.setDb(&db);
        player.setMovieCategoryId(QStringLiteral("1"));
        player.setStreamIdValue(40); // "9 Lives", last of Drama
        player.setMoviePosition(3);
        player.setCategoryId(QStringLiteral("1"));
        QSignalSpy open(&player, &PlaybackSource::openStream);
        db.selectMovieCatWiseOnPlayer(QStringLiteral("UNUSED"));
        player.playNextPrevious(true);
        QCOMPARE(streamOf(open.last().at(0).toString()), 10); // Bravo, the one before
        QCOMPARE(player.currentIndex(), 2);
        player.playNextPrevious(false);
        QCOMPARE(streamOf(open.last().at(0).toString()), 20);

        player.openList();
        QCOMPARE(db.selectMovieCatWiseOnPlayer(), QStringLiteral("1"));
        player.chooseCategoryOnPlayer(1); // CONTINUE WATCHING
        QCOMPARE(names(player.shownMoviesOnPlayer()), (QStringList { "alpha", "Zulu" }));
        QCOMPARE(db.selectedCatIndexOnMoviePlayer(), 1);
        QCOMPARE(streamOf(open.last().at(0).toString()), 20); // the movie playing did not change
        QSignalSpy done(&player, &MoviePlayer::listDone);
        player.chooseMovieOnPlayer(1);
        QCOMPARE(done.size(), 1);
        QCOMPARE(streamOf(open.last().at(0).toString()), 30);
        QCOMPARE(db.setFav(), 0);
        player.playNextPrevious(true); // the last of the list: back one
        QCOMPARE(streamOf(open.last().at(0).toString()), 20);
        player.closing();
        QCOMPARE(db.selectedCatIndexOnMoviePlayer(), 0);
    }

    // Against the demo catalogue: the opening category, resume, record, save and the finish rule.
    void openingAndPositions()
    {
        DbHelper db;
        QVERIFY(downloaded(db));
        {
            MoviesScreen screen;
            screen.setDb(&db);
            wait(screen.open());
            QCOMPARE(db.selectMovieCategory(), QStringLiteral("ALL"));
            QVERIFY(screen.shownMovies().size() >= 60);
        }
        {
            MoviesScreen screen;
            screen.setStartMode(2);
            screen.setDb(&db);
            db.searchMovie(QStringLiteral("left over"));
            wait(screen.open());
            QCOMPARE(db.selectMovieCategory(), QStringLiteral("FAV"));
            QCOMPARE(db.searchMovie(), QString());
        }
        const MovieModel first = db.allMovies.first();
        MoviePlayer player;
        player.setDb(&db);
        player.setMovieCategoryId(first.categoryId.toString());
        player.setStreamIdValue(double(first.streamId));
        player.begin();
        QCOMPARE(player.resumePosition().value_or(-1), 0.0);
        QVERIFY(player.playbackUrl().endsWith(QStringLiteral("/movie/demo/demo/%1.%2")
                                                  .arg(first.streamId)
                                                  .arg(first.containerExtension.value_or(QString()))));
        // Recorded once: then it shows as a "CONTINUE WATCHING" row.
        QVERIFY(!player.playingRecorded());
        QVERIFY(wait(player.recordPlaying()));
        QVERIFY(player.playingRecorded());

        // Left at 12:00 of 2 h: every row of the movie and the player's copy hold 720000.
        db.positionSlider(720000);
        db.duration(7200000);
        player.closing();
        const auto stored = wait(db.db().run([id = first.streamId](SqliteDb &s) {
            return s.query(QStringLiteral("SELECT recentlyWatched FROM MOVIES WHERE streamId=?"), { id });
        }));
        QVERIFY(stored.size() >= 2);
        for (const SqlRow &r : stored)
            QCOMPARE(r.toVariantMap().value("recentlyWatched").toDouble(), 720000.0);
        for (const MovieModel &m : std::as_const(db.allMovies)) {
            if (m.streamId == first.streamId) QCOMPARE(m.recentlyWatched, 720000.0);
        }
        // The next opening starts there, and opens on CONTINUE WATCHING.
        MoviePlayer again;
        again.setDb(&db);
        again.setMovieCategoryId(first.categoryId.toString());
        again.setStreamIdValue(double(first.streamId));
        QCOMPARE(again.resumePosition().value_or(-1), 720000.0);
        // Played to its end (the position shown went to 0): nothing saved, the place stays.
        db.positionSlider(0);
        again.closing();
        QCOMPARE(db.allMovies.first().recentlyWatched, 720000.0);
        MoviesScreen screen;
        screen.setDb(&db);
        wait(screen.open());
        QCOMPARE(db.selectMovieCategory(), QStringLiteral("RECENT"));
        QCOMPARE(screen.shownMovies().first().streamId, first.streamId);
        QVERIFY(MovieRows::progress(screen.shownMovies().first()) > 0.09);
    }

    // The details request: a known movie, a server fault, a reply after the screen was left.
    void details()
    {
        DbHelper db;
        QVERIFY(downloaded(db));
        wait(db.getAllMovies());
        auto &g = GlobalMethodsVarialbles::instance();
        const MovieModel m = db.allMovies.first();
        const auto screenFor = [&](MovieInformationScreen &s) {
            s.setDb(&db);
            s.setMovieCategoryId(m.categoryId.toString());
            s.setStreamId(m.streamId);
        };
        {
            MovieInformationScreen s;
            screenFor(s);
            QCOMPARE(s.name(), m.name);
            wait(s.fetch());
            QVERIFY(!s.failed());
            QVERIFY(!s.director().isEmpty() && !s.plot().isEmpty() && !s.backdrop().isEmpty());
            QVERIFY(!Navigator::instance().loaderShown());
            // The heart: the button and every row of the movie agree.
            db.setFav(int(m.isFav));
            wait(s.toggleFavouriteTask());
            QCOMPARE(db.setFav(), 1);
            for (const MovieModel &r : std::as_const(db.allMovies)) {
                if (r.streamId == m.streamId) QCOMPARE(r.isFav, 1);
            }
            wait(s.toggleFavouriteTask());
            QCOMPARE(db.setFav(), 0);
        }
        for (const QString &fault :
            { QStringLiteral("get_vod_info=500"), QStringLiteral("get_vod_info=notjson") }) {
            DemoServer faulty({ QStringLiteral("--fault"), fault });
            QVERIFY(faulty.start());
            const QString before = g.serverUrl;
            g.serverUrl = faulty.baseUrl();
            MovieInformationScreen s;
            screenFor(s);
            wait(s.fetch());
            g.serverUrl = before;
            QVERIFY2(s.failed(), qPrintable(fault));
            QCOMPARE(s.director(), QString());
            QVERIFY(!Navigator::instance().loaderShown());
        }
        {
            // Left while the reply is on its way: nothing changes.
            DemoServer slow({ QStringLiteral("--fault"), QStringLiteral("get_vod_info=delay:500") });
            QVERIFY(slow.start());
            const QString before = g.serverUrl;
            g.serverUrl = slow.baseUrl();
            MovieInformationScreen s;
            screenFor(s);
            QSignalSpy changed(&s, &MovieInformationScreen::detailsChanged);
            auto task = s.fetch();
            s.leave();
            wait(std::move(task));
            g.serverUrl = before;
            QCOMPARE(changed.size(), 1); // the loading state it started with
            QCOMPARE(s.director(), QString());
            QVERIFY(!Navigator::instance().loaderShown());
        }
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestMovies t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_movies.moc"
