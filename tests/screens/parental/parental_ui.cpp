// The parental control in the shipped window against the demo server, the way a newcomer goes: from the
// dashboard to the settings by keyboard, a PIN made (asked twice), a live, a movie and a series category
// locked with the keys, the live TV and movies screens without them, a wrong old PIN refused by "Update
// PIN", a wrong PIN refused at the door, and the PIN and a switch used with the mouse to free the live
// category again. Every step is checked; with --out DIR a picture of each view is written too
// (make screenshots).
#include "screens/common/rows_model.h"
#include "section_walk.h"
#include "session/global_methods_variables.h"
#include "session/parental_pin.h"
#include "state/database_helper.h"
#include "wait.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include <algorithm>

namespace {
// The positions (in the shared lists) of the rows a list view shows.
QVector<int> shownRows(const UiHarness &ui, const QString &view)
{
    QQuickItem *item = ui.item(view);
    auto *model = item ? qobject_cast<RowsModel *>(item->property("model").value<QObject *>()) : nullptr;
    return model ? model->rows() : QVector<int>();
}

template<typename Category>
bool hasCategory(const QList<Category> &list, const QVector<int> &rows, const QString &id)
{
    return std::ranges::any_of(rows, [&](int i) { return list.at(i).categoryId.value_or(QString()) == id; });
}

template<typename Item> bool hasItemOf(const QList<Item> &list, const QVector<int> &rows, const QString &id)
{
    return std::ranges::any_of(rows, [&](int i) { return list.at(i).oldCategoryId == id; });
}
} // namespace

