// The parental control without a window: how the PIN is stored and checked, the PIN dialog's checks and
// modes, and a lock that hides a category, its items and their copies from every list at once, survives
// a download and is undone by an unlock. The catalogue is the demo server's, stored by real downloads.
#include "catalogue/content_kind.h"
#include "demo_server.h"
#include "platform/preferences.h"
#include "screens/catchup/catchup_screen.h"
#include "screens/common/list_index.h"
#include "screens/common/list_traits.h"
#include "screens/favourites/master_search.h"
#include "screens/live/live_tv_screen.h"
#include "screens/movies/movie_player.h"
#include "screens/movies/movies_screen.h"
#include "screens/parental/parental_control_dialog.h"
#include "screens/parental/parental_control_screen.h"
#include "screens/series/series_screen.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "session/parental_pin.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "util/clock.h"
#include "wait.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

using Mode = ParentalControlDialog::Mode;

// Looks the role up by its text in the model's own role table, so the test reads the names as a
// list view would. A role the model does not have gives key -1 instead of some other role's
// number.
QStringList namesOf(const RowsModel *model, const char *role = "name")
{
    const int key = model->roleNames().key(role, -1);
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->data(model->index(i), key).toString();
    return out;
}

// Categories and items share this helper: a type with a categoryName field gives that, a missing
// value as an empty string, and any other type goes through ListTraits.
template<typename R> QStringList names(const QList<R> &rows)
{
    QStringList out;
    for (const R &r : rows) {
        // The test is made at compile time and the branch not taken is not instantiated, so a
        // category type needs no ListTraits name and an item type needs no categoryName.
        if constexpr (requires { r.categoryName; })
            out << r.categoryName.value_or(QString());
        else
            out << ListTraits<R>::name(r);
    }
    return out;
}

template<typename R> QStringList namesAt(const QList<R> &rows, const QVector<int> &at)
{
    QStringList out;
    for (const int i : at)
        out << ListTraits<R>::name(rows.at(i));
    return out;
}

// The first item (not a copy) of a real category whose name no other item has, that passes `also`.
template<typename Item>
Item uniqueItem(const QList<Item> &items, const std::function<bool(const Item &)> &also)
{
    using K = Catalogue::ContentKind<Item>;
    // Favourite and recent copies sit in pseudo-categories and are passed over, since a lock has
    // to be tried on the real category of an item.
    for (const Item &i : items) {
        if (Catalogue::isPseudoCategory(K::category(i)) || !also(i)) continue;
        // The count runs over the whole list and includes the item itself, so 1 means that no
        // other entry bears the name.
        const auto same = std::count_if(items.begin(), items.end(),
            [&](const Item &o) { return ListTraits<Item>::name(o) == ListTraits<Item>::name(i); });
        if (same == 1) return i;
    }
    // With no match the result is a default-made item; the caller notices this by its unset id.
    return {};
}

// Gives a copy of the entry as it stands at the time of the call, its lock state included, or a
// default-made category when the id is not in the list. A category without an id counts as having
// an empty one.
template<typename Category> Category categoryOf(const QList<Category> &list, const QString &id)
{
    for (const Category &c : list) {
        if (c.categoryId.value_or(QString()) == id) return c;
    }
    return {};
}

// Reads the preferences store itself and not the copy in the global parentalPin, so a test can
// compare the two.
QString storedPin()
{
    return Preferences::instance().value(Pref::ParentalPin);
}

} // namespace

// QtTest runs the private slots in the order they stand. The database made in initTestCase is
// shared by all of them and is not reset in between, so a test that locks a category has to free
// it again; init resets just the clock, the open-screen flag and the PIN.
class TestParental : public QObject
{
    Q_OBJECT

    DemoServer m_server;
    // The record id of the logged-in account, which the live queries and the SQL on the stored
    // rows need as the user id.
    QString m_account;
    // Kept so that a test can read the raw bytes of the preferences file.
    QString m_prefsFile;

