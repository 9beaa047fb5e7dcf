// Favourites and recently watched on a real database file: rows, flags, counts and positions in the table
// and in the shared state's lists after each operation, the notify rule, the "CONTINUE WATCHING" limit,
// and failures that must leave no half-written rows.
#include "library_fixture.h"
#include "session/global_methods_variables.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace LibraryFixture;

namespace {

// Per-kind operations for the checks that hold for channels, movies and series alike.
template<typename R> struct KindOps;

// The specialisations give the shared check one spelling for calls whose names differ per kind.
// They are static, so the check picks them at compile time from R alone.
template<> struct KindOps<LiveChannel>
{
    static QCoro::Task<void> toggle(DbHelper &d, LiveChannel c) { return d.addRemoveFavLive(std::move(c)); }
    static QList<LiveChannel> favourites(const DbHelper &d) { return d.liveChannelAllFav(); }
    // Toggling a channel leaves setFav() alone, so the shared check expects the 5 it seeded to
    // survive. Movies and series set this to true and expect setFav() to equal the number of
    // favourites.
    static constexpr bool setsFav = false;
};

template<> struct KindOps<MovieModel>
{
    static QCoro::Task<void> toggle(DbHelper &d, MovieModel m) { return d.addRemoveFavMovie(std::move(m)); }
    static QList<MovieModel> favourites(const DbHelper &d) { return d.moviesAllFav(); }
    static constexpr bool setsFav = true;
};

template<> struct KindOps<SeriesModel>
{
    static QCoro::Task<void> toggle(DbHelper &d, SeriesModel s) { return d.addRemoveFavSeries(std::move(s)); }
    static QList<SeriesModel> favourites(const DbHelper &d) { return d.seriesAllFav(); }
    static constexpr bool setsFav = true;
};

// Picks the rows by server id and keeps their order. A row without an identity counts as 0, so a
// search for 0 would also return such rows; the ids used here are all above 500.
template<typename R> QList<R> rowsOfItem(const QList<R> &rows, qint64 serverId)
{
    QList<R> out;
    for (const R &r : rows) {
        if (ContentKind<R>::identity(r).value_or(0) == serverId) out.append(r);
    }
    return out;
}

// One item with its ordinary row and a "RECENT" copy (movies and series also an "ADDED" copy), and a
// second item that shares its running number but not its server id.
template<typename R> void toggleKeepsRowsFlagsAndCountInStep()
{
    using Ops = KindOps<R>;
    Library lib;
    // Arguments of make are running number, server id and category. The first two rows share
    // number 1, so an update that matched on the number instead of the server id would also flag
    // 502 and be caught below.
    QList<R> seed = { make<R>(1, 501, QStringLiteral("7")), make<R>(1, 502, QStringLiteral("7")),
        make<R>(1, 501, DbHelper::kRecent) };
    // The "RECENT" copy needs a place in the watching order; the other seed rows are not in that
    // list and keep their default.
    seed[2].recentlyWatchedId = 1;
    // Channels get no "ADDED" copy, so item 501 starts with two rows for a channel and three for a
    // movie or series.
    if constexpr (!std::is_same_v<R, LiveChannel>) seed.append(make<R>(1, 501, DbHelper::kAdded));
    lib.insert(seed);
    lib.load();
    // A starting value that neither toggle could produce by counting: a later 1 or 0 proves that
    // setFav was written, and a remaining 5 proves that it was not.
    lib.db.setFav(5);
    // Attached after load(), so that only the toggles are counted.
    QSignalSpy spy(&lib.db, &DbHelper::notified);

    // Added from its ordinary row.
    const R ordinary = KindLists<R>::items(lib.db).at(0);
    // The row handed in is a copy taken before the toggle, so it still shows the old state and can
    // serve as the base of the expected favourite below.
    wait(Ops::toggle(lib.db, ordinary));
    QCOMPARE(spy.count(), 1);
    lib.verifyInStep<R>();
    const QList<R> stored = lib.stored<R>();
    const QList<R> favs = rowsOfCategory(stored, DbHelper::kFav);
    QCOMPARE(favs.size(), 1);
    // The favourite must equal the ordinary row in every compared value except three: the
    // category, the flag and the row id. The id is given by the database, so it is taken from the
    // stored row instead of being predicted.
    R expected = ordinary;
    expected.id = favs.first().id;
    expected.categoryId = DbHelper::kFav;
    expected.isFav = 1;
    QCOMPARE(values(favs.first()), values(expected));
    // Covers the new "FAV" copy as well, so three rows are checked for a channel (ordinary,
    // "RECENT", "FAV") and four for a movie or series.
    for (const R &r : rowsOfItem(stored, 501))
        QCOMPARE(r.isFav, 1);
    for (const R &r : rowsOfItem(stored, 502))
        QCOMPARE(r.isFav, 0);
    QCOMPARE(lib.storedCount<R>(DbHelper::kFav), 1);
    QCOMPARE(lib.memoryCount<R>(DbHelper::kFav), 1);
    // One favourite now exists, so movies and series read 1, while channels still read the seeded
    // 5.
    QCOMPARE(lib.db.setFav(), Ops::setsFav ? 1 : 5);
    QCOMPARE(Ops::favourites(lib.db).size(), 1);

    // Removed from its tile in "FAVOURITES".
    wait(Ops::toggle(lib.db, Ops::favourites(lib.db).first()));
    // The spy is not cleared between the steps: 2 means one notification per toggle.
    QCOMPARE(spy.count(), 2);
    lib.verifyInStep<R>();
    QVERIFY(rowsOfCategory(lib.stored<R>(), DbHelper::kFav).isEmpty());
    // Checks the whole table and not just item 501, because after the removal no row of either
    // item may still carry the flag.
    for (const R &r : lib.stored<R>())
        QCOMPARE(r.isFav, 0);
    QCOMPARE(lib.storedCount<R>(DbHelper::kFav), 0);
    QCOMPARE(lib.memoryCount<R>(DbHelper::kFav), 0);
    QCOMPARE(lib.db.setFav(), Ops::setsFav ? 0 : 5);
    QVERIFY(Ops::favourites(lib.db).isEmpty());
    // The copies themselves are untouched.
    QCOMPARE(lib.stored<R>().size(), seed.size());
}

} // namespace

