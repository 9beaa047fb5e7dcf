// The series screens in the shipped window against the demo server, by keyboard alone from the
// dashboard: the SERIES tile, the grid and its sort, a series with two seasons or more, its second
// season, the third episode playing full screen, the seasons and episodes over the video, leaving at some
// second, and the series coming back in "CONTINUE WATCHING" with that episode, which opens straight into
// the player and, left, shows season 2 with the episode's progress. With --out DIR a picture of each view
// is written too (make screenshots).
#include "screens/common/navigator.h"
#include "section_walk.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"

#include <QGuiApplication>
#include <QQuickItem>

// Drives the application window with simulated keys and checks after each stage what the page, the
// focused item, the shared DbHelper and the global settings report. SectionWalk owns the harness
// and the DbHelper; the local check and waitFor only shorten calls to it. The stages form one
// chain: each starts from the focus, page and stored data the one before left, so a key added or
// removed shifts what follows. The episode title read during the first playback is the reference
// for the record, the grid tile and the second playback.
int main(int argc, char **argv)
{
    // Runs before QGuiApplication is constructed, so what it sets up is already in place when the
    // application starts.
    SectionWalk::prepare();
    QGuiApplication app(argc, argv);
    SectionWalk walk(QStringLiteral("series"));
    // The pointer db is copied from walk below, so opening has to succeed first; on failure the
    // program ends with 1 and no key is sent.
    if (!walk.open(app)) return 1;
    UiHarness &ui = walk.ui;
    DbHelper *db = walk.db;
    const auto check = [&](bool ok, const QString &what) { walk.check(ok, what); };
    const auto waitFor = &SectionWalk::waitFor;
    walk.loginAsDemo();

    // From the LIVE TV tile (it has the keys) two steps right to SERIES; Enter downloads and opens.
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("seriesScreen"), 60000),
        QStringLiteral("Right, Right and Enter on the dashboard open the series screen"));
    // The page being current does not mean its grid is filled, so the count is polled for up to 15
    // seconds.
    check(waitFor([&] { return walk.countOf(QStringLiteral("seriesGrid")) >= 20; }, 15000),
        QStringLiteral("the grid shows the series"));
    check(ui.focusedName() == QStringLiteral("seriesGrid"),
        QStringLiteral("the grid has the keys on arrival: ") + ui.focusedName());
    walk.save(QStringLiteral("screen"));

    ui.key(Qt::Key_Tab); // search field
    ui.key(Qt::Key_Tab); // home
    ui.key(Qt::Key_Tab); // sort
    ui.key(Qt::Key_Return);
    check(ui.popupOpen(QStringLiteral("sortSeriesDialog")),
        QStringLiteral("Tab, Tab, Tab and Enter open the sort dialog"));
    walk.save(QStringLiteral("sort_dialog"));
    // Read before any choice is made: it names the item that should have the focus, decides the
    // arrow to press and is the value to restore.
    const int sortBefore = GlobalMethodsVarialbles::instance().seriesSortValue;
    check(ui.focusedName() == QStringLiteral("sortChoice%1").arg(sortBefore),
        QStringLiteral("the marked sort choice has the keys: ") + ui.focusedName());
    // Picks a neighbour that exists: below 3 it goes down, otherwise up. A start of 1 becomes 2,
    // and a start of 3 also becomes 2.
    ui.key(sortBefore < 3 ? Qt::Key_Down : Qt::Key_Up);
    ui.key(Qt::Key_Return);
    UiHarness::settle(300);
    const int sortChosen = sortBefore < 3 ? sortBefore + 1 : sortBefore - 1;
    check(GlobalMethodsVarialbles::instance().seriesSortValue == sortChosen
            && !ui.popupOpen(QStringLiteral("sortSeriesDialog")),
        QStringLiteral("an arrow and Enter choose the next sort"));
    check(ui.focusedName() == QStringLiteral("seriesGrid"),
        QStringLiteral("the grid has the keys after the dialog"));
    // Back as it was, by keyboard again; Escape closes the dialog without a choice.
    ui.key(Qt::Key_Tab);
    ui.key(Qt::Key_Tab);
    ui.key(Qt::Key_Tab);
    ui.key(Qt::Key_Return);
    // The dialog opens on the marked choice, now the neighbour, so the opposite arrow leads back:
    // from 1 the test went down to 2 and here goes up to 1.
    ui.key(sortBefore < 3 ? Qt::Key_Up : Qt::Key_Down);
    ui.key(Qt::Key_Return);
    UiHarness::settle(300);
    ui.key(Qt::Key_Tab);
    ui.key(Qt::Key_Tab);
    ui.key(Qt::Key_Tab);
    ui.key(Qt::Key_Return);
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);
    // One check covers both the restored choice and the Escape after it, as neither may leave
    // another value.
    check(GlobalMethodsVarialbles::instance().seriesSortValue == sortBefore,
        QStringLiteral("the sort is back as it was"));
    check(ui.focusedName() == QStringLiteral("seriesGrid"),
        QStringLiteral("the grid has the keys after the dialog"));

    // Space on a tile is its heart: a favourite, then not.
    const auto favourites = [&] {
        // A favourite is an entry of allSeries filed under the kFav category, so marking a series
        // is seen as one more such entry.
        return std::count_if(db->allSeries.cbegin(), db->allSeries.cend(),
            [](const SeriesModel &s) { return s.categoryId == DbHelper::kFav; });
    };
    // Counting from a baseline keeps the check independent of favourites that already exist.
    const auto before = favourites();
    ui.key(Qt::Key_Space);
    check(
        waitFor([&] { return favourites() == before + 1; }, 5000), QStringLiteral("Space marks the series"));
    ui.key(Qt::Key_Space);
    check(waitFor([&] { return favourites() == before; }, 5000), QStringLiteral("Space again unmarks it"));

    // Enter opens a series; one with a single season is left for the next tile.
    const auto seasonsShown = [&] {
        // Both conditions matter: the season count is compared with 2 straight afterwards, so it
        // must not be read while the loader is still up.
        return !Navigator::instance().loaderShown() && walk.countOf(QStringLiteral("seasonBar")) > 0;
    };
    bool twoSeasons = false;
    // Tries at most ten tiles. The first is opened where the focus already is; later rounds go
    // back to the grid and one step right. Success ends the loop with the information page still
    // open, which the next steps need.
    for (int tile = 0; tile < 10 && !twoSeasons; ++tile) {
        if (tile > 0) {
            ui.key(Qt::Key_Escape);
            ui.waitForPage(QStringLiteral("seriesScreen"));
            ui.key(Qt::Key_Right);
        }
        ui.key(Qt::Key_Return);
        // A page that does not open, or shows no season within 30 seconds, ends the search;
        // twoSeasons stays false and the check after the loop reports it.
        if (!ui.waitForPage(QStringLiteral("seriesInformationScreen")) || !waitFor(seasonsShown, 30000))
            break;
        twoSeasons = walk.countOf(QStringLiteral("seasonBar")) >= 2;
    }
    check(twoSeasons, QStringLiteral("Enter opens a series with two seasons or more"));
    check(!walk.textOf(QStringLiteral("seriesTitle")).isEmpty()
            && !walk.textOf(QStringLiteral("seriesDetail_director")).isEmpty(),
        QStringLiteral("its name and details show"));
    check(ui.focusedName() == QStringLiteral("episodeStrip"), QStringLiteral("the episodes have the keys"));
    ui.key(Qt::Key_Up);
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Return);
    // This value is the season's number, so season 2 reads 2, unlike the zero-based selectedSeason
    // checked near the end.
    check(waitFor([&] { return db->selectEpisodesSeasonWise() == 2; }, 3000),
        QStringLiteral("Up, Right and Enter choose season 2"));
    // Down returns to the episode strip on its first tile; two steps right reach index 2, the
    // third episode.
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Right);
    walk.save(QStringLiteral("information"));
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("seriesPlayerScreen")),
        QStringLiteral("Down, Right, Right and Enter play the third episode"));
    check(waitFor([&] { return db->playing() && db->positionSlider() > 0; }, 30000),
        QStringLiteral("the episode plays"));
    // Taken only once playback has moved past 0, so it is the title of the episode really playing.
    const QString episodeTitle = db->channelName();
    QString recordedEpisode;
    // The polled lambda also fills recordedEpisode, which the next check compares; it succeeds as
    // soon as a kRecent entry has an episode name.
    check(waitFor(
              [&] {
                  for (const SeriesModel &s : std::as_const(db->allSeries))
                      if (s.categoryId == DbHelper::kRecent) recordedEpisode = s.episodeName.toString();
                  return !recordedEpisode.isEmpty();
              },
              15000),
        QStringLiteral("its first data puts the series in CONTINUE WATCHING"));
    check(recordedEpisode == episodeTitle, QStringLiteral("at this episode: ") + recordedEpisode);
    // Seeking to 15000 ms or more also leaves a clear position to be saved, which the later
    // progress checks rely on.
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Right);
    check(waitFor([&] { return db->positionSlider() >= 15000; }, 15000),
        QStringLiteral("Right seeks ahead: %1 ms").arg(db->positionSlider()));
    // Enter is sent only when the controls are hidden, so that the picture includes them.
    if (!db->showPlayerControl()) ui.key(Qt::Key_Return);
    walk.save(QStringLiteral("player"));
    ui.type(QStringLiteral("l"));
    check(waitFor([&] { return ui.popupOpen(QStringLiteral("seriesListOnPlayer")); }, 3000),
        QStringLiteral("L opens the seasons and episodes"));
    walk.save(QStringLiteral("player_list"));
    // With the list open, Escape closes just the list; the player needs an Escape of its own
    // afterwards.
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);
    check(!ui.popupOpen(QStringLiteral("seriesListOnPlayer")), QStringLiteral("Escape closes the list"));

    ui.key(Qt::Key_Escape);
    check(ui.waitForPage(QStringLiteral("seriesInformationScreen")),
        QStringLiteral("Escape leaves the player"));
    // Row 2 is the third episode, counted from zero. The tile is looked up on each call, so
    // polling finds one created late, and a missing tile gives -1, which fails the "> 0" test just
    // as an unwatched episode does.
    const auto thirdTileProgress = [&] {
        QQuickItem *tile = walk.rowItem(QStringLiteral("episodeStrip"), 2);
        return tile ? tile->property("progress").toDouble() : -1.0;
    };
    check(waitFor([&] { return thirdTileProgress() > 0; }, 3000),
        QStringLiteral("the third episode shows its progress: %1").arg(thirdTileProgress()));

    ui.key(Qt::Key_Escape);
    check(ui.waitForPage(QStringLiteral("seriesScreen")), QStringLiteral("Escape goes back to the series"));
    ui.key(Qt::Key_Escape);
    check(ui.waitForPage(QStringLiteral("dashboardScreen")),
        QStringLiteral("Escape goes back to the dashboard"));
    UiHarness::settle(500);
    ui.key(Qt::Key_Return); // the keys are where they were: on SERIES
    check(ui.waitForPage(QStringLiteral("seriesScreen"), 60000), QStringLiteral("SERIES opens again"));
    // Exactly one tile is expected, as this run has played a single series; a second watched
    // series would fail the check.
    check(waitFor(
              [&] {
                  return db->selectSeriesCategory() == DbHelper::kRecent
                      && walk.countOf(QStringLiteral("seriesGrid")) == 1;
              },
              10000),
        QStringLiteral("it opens on CONTINUE WATCHING with the series"));
    QQuickItem *tile = nullptr;
    // The assignment inside the condition keeps the tile for the check below. The result of the
    // wait can be ignored because that check tests for null.
    waitFor([&] { return (tile = walk.rowItem(QStringLiteral("seriesGrid"), 0)) != nullptr; }, 3000);
    check(tile && tile->property("name").toString() == episodeTitle
            && tile->property("progress").toDouble() > 0,
        QStringLiteral("its tile shows the episode and its progress"));
    walk.save(QStringLiteral("continue_watching"));

    // The information page starts the last watched episode by itself and stays beneath the player,
    // which is why the next Escape lands there and not on the grid.
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("seriesPlayerScreen"), 30000),
        QStringLiteral("opening it goes straight on with the episode"));
    check(waitFor([&] { return db->channelName() == episodeTitle && db->playing(); }, 30000),
        QStringLiteral("that episode plays"));
    ui.key(Qt::Key_Escape);
    check(
        ui.waitForPage(QStringLiteral("seriesInformationScreen")), QStringLiteral("Escape shows the series"));
    QObject *logic = ui.find(QStringLiteral("seriesInformationLogic"));
    // selectedSeason is a position in the season bar counted from zero, so 1 means the second
    // season.
    check(logic && logic->property("selectedSeason").toInt() == 1, QStringLiteral("season 2 is selected"));
    check(waitFor([&] { return thirdTileProgress() > 0; }, 3000),
        QStringLiteral("the third episode shows its progress"));
    walk.save(QStringLiteral("information_again"));

    walk.finish();
}