    // Stores the text as given, without hashing, so a test can plant a hash, a plain PIN or
    // nothing. A failed check here marks the test as failed but returns from this helper only; the
    // calling test runs on.
    void setPin(const QString &stored)
    {
        QVERIFY(GlobalMethodsVarialbles::instance().savePreference(Pref::ParentalPin, stored));
    }
    // A dialog in the mode the present state gives, as the settings or the parental screen open it.
    static bool save(
        ParentalControlDialog &dialog, const QString &old, const QString &pin, const QString &confirm)
    {
        // The mode depends on the state of the moment, so it has to be worked out before each
        // submit: the same dialog creates a PIN on one call and asks for it on the next.
        dialog.prepare();
        return wait(dialog.submit(old, pin, confirm));
    }
    // The message text is the first argument of the newest signal. With no signal yet the result
    // is an empty string, so a comparison fails cleanly where last() on an empty list would not be
    // allowed.
    static QString lastMessage(const QSignalSpy &spy)
    {
        return spy.isEmpty() ? QString() : spy.last().at(0).toString();
    }

    // Every category and item list of every kind in memory, as the screens make them.
    void loadAll(DbHelper &db)
    {
        // Each load is waited for before the next begins, so the lists are filled when this
        // returns and a test can read them straight away.
        wait(db.getAllLiveCategory(m_account));
        wait(db.getAllChannels(m_account));
        db.touchLiveChannels();
        wait(db.getAllCategoriesMovie());
        wait(db.getAllMovies());
        db.touchMovies();
        wait(db.getAllCategoriesSeries());
        wait(db.getAllSeries());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_prefsFile = TestEnvironment::root() + QStringLiteral("/parental.ini");
        // The file has to be named before the preferences are loaded, so that the values come from
        // the test's own file. In the same way the database path is set before the first DbHelper
        // is made.
        Preferences::setFileName(m_prefsFile);
        GlobalMethodsVarialbles::instance().loadPreferences();
        DbHelper::setDatabasePath(TestEnvironment::root() + QStringLiteral("/parental.db"));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        DbHelper login;
        (void)wait(AccountLogin::newLogin(
            login.db(), m_server.baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")));
        // The login's own result is dropped; a record id that is not empty is what proves it
        // worked. The downloads below come after it because they store their rows for that
        // account.
        m_account = GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
        QVERIFY(!m_account.isEmpty());
        QCOMPARE(wait(login.downloadLiveTV()), 1);
        QCOMPARE(wait(login.downloadMovies()), 1);
        QCOMPARE(wait(login.downloadSeries()), 1);
    }

    void init()
    {
        // waitAfterWrongTries leaves the clock set and createUnlockChange leaves the screen flag
        // on; either would change what a later test sees. The empty PIN makes a new dialog start
        // in Create mode. The count of wrong tries is not cleared here, but the tests that enter a
        // wrong PIN end with an accepted one.
        Clock::setNow({});
        GlobalMethodsVarialbles::instance().parentalScreenOpen = false;
        setPin(QString());
    }

    // A stored PIN is a salted Argon2id hash; a value that is not one is a plain PIN of an earlier
    // installation. Texts count exactly as typed; nothing stored matches nothing.
    void pinStorage()
    {
        const QString hash = ParentalPin::hash(QStringLiteral("1234"));
        QVERIFY(ParentalPin::isHash(hash));
        QVERIFY(!hash.contains(QStringLiteral("1234")));
        // Each hash gets its own salt, so the same PIN gives another text each time. Two stored
        // values therefore cannot be compared to find out whether the PINs agree; that takes
        // ParentalPin::matches.
        QVERIFY(hash != ParentalPin::hash(QStringLiteral("1234")));
        // An empty entry matches neither a hash nor an empty stored value, so leaving the field
        // blank opens nothing even when no PIN is set. A damaged hash gives a plain false.
        const struct
        {
            QString stored;
            const char *typed;
            bool matches;
        } cases[] = {
            { hash, "1234", true },
            { hash, "1235", false },
            { hash, "1234 ", false },
            { hash, "", false },
            { QStringLiteral("1234"), "1234", true },
            { QStringLiteral("1234"), " 1234", false },
            { QString(), "", false },
            { QStringLiteral("$argon2id$broken"), "1234", false },
        };
        for (const auto &c : cases)
            QVERIFY2(ParentalPin::matches(c.stored, QString::fromUtf8(c.typed)) == c.matches, c.typed);
        // A PIN may hold characters outside ASCII; the same text has to match again after hashing.
        const QString unicode = ParentalPin::hash(QStringLiteral("pïn ✓"));
        QVERIFY(ParentalPin::matches(unicode, QStringLiteral("pïn ✓")));
    }

    // The checks that need no PIN, in their order: the first failing one gives its message.
    void entryChecks()
    {
        // An empty confirmation is told apart by mode: Create asks for it, while Change compares
        // at once, so "12" against "" gives "Password must be same". Spaces count, so "12" and "12
        // " differ and a single space is a valid PIN.
        const struct
        {
            Mode mode;
            const char *old, *pin, *confirm;
            // Says whether a PIN is stored already; in this table it is false in the Create rows
            // alone.
            bool pinSet;
            // An empty message means the entry may go on to be checked against the stored PIN. The
            // old PIN "1" passes here for that reason, right or wrong.
            const char *message;
        } cases[] = {
            { Mode::Change, "", "", "", true, "Enter old password" },
            { Mode::Change, "1", "", "", true, "Enter password" },
            { Mode::Create, "", "", "", false, "Enter password" },
            { Mode::Unlock, "", "", "", true, "Enter password" },
            { Mode::Create, "", "12", "", false, "Enter confirm password" },
            { Mode::Create, "", "12", "13", false, "Password must be same" },
            { Mode::Create, "", "12", "12 ", false, "Password must be same" },
            { Mode::Change, "1", "12", "", true, "Password must be same" },
            { Mode::Change, "1", "12", "12", true, "" },
            { Mode::Unlock, "", "12", "", true, "" },
            { Mode::Create, "", " ", " ", false, "" },
        };
        for (const auto &c : cases) {
            QCOMPARE(ParentalControlDialog::entryProblem(c.mode, QString::fromUtf8(c.old),
                         QString::fromUtf8(c.pin), QString::fromUtf8(c.confirm), c.pinSet),
                QString::fromUtf8(c.message));
        }
    }

    // Create asks twice and stores the hash (the preferences file never holds the PIN); unlock then asks
    // once; a wrong PIN keeps the screen closed; change needs the old PIN and keeps it when that is wrong.
    void createUnlockChange()
    {
        auto &g = GlobalMethodsVarialbles::instance();
        // One dialog serves the whole test, and save() prepares it anew each time: no PIN gives
        // Create, a stored PIN gives Unlock, and a stored PIN with the parental screen open gives
        // Change.
        ParentalControlDialog dialog;
        QSignalSpy messages(&dialog, &ParentalControlDialog::message);
        QSignalSpy accepted(&dialog, &ParentalControlDialog::accepted);

        QVERIFY(!save(dialog, {}, QStringLiteral("4821"), QStringLiteral("4822")));
        QCOMPARE(dialog.mode(), Mode::Create);
        QCOMPARE(lastMessage(messages), QStringLiteral("Password must be same"));
        QVERIFY(storedPin().isEmpty());
        QVERIFY(save(dialog, {}, QStringLiteral("4821"), QStringLiteral("4821")));
        QCOMPARE(accepted.last().at(0).toBool(), true); // the screen opens
        QVERIFY(ParentalPin::isHash(storedPin()));
        // The copy in memory has to follow the stored value, or the two would disagree until the
        // preferences are loaded again.
        QCOMPARE(g.parentalPin, storedPin());
        // Searching the raw file covers every key in it, so the PIN may not turn up under another
        // name either.
        QFile file(m_prefsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("4821"));

        QVERIFY(!save(dialog, {}, QStringLiteral("1111"), {}));
        QCOMPARE(dialog.mode(), Mode::Unlock);
        QCOMPARE(lastMessage(messages), QStringLiteral("Invalid password!!!"));
        // The one signal is still that of the creation; a refused PIN must not emit accepted at
        // all.
        QCOMPARE(accepted.size(), 1);
        QVERIFY(save(dialog, {}, QStringLiteral("4821"), {}));
        QCOMPARE(accepted.last().at(0).toBool(), true);

        // Set by hand in place of a real parental screen, which is what turns the next prepare()
        // from Unlock to Change.
        g.parentalScreenOpen = true;
        // Because of the salt, even hashing the same PIN again would give another text. An equal
        // value afterwards thus shows that nothing was written.
        const QString before = storedPin();
        QVERIFY(!save(dialog, QStringLiteral("1111"), QStringLiteral("9"), QStringLiteral("9")));
        QCOMPARE(dialog.mode(), Mode::Change);
        QCOMPARE(lastMessage(messages), QStringLiteral("Invalid old password!!!"));
        QCOMPARE(storedPin(), before);
        QVERIFY(save(dialog, QStringLiteral("4821"), QStringLiteral("9"), QStringLiteral("9")));
        QCOMPARE(accepted.last().at(0).toBool(), false); // stays on the screen
        QVERIFY(ParentalPin::matches(storedPin(), QStringLiteral("9")));
        QVERIFY(!ParentalPin::matches(storedPin(), QStringLiteral("4821")));
    }

    // A PIN an earlier installation stored as text opens the screen and is stored hashed from then on.
    void plainPinOfEarlierInstall()
    {
        setPin(QStringLiteral("2580"));
        ParentalControlDialog dialog;
        QVERIFY(!save(dialog, {}, QStringLiteral("2581"), {}));
        // A wrong try leaves the plain text alone; the hash is made only once the typed PIN has
        // matched.
        QCOMPARE(storedPin(), QStringLiteral("2580"));
        QVERIFY(save(dialog, {}, QStringLiteral("2580"), {}));
        QVERIFY(ParentalPin::isHash(storedPin()));
        QVERIFY(ParentalPin::matches(storedPin(), QStringLiteral("2580")));
        QCOMPARE(GlobalMethodsVarialbles::instance().parentalPin, storedPin());
    }

    // Five wrong PINs in a row: every try is refused for 30 seconds, also the right PIN and in a new
    // dialog; afterwards the right PIN is taken.
    void waitAfterWrongTries()
    {
        setPin(ParentalPin::hash(QStringLiteral("7")));
        // The clock is fixed at a start time and moved by hand, so the half minute passes without
        // real waiting and the seconds left come out exact.
        const QDateTime start = QDateTime::currentDateTime();
        Clock::setNow(start);
        {
            // The block ends the first dialog before the next is made, which shows that the count
            // of wrong tries does not live in the dialog.
            ParentalControlDialog dialog;
            for (int i = 0; i < ParentalControlDialog::kMostWrongTries; ++i)
                QVERIFY(!save(dialog, {}, QStringLiteral("8"), {}));
        }
        ParentalControlDialog dialog;
        QSignalSpy messages(&dialog, &ParentalControlDialog::message);
        QVERIFY(!save(dialog, {}, QStringLiteral("7"), {}));
        QCOMPARE(lastMessage(messages), QStringLiteral("Too many wrong PINs: try again in 30 seconds"));
        // After 29 of 30 seconds one is left, and the text changes to the singular. The refused
        // try at second 0 has not lengthened the wait, or more than 1 would be left.
        Clock::setNow(start.addSecs(29));
        QVERIFY(!save(dialog, {}, QStringLiteral("7"), {}));
        QCOMPARE(lastMessage(messages), QStringLiteral("Too many wrong PINs: try again in 1 second"));
        // The limit itself counts as over: at exactly 30 seconds the right PIN is taken.
        Clock::setNow(start.addSecs(30));
        QVERIFY(save(dialog, {}, QStringLiteral("7"), {}));
    }

    // The parental screen lists the categories without ALL, CONTINUE WATCHING and FAVOURITES, marks
    // parentalScreenOpen for its life, and its switches lock and free a category.
    void parentalScreen()
    {
        auto &g = GlobalMethodsVarialbles::instance();
        DbHelper db;
        {
            // The block bounds the screen's life, so that the check after it sees the flag cleared
            // by the screen's end.
            ParentalControlScreen screen;
            screen.setDb(&db);
            screen.start();
            QVERIFY(g.parentalScreenOpen);
            // Loading runs on the event loop, so the macro keeps that turning until the series
            // list is done; the three lists are read after that.
            QTRY_VERIFY(!screen.seriesCategories()->loading());
            const QStringList live = namesOf(screen.liveCategories());
            // The three missing rows are the pseudo-categories named in the loop below.
            QCOMPARE(live.size(), db.liveCategories.size() - 3);
            for (const char *pseudo : { "ALL", "CONTINUE WATCHING", "FAVOURITES" })
                QVERIFY(!live.contains(QLatin1String(pseudo)));
            // RECENTLY ADDED is not one of the three left out, so it stays in the list and can be
            // locked like a real category.
            QVERIFY(namesOf(screen.movieCategories()).contains(QStringLiteral("RECENTLY ADDED")));
            QVERIFY(!namesOf(screen.seriesCategories()).contains(QStringLiteral("FAVOURITES")));

            const int locked = screen.movieCategories()->roleNames().key("locked");
            const auto lockedAt = [&](int row) {
                return screen.movieCategories()->data(screen.movieCategories()->index(row), locked).toBool();
            };
            QVERIFY(!lockedAt(1));
            screen.toggleMovie(1);
            QVERIFY(lockedAt(1)); // at once, before the write has ended
            // The write ends later, so the value is polled. Row 1 of the screen is entry 1 of this
            // list, as both leave out the pseudo-categories.
            QTRY_COMPARE(db.movieCatoriesForParental().at(1).isLocked, qint64(1));
            screen.toggleMovie(1);
            QVERIFY(!lockedAt(1));
            // Both writes are queued and the stored value passes through 1 on its way back to 0: a
            // second connection reads it once they have run.
            db.db().drain();
            DbHelper probe;
            // The full list still has the three pseudo-categories at its front, so row 1 of the
            // screen is entry 1 + 3 = 4 here.
            QTRY_COMPARE(wait(probe.getAllCategoriesMovie()).at(4).isLocked, qint64(0));
        }
        QVERIFY(!g.parentalScreenOpen);
    }

    // A lock that cannot be stored is not shown: the lists go back and the message bar says so.
    void lockNotStored()
    {
        DbHelper db;
        loadAll(db);
        // The category is put into the list in memory only. It carries the right account, so the
        // one reason for the lock to fail is that no stored row has its id.
        LiveCategory ghost;
        ghost.categoryId = QStringLiteral("not-stored");
        ghost.categoryName = QStringLiteral("Ghost");
        ghost.userid = m_account;
        db.liveCategories.append(ghost);
        QSignalSpy bar(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        QVERIFY(!wait(db.liveHideUnhide(ghost)));
        // The ghost was appended, so it is the last entry; its lock has to be back at 0 after the
        // failed write.
        QCOMPARE(db.liveCategories.last().isLocked, qint64(0));
        QCOMPARE(lastMessage(bar), QStringLiteral("Could not save the lock"));
    }

    // Locking a live, a movie and a series category hides each, its items and their FAV and RECENT copies
    // from every list at once; a new download keeps the locks; unlocking shows everything again.
    void locksHideEverywhere()
    {
        DbHelper db;
        loadAll(db);
        // The channel needs an archive to appear in the catch-up lists and a guide id to appear
        // among the guide channels. Its name must be unique, because the lists are checked by
        // name: a namesake in an unlocked category would still be found after the lock.
        const LiveChannel channel = uniqueItem<LiveChannel>(db.allLiveChannels, [](const LiveChannel &c) {
            return c.tvArchive.value_or(0) == 1 && !c.epgChannelId.value_or(QString()).isEmpty();
        });
        const MovieModel movie
            = uniqueItem<MovieModel>(db.allMovies, [](const MovieModel &) { return true; });
        const SeriesModel series
            = uniqueItem<SeriesModel>(db.allSeries, [](const SeriesModel &) { return true; });
        // An unset id means that uniqueItem found nothing, and the checks below would then look
        // for an empty name.
        QVERIFY(channel.streamId && movie.streamId && series.seriesId);
        // The copies are made before the lock, so that the FAVOURITES and CONTINUE WATCHING lists
        // have something to hide. The series gets a favourite copy only, and the table below has
        // no CONTINUE WATCHING row for series.
        wait(db.addRemoveFavLive(channel));
        wait(db.addRecentWatchLive(channel));
        wait(db.addRemoveFavMovie(movie));
        wait(db.addRecentWatchMovie(movie));
        wait(db.addRemoveFavSeries(series));
        const QString channelName = *channel.name;
        // The names are taken now, as plain strings, so the later checks do not depend on what the
        // lists hold after the lock or the download.
        const QString liveCategory = categoryOf(db.liveCategories, plainText(channel.oldCategoryId))
                                         .categoryName.value_or(QString());
        const QString movieCategory
            = categoryOf(db.movieCategories, plainText(movie.oldCategoryId)).categoryName.value_or(QString());
        const QString seriesCategory = categoryOf(db.seriesCategories, plainText(series.oldCategoryId))
                                           .categoryName.value_or(QString());

        // The screens share one DbHelper, so a lock made through it has to reach them all without
        // a new load.
        LiveTVScreen live;
        live.setDb(&db);
        CatchupScreen catchup;
        catchup.setDb(&db);
        MoviesScreen movies;
        movies.setDb(&db);
        MoviePlayer player;
        player.setDb(&db);
        SeriesScreen seriesScreen;
        seriesScreen.setDb(&db);

        // One list as the user sees it: a name for the failure text, the entry to look for, and a
        // function that builds the list afresh on each call, so the same table serves before the
        // lock, during it and after it.
        struct List
        {
            const char *name;
            QString shows;
            std::function<QStringList()> rows;
        };
        // The category is chosen first, then the search text, then the screen reads the result.
        // The empty default search matters too: it clears the text an earlier row has left behind.
        const auto liveIn = [&](const QString &category, const QString &search = {}) {
            db.selectChannelCatWise(category);
            db.liveChannelSearch(search);
            live.refresh();
            return names(live.shownChannels());
        };
        const auto moviesIn = [&](const QString &category, const QString &search = {}) {
            db.selectMovieCategory(category);
            db.searchMovie(search);
            movies.refresh();
            return names(movies.shownMovies());
        };
        const auto seriesIn = [&](const QString &category, const QString &search = {}) {
            db.selectSeriesCategory(category);
            db.searchSeries(search);
            seriesScreen.refresh();
            return names(seriesScreen.shownItems());
        };
        // The favourites screen reads its strips when it opens.
        const auto favourites = [&](auto strip) {
            // A new screen for each call, and the strip is picked by a pointer to the member
            // function that returns it.
            MasterSearch screen;
            screen.setDb(&db);
            wait(screen.load());
            return namesOf((screen.*strip)());
        };
        const QString movieName = movie.name.toString();
        const QString seriesName = series.name.toString();
        const QList<List> lists {
            { "live categories", liveCategory,
                [&] {
                    live.refresh();
                    return names(live.shownCategories());
                } },
            { "live ALL", channelName, [&] { return liveIn(Catalogue::kAll); } },
            { "live FAVOURITES", channelName, [&] { return liveIn(Catalogue::kFav); } },
            { "live CONTINUE WATCHING", channelName, [&] { return liveIn(Catalogue::kRecent); } },
            { "live search", channelName, [&] { return liveIn(Catalogue::kAll, channelName); } },
            { "guide channels", channelName,
                [&] {
                    live.refresh();
                    return names(live.shownEpgChannels());
                } },
            { "catch-up categories", liveCategory,
                [&] {
                    catchup.refresh();
                    return names(catchup.shownCategories());
                } },
            { "catch-up channels", channelName,
                [&] {
                    db.selectCatchup(Catalogue::kAll);
                    catchup.refresh();
                    return names(catchup.shownChannels());
                } },
            { "favourite channels", channelName, [&] { return favourites(&MasterSearch::liveFavourites); } },
            { "movie categories", movieCategory,
                [&] {
                    movies.refresh();
                    return names(movies.shownCategories());
                } },
            { "movies ALL", movieName, [&] { return moviesIn(Catalogue::kAll); } },
            { "movies FAVOURITES", movieName, [&] { return moviesIn(Catalogue::kFav); } },
            { "movies CONTINUE WATCHING", movieName, [&] { return moviesIn(Catalogue::kRecent); } },
            { "movies search", movieName, [&] { return moviesIn(Catalogue::kAll, movieName); } },
            { "movie player list", movieName,
                [&] {
                    db.selectMovieCatWiseOnPlayer(Catalogue::kAll);
                    player.refresh();
                    return names(player.shownMoviesOnPlayer());
                } },
            { "favourite movies", movieName, [&] { return favourites(&MasterSearch::movieFavourites); } },
            { "series categories", seriesCategory,
                [&] {
                    seriesScreen.refresh();
                    return names(seriesScreen.shownCategories());
                } },
            { "series ALL", seriesName, [&] { return seriesIn(Catalogue::kAll); } },
            { "series FAVOURITES", seriesName, [&] { return seriesIn(Catalogue::kFav); } },
            { "series search", seriesName, [&] { return seriesIn(Catalogue::kAll, seriesName); } },
            { "favourite series", seriesName, [&] { return favourites(&MasterSearch::seriesFavourites); } },
        };
        const auto expectShown = [&](bool shown, const char *when) {
            for (const List &l : lists) {
                // One check serves both directions: the entry must be present when shown is true
                // and absent when it is false. The failure text names the moment, the list and the
                // entry.
                QVERIFY2(l.rows().contains(l.shows) == shown,
                    qPrintable(QStringLiteral("%1 %2: %3")
                                   .arg(QLatin1String(when), QLatin1String(l.name), l.shows)));
            }
        };
        const auto toggleAll = [&] {
            // The category is looked up again on each call, so it is passed with its present lock
            // state; the first call locks the three and the second one frees them.
            QVERIFY(wait(db.liveHideUnhide(categoryOf(db.liveCategories, plainText(channel.oldCategoryId)))));
            QVERIFY(wait(db.movieHideUnhide(categoryOf(db.movieCategories, plainText(movie.oldCategoryId)))));
            QVERIFY(
                wait(db.seriesHideUnhide(categoryOf(db.seriesCategories, plainText(series.oldCategoryId)))));
        };

        expectShown(true, "before the lock");
        toggleAll();
        expectShown(false, "locked");

        // Every stored row of the three categories, the copies with them, carries the lock.
        DbHelper probe;
        for (const auto &stored :
            { std::pair { QStringLiteral("LIVE_CHANNEL"), plainText(channel.oldCategoryId) },
                std::pair { QStringLiteral("MOVIES"), plainText(movie.oldCategoryId) },
                std::pair { QStringLiteral("SERIES"), plainText(series.oldCategoryId) } }) {
            // The query is moved into run(), so it holds its own copies of the table name and ids.
            // Selecting by oldCategoryId finds the copies too, since they keep the id of the real
            // category there.
            auto read = [table = stored.first, id = stored.second, account = m_account](SqliteDb &s) {
                return s.query(
                    QStringLiteral("SELECT categoryId, isLocked FROM %1 WHERE userid=? AND oldCategoryId=?")
                        .arg(table),
                    { account, id });
            };
            const auto rows = wait(probe.db().run(std::move(read)));
            // At least the item and its favourite copy must be there; a single row would mean that
            // the copy was not covered.
            QVERIFY(rows.size() > 1);
            for (const SqlRow &r : rows)
                QCOMPARE(r.toVariantMap().value(QStringLiteral("isLocked")).toInt(), 1);
        }

        QCOMPARE(wait(probe.downloadLiveTV()), 1);
        QCOMPARE(wait(probe.downloadMovies()), 1);
        QCOMPARE(wait(probe.downloadSeries()), 1);
        // The download went through the other helper, so db has to load its lists again before
        // they show what was stored.
        loadAll(db);
        expectShown(false, "locked, after a download");

        // The lists have just been loaded with the locks on, so this toggle starts from the stored
        // state and frees the three categories.
        toggleAll();
        expectShown(true, "unlocked");
    }
};

// Runs the tests with an event loop but no GUI application, so no display is needed. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestParental)
#include "test_parental.moc"