// Qt Test runs each private slot as a test, except init(), which it calls before each of them, and
// the slots ending in _data, which supply the rows for the slot of the same name. Most tests build
// a Library, insert rows, call load() to fill the lists in memory, and then compare those lists
// with what is stored.
class TestLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs again for each data row too, but currentTestFunction() gives the slot's name without
    // the row, so all rows of one test pass the same name here.
    void init() { LibraryFixture::freshDatabase(QTest::currentTestFunction()); }

    void favouriteOfEachKind()
    {
        toggleKeepsRowsFlagsAndCountInStep<LiveChannel>();
        // A failing QCOMPARE returns only from the function it stands in, here the template.
        // Without this check the next kind would still run and bury the first failure under
        // others.
        QVERIFY(!QTest::currentTestFailed());
        toggleKeepsRowsFlagsAndCountInStep<MovieModel>();
        QVERIFY(!QTest::currentTestFailed());
        toggleKeepsRowsFlagsAndCountInStep<SeriesModel>();
    }

    // Both toggles are given the "RECENT" row, the second one inserted for each kind. The ordinary
    // rows hold no position or episode, so a favourite built from them would fail the comparisons.
    void favouriteMadeFromContinueWatchingKeepsTheWatchingState()
    {
        Library lib;
        MovieModel recent = make<MovieModel>(4, 504, DbHelper::kRecent);
        recent.recentlyWatchedId = 3;
        // Positions and lengths are in milliseconds: 600000 is ten minutes and 5400000 is ninety.
        recent.recentlyWatched = 600000;
        recent.movielength = 5400000;
        SeriesModel series = make<SeriesModel>(4, 604, DbHelper::kRecent);
        series.recentlyWatchedId = 2;
        series.episodeId = QStringLiteral("9001");
        series.sesasonId = 2;
        series.episodeName = QStringLiteral("The Return");
        series.recentwatched = 1500;
        series.episodelength = 2400000;
        lib.insert(QList<MovieModel> { make<MovieModel>(4, 504, QStringLiteral("7")), recent });
        lib.insert(QList<SeriesModel> { make<SeriesModel>(4, 604, QStringLiteral("7")), series });
        lib.load();

        wait(lib.db.addRemoveFavMovie(lib.db.allMovies.at(1)));
        wait(lib.db.addRemoveFavSeries(lib.db.allSeries.at(1)));

        // value(0) yields a default model when no favourite was stored, so a missing row shows up
        // as a failed comparison and not as an access past the end of the list.
        const MovieModel movieFav = rowsOfCategory(lib.stored<MovieModel>(), DbHelper::kFav).value(0);
        QCOMPARE(movieFav.recentlyWatched, 600000.0);
        QCOMPARE(movieFav.movielength, 5400000.0);
        const SeriesModel seriesFav = rowsOfCategory(lib.stored<SeriesModel>(), DbHelper::kFav).value(0);
        QCOMPARE(seriesFav.episodeId, QStringLiteral("9001"));
        QCOMPARE(seriesFav.sesasonId, 2);
        QCOMPARE(seriesFav.episodeName, QStringLiteral("The Return"));
        QCOMPARE(seriesFav.recentwatched, 1500.0);
        lib.verifyInStep<MovieModel>();
        lib.verifyInStep<SeriesModel>();
    }

    // Taps on one heart faster than the database answers: each toggle decides from the state the previous
    // one left, whatever the (stale) copy says, so the item ends up with at most one favourite row.
    void quickTapsAlternate_data()
    {
        QTest::addColumn<int>("taps");
        // An odd number of taps ends with a favourite, an even number with none. The same 0 or 1
        // is later expected as the number of "FAV" rows, the flag, the category count and
        // setFav().
        QTest::addColumn<int>("favouriteRows");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("two") << 2 << 0;
        QTest::newRow("three") << 3 << 1;
        QTest::newRow("four") << 4 << 0;
    }
    void quickTapsAlternate()
    {
        QFETCH(int, taps);
        QFETCH(int, favouriteRows);
        Library lib;
        lib.insert(QList<MovieModel> { make<MovieModel>(1, 501, QStringLiteral("7")) });
        lib.load();
        // A copy, not a reference: its isFav stays 0 however often the item is toggled, so a
        // toggle that trusted it would add a favourite every time.
        const MovieModel stale = lib.db.allMovies.first();
        // QCoro tasks start when they are called, so all the taps are under way before the first
        // wait. Waiting inside the first loop would run them one after another and test nothing
        // about overlap.
        std::vector<QCoro::Task<void>> running;
        for (int i = 0; i < taps; ++i)
            running.push_back(lib.db.addRemoveFavMovie(stale));
        // A task can only be moved, hence the reference and std::move. With three taps the item is
        // added, removed and added again, which leaves one row.
        for (auto &t : running)
            wait(std::move(t));
        QCOMPARE(rowsOfCategory(lib.stored<MovieModel>(), DbHelper::kFav).size(), favouriteRows);
        // The first stored row is the ordinary one, inserted before any favourite copy, so this
        // reads the catalogue row's flag.
        QCOMPARE(lib.stored<MovieModel>().first().isFav, favouriteRows);
        QCOMPARE(lib.storedCount<MovieModel>(DbHelper::kFav), favouriteRows);
        lib.verifyInStep<MovieModel>();
        QCOMPARE(lib.db.setFav(), favouriteRows);
    }

    // From the favourites screen before the movies screen was opened: no category list in memory.
    // A heart writes the flags to the rows the lists hold, by id, and to every row stored after the lists
    // were read (the catalogue downloaded again, a copy made meanwhile): those must be flagged too.
    void heartReachesRowsStoredAfterTheListsWereRead()
    {
        Library lib;
        lib.insert(QList<LiveChannel> {
            make<LiveChannel>(1, 501, QStringLiteral("7")), make<LiveChannel>(2, 502, QStringLiteral("7")) });
        lib.load();
        // Reads the database afresh on each call and returns the flags in stored order, so the
        // lists in memory cannot hide a row that was missed.
        const auto flagsOf = [&lib](qint64 serverId) {
            QList<qint64> flags;
            for (const LiveChannel &c : rowsOfItem(lib.stored<LiveChannel>(), serverId))
                flags << c.isFav;
            return flags;
        };
        // Inserted after load() and not loaded again, so the lists hold neither this row nor its
        // id. An update that went only by the ids in memory would leave it at 0.
        lib.insert(QList<LiveChannel> { make<LiveChannel>(3, 501, QStringLiteral("8")) });
        wait(lib.db.addRemoveFavLive(lib.db.allLiveChannels.first()));
        QCOMPARE(flagsOf(501), (QList<qint64> { 1, 1, 1 })); // its row, the later row, the "FAV" copy
        QCOMPARE(flagsOf(502), QList<qint64> { 0 });
        // Stored with the flag already set, as a copy made while the item is a favourite would be.
        // Removing the favourite has to clear it although the lists do not know it.
        LiveChannel later = make<LiveChannel>(4, 501, QStringLiteral("9"));
        later.isFav = 1;
        lib.insert(QList<LiveChannel> { later });
        wait(lib.db.addRemoveFavLive(lib.db.allLiveChannels.first()));
        // Three rows again, but not the same three: those in categories "7", "8" and "9". The
        // "FAV" copy is gone; had it stayed there would be four.
        QCOMPARE(flagsOf(501), (QList<qint64> { 0, 0, 0 }));
    }

    void toggleWithoutLoadedCategoriesUsesTheStoredCategoryRow()
    {
        Library lib;
        lib.insert(QList<MovieModel> { make<MovieModel>(1, 501, QStringLiteral("7")) });
        lib.load();
        // Emptied after load(), so the toggle finds no category in memory and has to go by the row
        // in the database. The memory count is not checked afterwards because there is no list to
        // hold it.
        lib.db.movieCategories.clear();
        wait(lib.db.addRemoveFavMovie(lib.db.allMovies.first()));
        QCOMPARE(lib.storedCount<MovieModel>(DbHelper::kFav), 1);
        QCOMPARE(lib.db.moviesAllFav().size(), 1);
        QCOMPARE(lib.db.allMovies.first().isFav, 1);
    }

    // An account whose catalogue was never stored has no "FAVOURITES" row: nothing happens.
    void toggleWithoutCategoryRowChangesNothing()
    {
        Library lib;
        MovieModel stray = make<MovieModel>(1, 501, QStringLiteral("7"));
        // The owner is what makes the row a stray: the category rows are looked up per account,
        // and this account has none.
        stray.userid = QStringLiteral("nobody");
        lib.insert(QList<MovieModel> { stray });
        // Filled by hand from the other account's rows, which load() is not used for here.
        lib.db.allMovies = lib.stored<MovieModel>(QStringLiteral("nobody"));
        const auto memoryBefore = valuesOf(lib.db.allMovies);
        QSignalSpy spy(&lib.db, &DbHelper::notified);
        // The message bar belongs to a shared instance and not to this Library, so it needs a spy
        // of its own.
        QSignalSpy shown(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        // The heart shows at once and goes back when the write finds nothing to do, without a message.
        wait(lib.db.addRemoveFavMovie(lib.db.allMovies.first()));
        // Two notifications for one toggle: one when the heart is shown, one when it is taken
        // back.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(lib.stored<MovieModel>(QStringLiteral("nobody")).size(), 1);
        QVERIFY(valuesOf(lib.db.allMovies) == memoryBefore);
        // The result is true although nothing was stored, so true here does not mean that a
        // "RECENT" row exists. Unlike the heart, this call notifies nobody, and the count stays at
        // 2.
        QVERIFY(wait(lib.db.addRecentWatchMovie(lib.db.allMovies.first())));
        QCOMPARE(lib.stored<MovieModel>(QStringLiteral("nobody")).size(), 1);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(shown.count(), 0);
    }

    // The getters work on the lists in memory alone, so the lists are filled by hand and neither a
    // Library nor a stored row is needed.
    void gettersListUnlockedFavouritesInStoredOrder()
    {
        DbHelper db;
        QList<MovieModel> movies;
        // Running number, category, locked. Only 1 and 6 are both "FAV" and unlocked; 4 is a
        // favourite but locked, and 2, 3 and 5 are in other categories.
        const QList<std::tuple<qint64, QString, qint64>> rows = {
            { 1, DbHelper::kFav, 0 },
            { 2, QStringLiteral("7"), 0 },
            { 3, DbHelper::kRecent, 0 },
            { 4, DbHelper::kFav, 1 },
            { 5, DbHelper::kAdded, 0 },
            { 6, DbHelper::kFav, 0 },
        };
        // The server id is derived from the running number, row 6 becoming 506, so that all rows
        // are different items.
        for (const auto &[streamId, category, locked] : rows) {
            MovieModel m = make<MovieModel>(streamId, 500 + streamId, category);
            m.isLocked = locked;
            movies.append(m);
        }
        db.allMovies = movies;
        // Collecting the running numbers checks the selection and the order in a single
        // comparison.
        QList<qint64> shown;
        for (const MovieModel &m : db.moviesAllFav())
            shown << m.num;
        QCOMPARE(shown, (QList<qint64> { 1, 6 }));

        // The same rows for the other two kinds. A size of 2 and a last number of 6 are enough to
        // show that the locked row 4 was left out.
        for (const auto &[streamId, category, locked] : rows) {
            LiveChannel c = make<LiveChannel>(streamId, 500 + streamId, category);
            c.isLocked = locked;
            db.allLiveChannels.append(c);
            SeriesModel s = make<SeriesModel>(streamId, 500 + streamId, category);
            s.isLocked = locked;
            db.allSeries.append(s);
        }
        QCOMPARE(db.liveChannelAllFav().size(), 2);
        QCOMPARE(db.seriesAllFav().size(), 2);
        QCOMPARE(db.seriesAllFav().last().num, 6);
    }

    // A statement failing in the middle of an operation: the transaction goes back whole, the lists and
    // counts in memory end as they were, and the user sees why on the message bar. A heart shows in the
    // lists before its write ends and is taken back (listeners are told of both); the other operations
    // tell nobody.
    void failureInsideAnOperationLeavesNoHalfWrittenRows()
    {
        // One failing operation. The cases run in a plain loop and not as data rows, so each check
        // below passes the name along to tell which case failed.
        struct Case
        {
            const char *name;
            bool favouriteFirst; // the movie is a favourite before the failing operation
            const char *trigger;
            // Receives the ordinary row of movie 501. The case that removes from "CONTINUE
            // WATCHING" ignores it and takes the second row of the list.
            std::function<QCoro::Task<void>(DbHelper &, const MovieModel &)> operation;
            // Expected at the start of the logged warning and as the whole text on the message
            // bar. It also tells the heart cases from the others.
            const char *message;
        };
        const char *favouriteFailed = "Could not save the favourite";
        const char *recentFailed = "Could not update CONTINUE WATCHING";
        // RAISE(ABORT) undoes only the statement that fired the trigger and leaves the transaction
        // open, with the earlier statements still in effect. Undoing those is up to the operation,
        // and failing at the flag update in some cases and at the count update in others tests it
        // at different depths.
        const QList<Case> cases = {
            { "adding a favourite, flag update fails", false,
                "CREATE TRIGGER fail BEFORE UPDATE OF isFav ON MOVIES BEGIN SELECT RAISE(ABORT,'refused'); "
                "END",
                [](DbHelper &d, const MovieModel &m) { return d.addRemoveFavMovie(m); }, favouriteFailed },
            { "adding a favourite, count update fails", false,
                "CREATE TRIGGER fail BEFORE UPDATE OF totalChannel ON MOVIES_CATEGORY BEGIN SELECT "
                "RAISE(ABORT,'refused'); END",
                [](DbHelper &d, const MovieModel &m) { return d.addRemoveFavMovie(m); }, favouriteFailed },
            { "removing a favourite, flag update fails", true,
                "CREATE TRIGGER fail BEFORE UPDATE OF isFav ON MOVIES BEGIN SELECT RAISE(ABORT,'refused'); "
                "END",
                [](DbHelper &d, const MovieModel &m) { return d.addRemoveFavMovie(m); }, favouriteFailed },
            { "adding a favourite to a read-only file", false, "PRAGMA query_only=1",
                [](DbHelper &d, const MovieModel &m) { return d.addRemoveFavMovie(m); }, favouriteFailed },
            { "recording as watched, count update fails", false,
                "CREATE TRIGGER fail BEFORE UPDATE OF totalChannel ON MOVIES_CATEGORY BEGIN SELECT "
                "RAISE(ABORT,'refused'); END",
                [](DbHelper &d, const MovieModel &m) -> QCoro::Task<void> {
                    // The call yields a bool, but the field wants a task without a result, so a
                    // small coroutine awaits it and drops the value.
                    co_await d.addRecentWatchMovie(m);
                },
                recentFailed },
            { "removing from continue watching, count update fails", false,
                "CREATE TRIGGER fail BEFORE UPDATE OF totalChannel ON MOVIES_CATEGORY BEGIN SELECT "
                "RAISE(ABORT,'refused'); END",
                [](DbHelper &d, const MovieModel &) -> QCoro::Task<void> {
                    // Index 1 is the "RECENT" row inserted below; deletion goes by row id, not by
                    // server id.
                    co_await d.deleteRecentMovie(*d.allMovies.at(1).id);
                },
                recentFailed },
        };
        for (const Case &c : cases) {
            // init() ran only once for this slot, and a trigger stays in the database where it was
            // created. Each case therefore needs a database of its own, or the next one would meet
            // the previous trigger.
            LibraryFixture::freshDatabase(c.name);
            Library lib;
            MovieModel recent = make<MovieModel>(2, 502, DbHelper::kRecent);
            recent.recentlyWatchedId = 1;
            lib.insert(QList<MovieModel> { make<MovieModel>(1, 501, QStringLiteral("7")), recent });
            // Matches the single "RECENT" row inserted above. It has to be set before load(), so
            // that the memory count starts out equal to the stored one.
            lib.setStoredCount<MovieModel>(DbHelper::kRecent, 1);
            lib.load();
            // Has to come before the snapshots and the trigger: the favourite is part of the
            // starting state, and it could not be saved once the trigger exists.
            if (c.favouriteFirst) wait(lib.db.addRemoveFavMovie(lib.db.allMovies.first()));
            const auto storedBefore = valuesOf(lib.stored<MovieModel>());
            const auto memoryBefore = valuesOf(lib.db.allMovies);
            const auto categoriesBefore = valuesOf(lib.db.movieCategories);
            const int setFavBefore = lib.db.setFav();
            // The failure is armed only after the snapshots are taken, so everything up to here
            // was written normally.
            lib.exec(QString::fromLatin1(c.trigger));
            // Created after the optional first favourite, whose notification would otherwise be
            // added to the count.
            QSignalSpy spy(&lib.db, &DbHelper::notified);
            QSignalSpy shown(
                &GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
            // The warning names the operation and SQLite's reason.
            QTest::ignoreMessage(QtWarningMsg,
                QRegularExpression(
                    QStringLiteral("^%1: .*(refused|readonly)").arg(QLatin1String(c.message))));

            const bool heart = QLatin1String(c.message) == QLatin1String(favouriteFailed);
            // What the lists held when listeners were first told: for a heart, the change itself.
            bool firstShowsTheChange = false;
            int told = 0;
            // The handler looks only at the first notification. By the second one the heart has
            // been taken back, and looking again would overwrite the result with false.
            const auto first = connect(&lib.db, &DbHelper::notified, this, [&] {
                if (told++ == 0)
                    firstShowsTheChange = valuesOf(lib.db.allMovies) != memoryBefore
                        && lib.db.allMovies.first().isFav == (c.favouriteFirst ? 0 : 1);
            });
            wait(c.operation(lib.db, lib.db.allMovies.first()));
            // The handler refers to variables of this pass of the loop, so it is cut off before
            // they go out of scope.
            disconnect(first);
            // For the operations that tell nobody the handler never runs, the variable stays
            // false, and false is what is expected.
            QVERIFY2(firstShowsTheChange == heart, c.name);

            QVERIFY2(valuesOf(lib.stored<MovieModel>()) == storedBefore, c.name);
            QVERIFY2(valuesOf(lib.db.allMovies) == memoryBefore, c.name);
            QVERIFY2(valuesOf(lib.db.movieCategories) == categoriesBefore, c.name);
            // Compares the stored categories with the snapshot taken from memory, which shows both
            // that the count was rolled back and that memory and database still agree.
            QVERIFY2(valuesOf(lib.storedCategories<MovieModel>()) == categoriesBefore, c.name);
            QVERIFY2(lib.db.setFav() == setFavBefore, c.name);
            // A heart notifies when it is shown and again when it is taken back, hence 2; the
            // other operations give 0.
            QVERIFY2(spy.count() == (heart ? 2 : 0), c.name);
            QVERIFY2(shown.size() == 1 && shown.at(0).at(0).toString() == QLatin1String(c.message), c.name);
        }
    }

    // ------------------------------------------------------------------------------------------------
    // Recently watched

    void watchedItemsAreNumberedNewestLast()
    {
        Library lib;
        lib.insert(QList<MovieModel> {
            make<MovieModel>(1, 501, QStringLiteral("7")), make<MovieModel>(2, 502, QStringLiteral("7")) });
        lib.insert(QList<LiveChannel> {
            make<LiveChannel>(1, 701, QStringLiteral("7")), make<LiveChannel>(2, 702, QStringLiteral("7")) });
        lib.load();
        QSignalSpy spy(&lib.db, &DbHelper::notified);

        // The list holds two movies at this point. Each of these calls adds a "RECENT" copy, which
        // is why index 2 exists a few lines further down.
        QVERIFY(wait(lib.db.addRecentWatchMovie(lib.db.allMovies.at(0))));
        QVERIFY(wait(lib.db.addRecentWatchMovie(lib.db.allMovies.at(1))));
        QCOMPARE(spy.count(), 2);
        // Playing a movie already listed adds nothing, whichever of its rows is played.
        QVERIFY(wait(lib.db.addRecentWatchMovie(lib.db.allMovies.at(0))));
        QVERIFY(wait(lib.db.addRecentWatchMovie(lib.db.allMovies.at(2))));
        QCOMPARE(spy.count(), 2);

        // Pairs of server id and recentlyWatchedId, the highest first. Movie 502 was played second
        // and has 2; replaying 501 did not raise its 1.
        QCOMPARE(
            recentOrder(lib.stored<MovieModel>()), (QList<QPair<qint64, qint64>> { { 502, 2 }, { 501, 1 } }));
        QCOMPARE(lib.storedCount<MovieModel>(DbHelper::kRecent), 2);
        QCOMPARE(lib.memoryCount<MovieModel>(DbHelper::kRecent), 2);
        lib.verifyInStep<MovieModel>();

        // Channel 702 is played first and gets 1, then 701 gets 2. Playing 702 again neither adds
        // a row nor moves it to the top.
        QVERIFY(wait(lib.db.addRecentWatchLive(lib.db.allLiveChannels.at(1))));
        QVERIFY(wait(lib.db.addRecentWatchLive(lib.db.allLiveChannels.at(0))));
        QVERIFY(wait(lib.db.addRecentWatchLive(lib.db.allLiveChannels.at(1))));
        QCOMPARE(recentOrder(lib.stored<LiveChannel>()),
            (QList<QPair<qint64, qint64>> { { 701, 2 }, { 702, 1 } }));
        QCOMPARE(lib.storedCount<LiveChannel>(DbHelper::kRecent), 2);
        lib.verifyInStep<LiveChannel>();
    }

    // The "RECENT" copy carries the item's favourite flag even when the row handed in was stale.
    void watchedCopyFollowsTheFavouriteFlag()
    {
        Library lib;
        lib.insert(QList<MovieModel> { make<MovieModel>(1, 501, QStringLiteral("7")) });
        lib.load();
        // Taken before the toggle, so its isFav is still 0 when it is handed to
        // addRecentWatchMovie. The 1 expected below can therefore not come from this copy.
        const MovieModel stale = lib.db.allMovies.first();
        wait(lib.db.addRemoveFavMovie(stale));
        wait(lib.db.addRecentWatchMovie(stale));
        const QList<MovieModel> recent = rowsOfCategory(lib.stored<MovieModel>(), DbHelper::kRecent);
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent.first().isFav, 1);
        // Removing the favourite clears the flag of the "RECENT" copy too, and keeps the copy.
        wait(lib.db.addRemoveFavMovie(lib.db.moviesAllFav().first()));
        // The toggle was given the "FAV" row, yet the flag has to change on the item's other rows
        // too. first() also relies on the copy still being there.
        QCOMPARE(rowsOfCategory(lib.stored<MovieModel>(), DbHelper::kRecent).first().isFav, 0);
        lib.verifyInStep<MovieModel>();
    }

    void continueWatchingKeepsTheNewestTwenty_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<QList<qint64>>("dropped"); // recentlyWatchedIds that must go
        // The new movie makes one more: 19 becomes 20 and nothing goes, 20 becomes 21 and the
        // oldest goes, 22 becomes 23 and three go. The last case shows that the list is cut down
        // to the limit and not just by one row.
        QTest::newRow("19: room left") << 19 << QList<qint64> {};
        QTest::newRow("20: the oldest goes") << 20 << QList<qint64> { 1 };
        QTest::newRow("22 from an older installation") << 22 << QList<qint64> { 1, 2, 3 };
    }
    void continueWatchingKeepsTheNewestTwenty()
    {
        QFETCH(int, existing);
        QFETCH(QList<qint64>, dropped);
        Library lib;
        QList<MovieModel> rows;
        // Stored out of order, so that the oldest is not simply the first row.
        for (int i = existing; i >= 1; --i) {
            MovieModel m = make<MovieModel>(i, 500 + i, DbHelper::kRecent);
            // The running number and the place in the order are the same here, so the movie with
            // id 1 is the oldest although it is stored last of the recent ones.
            m.recentlyWatchedId = i;
            rows.append(m);
        }
        // The movie to be played, an ordinary row that is not yet in the list. Added last so that
        // allMovies.last() finds it.
        rows.append(make<MovieModel>(99, 599, QStringLiteral("7")));
        lib.insert(rows);
        // The rows are inserted directly, so the category count has to be set by hand to agree
        // with them.
        lib.setStoredCount<MovieModel>(DbHelper::kRecent, existing);
        lib.load();

        QVERIFY(wait(lib.db.addRecentWatchMovie(lib.db.allMovies.last())));

        const QList<MovieModel> recent = rowsOfCategory(lib.stored<MovieModel>(), DbHelper::kRecent);
        const int expectedCount = std::min(existing + 1, 20);
        QCOMPARE(recent.size(), expectedCount);
        QCOMPARE(lib.storedCount<MovieModel>(DbHelper::kRecent), expectedCount);
        QCOMPARE(lib.memoryCount<MovieModel>(DbHelper::kRecent), expectedCount);
        // The new row gets the highest existing id plus one, not the number of rows: with 22
        // existing it is 23, although only 20 rows remain.
        QCOMPARE(recentOrder(recent).first(), (QPair<qint64, qint64> { 599, existing + 1 }));
        // Together with the size check this proves that exactly the oldest rows went: with 22
        // existing, ids 4 to 23 are left.
        for (const MovieModel &m : recent)
            QVERIFY2(
                !dropped.contains(m.recentlyWatchedId), qPrintable(QString::number(m.recentlyWatchedId)));
        lib.verifyInStep<MovieModel>();
    }

    void resumePositionGoesToEveryRowOfTheMovie()
    {
        Library lib;
        MovieModel recent = make<MovieModel>(1, 501, DbHelper::kRecent);
        recent.recentlyWatchedId = 1;
        // Three rows of movie 501 in different categories, and movie 555 with the same running
        // number, which must keep position and length 0.
        lib.insert(QList<MovieModel> { make<MovieModel>(1, 501, QStringLiteral("7")),
            make<MovieModel>(1, 501, DbHelper::kFav), recent,
            make<MovieModel>(1, 555, QStringLiteral("7")) });
        lib.load();
        QSignalSpy spy(&lib.db, &DbHelper::notified);

        // Left at 10 minutes, of a film of an hour and a half.
        const MovieModel played = lib.db.allMovies.at(2);
        // The task runs up to its first suspension as soon as it is called, and it is deliberately
        // not awaited yet, so that the next check sees the list while the write may still be
        // pending.
        auto task = lib.db.updateRecentMovie(played, 600000.0, 5400000.0);
        // The list follows at once, before the write is done.
        QCOMPARE(lib.db.allMovies.at(0).recentlyWatched, 600000.0);
        wait(std::move(task));
        // Saving a movie's position notifies nobody, unlike saving an episode's position.
        QCOMPARE(spy.count(), 0);
        for (const MovieModel &m : lib.stored<MovieModel>()) {
            QCOMPARE(m.recentlyWatched, m.streamId == 501 ? 600000.0 : 0.0);
            QCOMPARE(m.movielength, m.streamId == 501 ? 5400000.0 : 0.0);
        }
        lib.verifyInStep<MovieModel>();
        // The position is passed as a floating-point number, but a whole one is expected to be
        // stored as an SQLite integer. The next update shows that a fraction such as 1234.5 is
        // kept and not rounded.
        QCOMPARE(lib.scalar(QStringLiteral(
                                "SELECT typeof(recentlyWatched) FROM MOVIES WHERE streamId=501 LIMIT 1"))
                     .toString(),
            QStringLiteral("integer"));

        wait(lib.db.updateRecentMovie(played, 1234.5, 5400000.0));
        QCOMPARE(lib.stored<MovieModel>().first().recentlyWatched, 1234.5);
    }

    // A series' "RECENT" row follows the last episode watched and keeps its place; each episode keeps its
    // own row and position, also after the series left "CONTINUE WATCHING".
    void episodesMoveTheSeriesRowWithoutMovingIt()
    {
        Library lib;
        lib.insert(QList<SeriesModel> {
            make<SeriesModel>(1, 601, QStringLiteral("7")), make<SeriesModel>(2, 602, QStringLiteral("7")) });
        lib.load();
        // Copies of the ordinary rows, handed in again on each later play. They never learn of the
        // recorded episodes, so what the "RECENT" row shows has to come from the episode passed
        // along.
        const SeriesModel first = lib.db.allSeries.at(0);
        const SeriesModel second = lib.db.allSeries.at(1);
        QSignalSpy spy(&lib.db, &DbHelper::notified);

        // Arguments of episode are series, season, episode id and position. The first play of a
        // series creates both an episode row and the series' "RECENT" row.
        QVERIFY(wait(lib.db.addRecentWatchEpisode(episode(601, 1, 9101, 1000), first)));
        QVERIFY(wait(lib.db.addRecentWatchEpisode(episode(602, 1, 9201, 0), second)));
        QCOMPARE(spy.count(), 2);
        SeriesModel row = recentRow(lib.stored<SeriesModel>(), 601);
        QCOMPARE(row.recentlyWatchedId, 1);
        QCOMPARE(row.episodeId, QStringLiteral("9101"));
        QCOMPARE(row.sesasonId, 1);
        QCOMPARE(row.episodeName, QStringLiteral("Episode 9101"));
        QCOMPARE(row.recentwatched, 1000.0);
        QCOMPARE(row.episodelength, 2400000.0);

        // Episode 3 of season 1 of the first series.
        QVERIFY(wait(lib.db.addRecentWatchEpisode(episode(601, 1, 9103, 0), first)));
        // The series row now names another episode, so listeners are told, but its
        // recentlyWatchedId stays 1 and the series stays below 602, which has 2.
        QCOMPARE(spy.count(), 3);
        row = recentRow(lib.stored<SeriesModel>(), 601);
        QCOMPARE(row.recentlyWatchedId, 1);
        QCOMPARE(row.episodeId, QStringLiteral("9103"));
        // Episodes 9101, 9201 and 9103 each have a row, while "CONTINUE WATCHING" counts series
        // and so stays at 2.
        QCOMPARE(lib.storedEpisodes().size(), 3);
        QCOMPARE(lib.storedCount<SeriesModel>(DbHelper::kRecent), 2);
        // Recording it again changes nothing.
        QVERIFY(wait(lib.db.addRecentWatchEpisode(episode(601, 1, 9103, 0), first)));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(lib.storedEpisodes().size(), 3);

        // Left after a minute and a half.
        wait(lib.db.updateRecentEpisode(episode(601, 1, 9103, 90000)));
        // The position is written to the episode and to the series' "RECENT" row, and listeners
        // are told once. Episode 9101 keeps its own 1000.
        QCOMPARE(spy.count(), 4);
        QCOMPARE(lib.storedEpisode(1, 9103).recentWatched, 90000.0);
        QCOMPARE(lib.storedEpisode(1, 9101).recentWatched, 1000.0);
        QCOMPARE(recentRow(lib.stored<SeriesModel>(), 601).recentwatched, 90000.0);
        lib.verifyInStep<SeriesModel>();
        lib.verifyEpisodesInStep();

        // Removed from "CONTINUE WATCHING": the episodes keep their rows and positions.
        wait(lib.db.deleteRecentSeries(*recentRow(lib.db.allSeries, 601).id));
        QCOMPARE(spy.count(), 5);
        // The row left over is that of series 602.
        QCOMPARE(rowsOfCategory(lib.stored<SeriesModel>(), DbHelper::kRecent).size(), 1);
        QCOMPARE(lib.storedCount<SeriesModel>(DbHelper::kRecent), 1);
        QCOMPARE(lib.storedEpisodes().size(), 3);
        lib.verifyInStep<SeriesModel>();

        // Played again: the series comes back on top, at that episode, and its position is saved again.
        QVERIFY(wait(lib.db.addRecentWatchEpisode(episode(601, 1, 9103, 90000), first)));
        row = recentRow(lib.stored<SeriesModel>(), 601);
        // The old row with id 1 is gone and 602 holds 2, so the new row gets 3 and the series
        // stands on top.
        QCOMPARE(row.recentlyWatchedId, 3);
        QCOMPARE(row.episodeId, QStringLiteral("9103"));
        QCOMPARE(row.recentwatched, 90000.0);
        // Still three: the episode's existing row is used again and not doubled.
        QCOMPARE(lib.storedEpisodes().size(), 3);
        wait(lib.db.updateRecentEpisode(episode(601, 1, 9103, 120000)));
        QCOMPARE(lib.storedEpisode(1, 9103).recentWatched, 120000.0);
        QCOMPARE(recentRow(lib.stored<SeriesModel>(), 601).recentwatched, 120000.0);
        lib.verifyInStep<SeriesModel>();
        lib.verifyEpisodesInStep();
    }

    // An episode that was never recorded, or a series not in "CONTINUE WATCHING": nothing is written.
    void episodePositionNeedsItsRows()
    {
        Library lib;
        lib.insert(QList<SeriesModel> { make<SeriesModel>(1, 601, QStringLiteral("7")) });
        lib.load();
        QSignalSpy spy(&lib.db, &DbHelper::notified);
        // The series is in the catalogue, but neither the episode nor a "RECENT" row exists. The
        // update changes existing rows only: it inserts nothing and tells nobody.
        wait(lib.db.updateRecentEpisode(episode(601, 1, 9101, 5000)));
        QCOMPARE(spy.count(), 0);
        QVERIFY(lib.storedEpisodes().isEmpty());
        QVERIFY(rowsOfCategory(lib.stored<SeriesModel>(), DbHelper::kRecent).isEmpty());
    }

    void clearMarkRemovesOnlyThatRecentRow()
    {
        Library lib;
        MovieModel recent = make<MovieModel>(1, 501, DbHelper::kRecent);
        recent.recentlyWatchedId = 1;
        LiveChannel live = make<LiveChannel>(1, 701, DbHelper::kRecent);
        live.recentlyWatchedId = 1;
        lib.insert(QList<MovieModel> { make<MovieModel>(1, 501, QStringLiteral("7")), recent });
        lib.insert(QList<LiveChannel> { make<LiveChannel>(1, 701, QStringLiteral("7")), live });
        // Set to 1 to match the inserted rows, so that the deletions below have a count to bring
        // down to 0.
        lib.setStoredCount<MovieModel>(DbHelper::kRecent, 1);
        lib.setStoredCount<LiveChannel>(DbHelper::kRecent, 1);
        lib.load();
        QSignalSpy spy(&lib.db, &DbHelper::notified);

        // A stale id of an ordinary row never takes the catalogue row with it.
        wait(lib.db.deleteRecentMovie(*lib.db.allMovies.at(0).id));
        QCOMPARE(lib.stored<MovieModel>().size(), 2);

        // Index 1 is the "RECENT" copy in both lists; the ordinary row at index 0 is the one that
        // must remain.
        wait(lib.db.deleteRecentMovie(*lib.db.allMovies.at(1).id));
        wait(lib.db.deleteRecentLive(*lib.db.allLiveChannels.at(1).id));
        QCOMPARE(lib.stored<MovieModel>().size(), 1);
        QCOMPARE(lib.stored<LiveChannel>().size(), 1);
        QCOMPARE(lib.storedCount<MovieModel>(DbHelper::kRecent), 0);
        QCOMPARE(lib.memoryCount<MovieModel>(DbHelper::kRecent), 0);
        QCOMPARE(lib.storedCount<LiveChannel>(DbHelper::kRecent), 0);
        QCOMPARE(lib.memoryCount<LiveChannel>(DbHelper::kRecent), 0);
        // Three calls, three notifications: the call with the id of an ordinary row also notifies,
        // although it removed nothing.
        QCOMPARE(spy.count(), 3);
        lib.verifyInStep<MovieModel>();
        lib.verifyInStep<LiveChannel>();
    }

    void largestRecentIdOfOneAccount()
    {
        Library lib;
        // An account name with a quote, a statement and a comment mark in it. It has to reach
        // SQLite as a value and not as part of the statement, and then behaves like any other
        // name.
        const QString quoted = QStringLiteral("o'neil'); DROP TABLE MOVIES; --http://x");
        MovieModel mine = make<MovieModel>(1, 501, DbHelper::kRecent);
        mine.recentlyWatchedId = 4;
        MovieModel theirs = make<MovieModel>(1, 501, DbHelper::kRecent);
        theirs.userid = quoted;
        theirs.recentlyWatchedId = 9;
        // A favourite with a higher number than the "RECENT" row. If the category were not part of
        // the query, the first result would be 50 and not 4.
        MovieModel notRecent = make<MovieModel>(2, 502, DbHelper::kFav);
        notRecent.recentlyWatchedId = 50;
        lib.insert(QList<MovieModel> { mine, theirs, notRecent });

        // Each account gets its own maximum, 4 and 9. Where there is no "RECENT" row the result is
        // 0, so numbering that adds one starts at 1.
        QCOMPARE(wait(lib.db.getMaxIdRecentWatch(QStringLiteral("MOVIES"), kAccount)), 4);
        QCOMPARE(wait(lib.db.getMaxIdRecentWatch(QStringLiteral("MOVIES"), quoted)), 9);
        QCOMPARE(wait(lib.db.getMaxIdRecentWatch(QStringLiteral("SERIES"), kAccount)), 0);
        QCOMPARE(
            wait(lib.db.getMaxIdRecentWatch(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("nobody"))), 0);
        // Table names come from the program only: anything else is refused.
        const auto refused = [](DbHelper &d) -> QCoro::Task<bool> {
            // The error surfaces when the task is awaited, so the try block has to enclose the
            // co_await. Only a DbError counts as a refusal; another exception is not caught here.
            try {
                co_await d.getMaxIdRecentWatch(QStringLiteral("MOVIES; DROP TABLE MOVIES"), kAccount);
            } catch (const DbError &) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(wait(refused(lib.db)));
        // Three rows were inserted, but stored() without an argument reads only the test account:
        // "mine" and "notRecent". Reading them also shows that the table still exists.
        QCOMPARE(lib.stored<MovieModel>().size(), 2);
    }
};

// Written out instead of using QTEST_MAIN, because the environment has to be prepared before the
// application object exists.
int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    // The core application is enough: no window is opened, and it provides the event loop that
    // asynchronous work needs.
    QCoreApplication app(argc, argv);
    TestLibrary test;
    // The result is the number of failed tests, so the process ends with 0 only when everything
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_library.moc"
