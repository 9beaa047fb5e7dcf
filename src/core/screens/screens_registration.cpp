#include "screens_registration.h"

#include "dashboard_screen.h"
#include "live_tv_screen.h"
#include "login_screen.h"
#include "model/database_helper.h"
#include "navigator.h"
#include "splash_screen.h"
#include "theme.h"
#include "user_list_screen.h"

#include <QQmlEngine>

namespace ZentoraQml {
void registerScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Nav", &Navigator::instance());
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Theme", &Theme::instance());
    qmlRegisterType<SplashScreen>("Zentora.Screens", 1, 0, "SplashScreen");
    qmlRegisterType<LoginScreen>("Zentora.Screens", 1, 0, "LoginScreen");
    qmlRegisterType<UserListScreen>("Zentora.Screens", 1, 0, "UserListScreen");
    qmlRegisterType<DashboardScreen>("Zentora.Screens", 1, 0, "DashboardScreen");
    qmlRegisterType<LiveTVScreen>("Zentora.Screens", 1, 0, "LiveTVScreen");
    qmlRegisterUncreatableType<LiveRowsModel>("Zentora.Screens", 1, 0, "LiveRowsModel", QStringLiteral("made by LiveTVScreen"));
    qmlRegisterUncreatableType<EpgRowsModel>("Zentora.Screens", 1, 0, "EpgRowsModel", QStringLiteral("made by LiveTVScreen"));
    qmlRegisterUncreatableType<DbHelper>("Zentora.Screens", 1, 0, "DbHelper", QStringLiteral("the shared state is Db"));
}
} // namespace ZentoraQml
