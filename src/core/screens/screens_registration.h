#pragma once

// Makes the screen logic reachable from QML:
//   import Zentora.Core 1.0    singletons Nav (Navigator) and Theme (palette, compact rule)
//   import Zentora.Screens 1.0 the screen classes (SplashScreen, LoginScreen, UserListScreen,
//   DashboardScreen)
// Called by ZentoraQml::registerCore, so main and every QML test get them together with Db and Globals.
namespace ZentoraQml {
void registerScreens();
}
