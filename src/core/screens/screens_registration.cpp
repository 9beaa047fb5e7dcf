/*
 * Registers with QML the navigation and theme singletons, the screens and dialogs that QML creates
 * itself, and the classes it may name but not create. A static flag lets the registrations run
 * once per process, however often registerScreens() is called. A new screen class needs its own
 * line here before QML can create it.
 */
#include "screens/screens_registration.h"

#include "screens/catchup/catchup_date_list.h"
#include "screens/catchup/catchup_player_screen.h"
#include "screens/catchup/catchup_screen.h"
#include "screens/common/navigator.h"
#include "screens/common/rows_model.h"
#include "screens/common/theme.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/favourites/master_search.h"
#include "screens/live/live_tv_screen.h"
#include "screens/login/login_screen.h"
#include "screens/movies/movie_information_screen.h"
#include "screens/movies/movie_player.h"
#include "screens/movies/movies_screen.h"
#include "screens/parental/parental_control_dialog.h"
#include "screens/parental/parental_control_screen.h"
#include "screens/series/series_information_screen.h"
#include "screens/series/series_player.h"
#include "screens/series/series_screen.h"
#include "screens/settings/epg_sources_dialog.h"
#include "screens/settings/settings_screen.h"
#include "screens/splash/splash_screen.h"
#include "screens/userlist/user_list_screen.h"
#include "state/database_helper.h"

#include <QQmlEngine>

namespace ZentoraQml {
void registerScreens()
{
    // Kept for the whole process and not per engine, because QML type registrations are global as
    // well.
    static bool done = false;
    if (done) return;
    done = true;
    // Registers the existing object, so QML and C++ work on the same Navigator. It must stay alive
    // as long as an engine uses it.
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Nav", &Navigator::instance());
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Theme", &Theme::instance());
    // QML creates these types without arguments, so each needs a constructor that can be called
    // with none; a parent parameter must keep its default.
    qmlRegisterType<SplashScreen>("Zentora.Screens", 1, 0, "SplashScreen");
    qmlRegisterType<LoginScreen>("Zentora.Screens", 1, 0, "LoginScreen");
    qmlRegisterType<UserListScreen>("Zentora.Screens", 1, 0, "UserListScreen");
    qmlRegisterType<DashboardScreen>("Zentora.Screens", 1, 0, "DashboardScreen");
    qmlRegisterType<LiveTVScreen>("Zentora.Screens", 1, 0, "LiveTVScreen");
    qmlRegisterType<MoviesScreen>("Zentora.Screens", 1, 0, "MoviesScreen");
    qmlRegisterType<MovieInformationScreen>("Zentora.Screens", 1, 0, "MovieInformationScreen");
    qmlRegisterType<MoviePlayer>("Zentora.Screens", 1, 0, "MoviePlayer");
    qmlRegisterType<SeriesScreen>("Zentora.Screens", 1, 0, "SeriesScreen");
    qmlRegisterType<SeriesInformationScreen>("Zentora.Screens", 1, 0, "SeriesInformationScreen");
    qmlRegisterType<SeriesPlayer>("Zentora.Screens", 1, 0, "SeriesPlayer");
    qmlRegisterType<CatchupScreen>("Zentora.Screens", 1, 0, "CatchupScreen");
    qmlRegisterType<CatchupDateList>("Zentora.Screens", 1, 0, "CatchupDateList");
    qmlRegisterType<CatchupPlayerScreen>("Zentora.Screens", 1, 0, "CatchupPlayerScreen");
    qmlRegisterType<MasterSearch>("Zentora.Screens", 1, 0, "MasterSearch");
    qmlRegisterType<SettingsScreen>("Zentora.Screens", 1, 0, "SettingsScreen");
    qmlRegisterType<EpgSourcesDialog>("Zentora.Screens", 1, 0, "EpgSourcesDialog");
    qmlRegisterType<ParentalControlDialog>("Zentora.Screens", 1, 0, "ParentalControlDialog");
    qmlRegisterType<ParentalControlScreen>("Zentora.Screens", 1, 0, "ParentalControlScreen");
    // QML has to know the type to read properties such as the category columns. The text is the
    // error shown when QML tries to create one.
    qmlRegisterUncreatableType<RowsModel>(
        "Zentora.Screens", 1, 0, "RowsModel", QStringLiteral("made by the screens"));
    qmlRegisterUncreatableType<EpgRowsModel>(
        "Zentora.Screens", 1, 0, "EpgRowsModel", QStringLiteral("made by LiveTVScreen"));
    // The screens' db property has this type, so QML needs its name, while the object itself comes
    // from the singleton.
    qmlRegisterUncreatableType<DbHelper>(
        "Zentora.Screens", 1, 0, "DbHelper", QStringLiteral("the shared state is Db"));
}
} // namespace ZentoraQml
