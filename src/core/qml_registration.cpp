/*
 * Registers two existing objects as QML singletons, then the screens; it must run before any QML
 * that imports Zentora.Core is loaded.
 */
#include "qml_registration.h"

#include "model/database_helper.h"
#include "model/global_methods_variables.h"
#include "screens/screens_registration.h"

#include <QQmlEngine>

namespace ZentoraQml {
void registerCore(DbHelper *shared)
{
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Db", shared);
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Globals", &GlobalMethodsVarialbles::instance());
    registerScreens();
}
} // namespace ZentoraQml
