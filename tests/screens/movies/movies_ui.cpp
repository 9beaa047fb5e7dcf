// The movie screens in the shipped window against the demo server, the way a user goes with the
// keyboard alone: from the dashboard's MOVIES tile to the grid, a movie found by typing, its details,
// playing it, the list over the video, leaving at some minute, and coming back to "RESUME" and to the
// movie first in "CONTINUE WATCHING". Every step is checked; with --out DIR a picture of each view is
// written too (make screenshots).
#include "screens/common/navigator.h"
#include "section_walk.h"
#include "state/database_helper.h"

#include <QGuiApplication>
#include <QQuickItem>

int main(int argc, char **argv)
{
    SectionWalk::prepare();
    QGuiApplication app(argc, argv);
    SectionWalk walk(QStringLiteral("movies"));
    if (!walk.open(app)) return 1;
    UiHarness &ui = walk.ui;
    DbHelper *db = walk.db;
    const auto check = [&](bool ok, const QString &what) { walk.check(ok, what); };
    const auto waitFor = &SectionWalk::waitFor;
    const auto save = [&](const QString &name) { walk.save(name); };
    const auto textOf = [&](const UiHarness &, const QString &name) { return walk.textOf(name); };
    walk.loginAsDemo();

    // From the LIVE TV tile (it has the keys) one step right to MOVIES; Enter downloads and opens.
    const auto openMovies = [&] {
        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        return ui.waitForPage(QStringLiteral("moviesScreen"), 60000);
    };
    check(openMovies(), QStringLiteral("Right and Enter on the dashboard open the movies screen"));
    check(waitFor([&] { return db->allMovies.size() >= 60 && db->selectMovieCategory() == DbHelper::kAll; },
              10000),
        QStringLiteral("the movies are loaded and the screen opens on ALL"));
    QQuickItem *grid = ui.item(QStringLiteral("movieGrid"));
    check(waitFor([&] { return grid && grid->property("count").toInt() >= 60; }, 10000),
        QStringLiteral("the grid shows the movies"));
    check(ui.focusedName() == QStringLiteral("movieGrid"),
        QStringLiteral("the grid has the keys on arrival: ") + ui.focusedName());
    save(QStringLiteral("screen"));

    ui.key(Qt::Key_Tab); // search field
    ui.key(Qt::Key_Tab); // home
    ui.key(Qt::Key_Tab); // sort
    ui.key(Qt::Key_Return);
    check(ui.popupOpen(QStringLiteral("sortMovieDialog")),
        QStringLiteral("Tab, Tab, Tab and Enter open the sort dialog"));
    save(QStringLiteral("sort_dialog"));
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);
    check(ui.focusedName() == QStringLiteral("movieGrid"),
        QStringLiteral("the grid has the keys after the dialog"));

    // Letters typed on the grid search it; Down goes back to the grid, Enter opens the movie.
    ui.type(QStringLiteral("voyage"));
    check(waitFor(
              [&] {
                  return db->searchMovie() == QStringLiteral("voyage")
                      && grid->property("count").toInt() == 1;
              },
              5000),
        QStringLiteral("typing finds the movie"));
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("movieInformationScreen")),
        QStringLiteral("Enter opens the information screen"));
    check(waitFor(
              [&] {
                  return !Navigator::instance().loaderShown()
                      && !textOf(ui, QStringLiteral("detail_director")).isEmpty();
              },
              35000),
        QStringLiteral("the details arrive: ") + textOf(ui, QStringLiteral("detail_director")));
    check(textOf(ui, QStringLiteral("movieTitle")) == QStringLiteral("The Long Voyage (2019)"),
        QStringLiteral("the title is the movie's name"));
    check(textOf(ui, QStringLiteral("moviePlayButton")) == QStringLiteral("PLAY"),
        QStringLiteral("never watched: PLAY"));
    // The favourite button is one step right; Enter there makes it a favourite.
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Return);
    check(waitFor(
              [&] { return textOf(ui, QStringLiteral("movieFavLabel")) == QStringLiteral("REMOVE"); }, 5000),
        QStringLiteral("ADD TO FAV turns into REMOVE"));
    save(QStringLiteral("information"));
    ui.key(Qt::Key_Left);

    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("moviePlayerScreen")),
        QStringLiteral("Enter on PLAY opens the player"));
    check(waitFor([&] { return db->playing() && db->positionSlider() > 0; }, 30000),
        QStringLiteral("the movie plays"));
    check(
        db->channelName() == QStringLiteral("The Long Voyage (2019)"), QStringLiteral("the title is shown"));
    check(waitFor(
              [&] {
                  for (const MovieModel &m : std::as_const(db->allMovies))
                      if (m.categoryId == DbHelper::kRecent && m.streamId == 1001) return true;
                  return false;
              },
              15000),
        QStringLiteral("its first data records it in CONTINUE WATCHING"));
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Right);
    check(waitFor([&] { return db->positionSlider() >= 20000; }, 15000),
        QStringLiteral("Right seeks ahead: %1 ms").arg(db->positionSlider()));
    if (!db->showPlayerControl()) ui.key(Qt::Key_Return);
    save(QStringLiteral("player"));
    ui.type(QStringLiteral("l"));
    check(waitFor([&] { return ui.popupOpen(QStringLiteral("movieListOnPlayer")); }, 3000),
        QStringLiteral("L opens the movie list"));
    save(QStringLiteral("player_list"));
    ui.key(Qt::Key_Escape);
    UiHarness::settle(300);
    check(!ui.popupOpen(QStringLiteral("movieListOnPlayer")), QStringLiteral("Escape closes the list"));

    const double leftAt = db->positionSlider();
    ui.key(Qt::Key_Escape);
    check(
        ui.waitForPage(QStringLiteral("movieInformationScreen")), QStringLiteral("Escape leaves the player"));
    double stored = 0;
    for (const MovieModel &m : std::as_const(db->allMovies))
        if (m.streamId == 1001) stored = std::max(stored, m.recentlyWatched);
    check(stored >= 20000 && stored <= leftAt + 2000,
        QStringLiteral("the position is kept: %1 ms").arg(stored));
    check(waitFor([&] { return textOf(ui, QStringLiteral("moviePlayButton")) == QStringLiteral("RESUME"); },
              3000),
        QStringLiteral("back on the details: RESUME"));

    ui.key(Qt::Key_Escape);
    check(ui.waitForPage(QStringLiteral("moviesScreen")), QStringLiteral("Escape goes back to the movies"));
    check(db->searchMovie() == QStringLiteral("voyage"),
        QStringLiteral("the search is kept while the screen stays"));
    // The heart set on the information screen shows on the movie's tile as well.
    const auto tileFav = [&] {
        QQuickItem *tile = nullptr;
        if (QQuickItem *g = ui.item(QStringLiteral("movieGrid")))
            QMetaObject::invokeMethod(g, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, 0));
        return tile && tile->property("fav").toBool();
    };
    check(waitFor(tileFav, 3000), QStringLiteral("the tile's heart is red as well"));
    ui.key(Qt::Key_Escape);
    check(ui.waitForPage(QStringLiteral("dashboardScreen")),
        QStringLiteral("Escape goes back to the dashboard"));
    UiHarness::settle(500);
    ui.key(Qt::Key_Left); // the keys are where they were: on MOVIES
    check(openMovies(), QStringLiteral("MOVIES opens again, without a download"));
    check(waitFor(
              [&] {
                  return db->selectMovieCategory() == DbHelper::kRecent && grid
                      && ui.item(QStringLiteral("movieGrid"))->property("count").toInt() == 1;
              },
              10000),
        QStringLiteral("it opens on CONTINUE WATCHING with the movie; the search is empty: ")
            + db->searchMovie());
    save(QStringLiteral("continue_watching"));

    walk.finish();
}