int main(int argc, char **argv)
{
    SectionWalk::prepare();
    QGuiApplication app(argc, argv);
    SectionWalk walk(QStringLiteral("parental"));
    if (!walk.open(app)) return 1;
    UiHarness &ui = walk.ui;
    DbHelper *db = walk.db;
    const auto check = [&](bool ok, const QString &what) { walk.check(ok, what); };
    const auto waitFor
        = [](const std::function<bool()> &cond, int ms = 10000) { return SectionWalk::waitFor(cond, ms); };
    const auto save = [&](const QString &name) { walk.save(name); };
    check(walk.loginAsDemo(), QStringLiteral("dashboard after login"));
    {
        DbHelper downloads;
        check(wait(downloads.downloadLiveTV()) == 1 && wait(downloads.downloadMovies()) == 1
                && wait(downloads.downloadSeries()) == 1,
            QStringLiteral("the three catalogues are downloaded"));
    }
    UiHarness::settle(500);

    // Dashboard: up to the heart, right to the settings button, Enter.
    ui.key(Qt::Key_Up);
    for (int i = 0; i < 4; ++i)
        ui.key(Qt::Key_Right);
    check(ui.focusedName() == QStringLiteral("settingsButton"),
        QStringLiteral("the settings button has the keys"));
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("settingsScreen"))
            && waitFor([&] { return ui.focusedName() == QStringLiteral("settingsTiles"); }),
        QStringLiteral("the settings open with the tiles keyed"));

    // No PIN yet: asked twice, two different entries refused, equal ones open the screen.
    ui.key(Qt::Key_Return);
    check(ui.popupOpen(QStringLiteral("parentalControlDialog")),
        QStringLiteral("PARENTAL CONTROL opens the PIN dialog"));
    check(waitFor([&] { return ui.focusedName() == QStringLiteral("parentalPin"); }),
        QStringLiteral("the PIN field has the keys: ") + ui.focusedName());
    check(!ui.item(QStringLiteral("parentalOldPin"))->isVisible()
            && ui.item(QStringLiteral("parentalConfirmPin"))->isVisible(),
        QStringLiteral("create mode shows the PIN and its confirmation"));
    ui.type(QStringLiteral("1234"));
    ui.key(Qt::Key_Tab);
    ui.type(QStringLiteral("4321"));
    save(QStringLiteral("pin_create"));
    ui.key(Qt::Key_Return);
    check(ui.waitForMessage(QStringLiteral("Password must be same")),
        QStringLiteral("two different PINs refused"));
    ui.key(Qt::Key_A, Qt::ControlModifier);
    ui.type(QStringLiteral("1234"));
    ui.key(Qt::Key_Return);
    check(ui.waitForPage(QStringLiteral("parentalControlScreen")),
        QStringLiteral("equal PINs open the parental screen"));
    check(ParentalPin::matches(GlobalMethodsVarialbles::instance().parentalPin, QStringLiteral("1234")),
        QStringLiteral("the PIN is stored hashed"));
    check(waitFor([&] { return ui.focusedName() == QStringLiteral("parentalLive"); }),
        QStringLiteral("the live column has the keys: ") + ui.focusedName());
    check(waitFor([&] {
        QQuickItem *series = ui.item(QStringLiteral("parentalSeries"));
        return series && series->property("count").toInt() > 1;
    }),
        QStringLiteral("the three columns are loaded"));

    // Keys only: Space locks the first live category, Right and Down reach the second movie and series
    // categories (the first is RECENTLY ADDED), Enter and Space lock them.
    const QString liveId = db->liveCatoriesForParental().value(0).categoryId.value_or(QString());
    const QString movieId = db->movieCatoriesForParental().value(1).categoryId.value_or(QString());
    const QString seriesId = db->seriesCatoriesForParental().value(1).categoryId.value_or(QString());
    ui.key(Qt::Key_Space);
    ui.key(Qt::Key_Right);
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Return);
    ui.key(Qt::Key_Right);
    check(ui.focusedName() == QStringLiteral("parentalSeries"),
        QStringLiteral("Right reaches the series column"));
    ui.key(Qt::Key_Down);
    ui.key(Qt::Key_Space);
    const auto locked = [&](const auto &list, const QString &id) {
        return std::ranges::any_of(
            list, [&](const auto &c) { return c.categoryId == id && c.isLocked == 1; });
    };
    check(waitFor([&] {
        return locked(db->liveCategories, liveId) && locked(db->movieCategories, movieId)
            && locked(db->seriesCategories, seriesId);
    }),
        QStringLiteral("a live, a movie and a series category are locked"));
    check(ui.item(QStringLiteral("parentalSeriesSwitch1"))->property("checked").toBool(),
        QStringLiteral("the series switch shows the lock"));
    save(QStringLiteral("screen_locked"));

    // "Update PIN" with a wrong old PIN keeps the PIN.
    ui.key(Qt::Key_Up);
    ui.key(Qt::Key_Up);
    check(ui.focusedName() == QStringLiteral("parentalUpdatePin"),
        QStringLiteral("Up reaches Update PIN: ") + ui.focusedName());
    ui.key(Qt::Key_Return);
    check(ui.popupOpen(QStringLiteral("parentalControlDialog"))
            && waitFor([&] { return ui.focusedName() == QStringLiteral("parentalOldPin"); }),
        QStringLiteral("Update PIN asks for the old PIN first"));
    ui.type(QStringLiteral("0000"));
    ui.key(Qt::Key_Tab);
    ui.type(QStringLiteral("55"));
    ui.key(Qt::Key_Tab);
    ui.type(QStringLiteral("55"));
    save(QStringLiteral("pin_change"));
    ui.key(Qt::Key_Return);
    check(ui.waitForMessage(QStringLiteral("Invalid old password!!!")),
        QStringLiteral("a wrong old PIN refused"));
    ui.key(Qt::Key_Escape);
    check(waitFor([&] { return !ui.popupOpen(QStringLiteral("parentalControlDialog")); }),
        QStringLiteral("Escape cancels the dialog"));
    check(ParentalPin::matches(GlobalMethodsVarialbles::instance().parentalPin, QStringLiteral("1234")),
        QStringLiteral("the old PIN stays"));

    // Back to the settings: the PIN is asked once, a wrong one keeps the screen closed.
    ui.key(Qt::Key_Escape);
    check(
        ui.waitForPage(QStringLiteral("settingsScreen")), QStringLiteral("Escape goes back to the settings"));
    check(waitFor([&] { return !GlobalMethodsVarialbles::instance().parentalScreenOpen; }),
        QStringLiteral("parentalScreenOpen ends with the screen"));
    ui.key(Qt::Key_Return);
    check(waitFor([&] { return ui.focusedName() == QStringLiteral("parentalPin"); })
            && !ui.item(QStringLiteral("parentalConfirmPin"))->isVisible(),
        QStringLiteral("with a PIN set the dialog asks for it once"));
    ui.type(QStringLiteral("9999"));
    save(QStringLiteral("pin_unlock"));
    ui.key(Qt::Key_Return);
    check(ui.waitForMessage(QStringLiteral("Invalid password!!!")), QStringLiteral("a wrong PIN refused"));
    check(ui.currentPage() == QStringLiteral("settingsScreen"), QStringLiteral("the screen stays closed"));
    ui.key(Qt::Key_Escape);
    check(waitFor([&] { return ui.focusedName() == QStringLiteral("settingsTiles"); }),
        QStringLiteral("the tiles have the keys after the dialog"));

    // The live TV and movies screens, opened from the settings' upper row, show none of it.
    // A button of the settings' upper row by keys: Up from the tiles, then Left to the row's start and
    // Right to the button (coming back, the keyboard is where it was left).
    const auto openSection = [&](const QString &button, const QString &page) {
        if (ui.focusedName() == QStringLiteral("settingsTiles")) ui.key(Qt::Key_Up);
        for (int i = 0; i < 6 && ui.focusedName() != QStringLiteral("settingsHomeButton"); ++i)
            ui.key(Qt::Key_Left);
        for (int i = 0; i < 6 && ui.focusedName() != button; ++i)
            ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Return);
        return ui.waitForPage(page, 30000);
    };
    check(openSection(QStringLiteral("settingsLiveButton"), QStringLiteral("liveTVScreen")),
        QStringLiteral("the live TV screen opens"));
    waitFor([&] { return !shownRows(ui, QStringLiteral("channelList")).isEmpty(); });
    UiHarness::settle(500);
    const auto liveHides = [&] {
        return !hasCategory(db->liveCategories, shownRows(ui, QStringLiteral("categoryList")), liveId)
            && !hasItemOf(db->allLiveChannels, shownRows(ui, QStringLiteral("channelList")), liveId);
    };
    check(liveHides(), QStringLiteral("the live screen lists neither the locked category nor its channels"));
    ui.key(Qt::Key_Escape);
    check(ui.waitForPage(QStringLiteral("settingsScreen")), QStringLiteral("back to the settings"));
    check(openSection(QStringLiteral("settingsMoviesButton"), QStringLiteral("moviesScreen")),
        QStringLiteral("the movies screen opens"));
    waitFor([&] { return !shownRows(ui, QStringLiteral("movieGrid")).isEmpty(); });
    UiHarness::settle(500);
    check(!hasCategory(db->movieCategories, shownRows(ui, QStringLiteral("movieCategoryList")), movieId)
            && !hasItemOf(db->allMovies, shownRows(ui, QStringLiteral("movieGrid")), movieId),
        QStringLiteral("the movies screen lists neither the locked category nor its movies"));
    ui.key(Qt::Key_Escape);
    check(ui.waitForPage(QStringLiteral("settingsScreen")), QStringLiteral("back to the settings again"));

    // The mouse: the tile, the PIN, Save, the live switch.
    UiHarness::settle(300);
    ui.click(QStringLiteral("settingsTile0"));
    check(ui.popupOpen(QStringLiteral("parentalControlDialog")),
        QStringLiteral("a click opens the PIN dialog"));
    ui.click(QStringLiteral("parentalPin"));
    ui.type(QStringLiteral("1234"));
    ui.click(QStringLiteral("parentalSave"));
    check(ui.waitForPage(QStringLiteral("parentalControlScreen")),
        QStringLiteral("the right PIN opens the screen"));
    check(waitFor([&] {
        QQuickItem *sw = ui.item(QStringLiteral("parentalLiveSwitch0"));
        return sw && sw->property("checked").toBool();
    }),
        QStringLiteral("the live switch shows the stored lock"));
    ui.click(QStringLiteral("parentalLiveSwitch0"));
    check(waitFor([&] { return !locked(db->liveCategories, liveId); }),
        QStringLiteral("a click frees the live category"));
    ui.click(QStringLiteral("parentalBackButton"));
    check(
        ui.waitForPage(QStringLiteral("settingsScreen")), QStringLiteral("the back arrow closes the screen"));
    check(openSection(QStringLiteral("settingsLiveButton"), QStringLiteral("liveTVScreen")),
        QStringLiteral("the live TV screen opens again"));
    check(waitFor([&] {
        return hasCategory(db->liveCategories, shownRows(ui, QStringLiteral("categoryList")), liveId);
    }),
        QStringLiteral("the freed category is listed again"));

    walk.finish();
}
