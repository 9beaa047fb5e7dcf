/*
 * Registers the shared objects as QML singletons and equips an engine with picture loading.
 * registerCore() works on the global type registry, prepareEngine() on the one engine it is given.
 */
#include "screens/qml_registration.h"

#include "net/picture_network.h"
#include "screens/common/tinted_images.h"
#include "screens/screens_registration.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"

#include <QQmlEngine>

namespace ZentoraQml {
void registerCore(DbHelper *shared)
{
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Db", shared);
    qmlRegisterSingletonInstance("Zentora.Core", 1, 0, "Globals", &GlobalMethodsVarialbles::instance());
    registerScreens();
}

void prepareEngine(QQmlEngine *engine)
{
    static PictureNetworkFactory factory; // outlives every engine: it is never unset
    engine->setNetworkAccessManagerFactory(&factory);
    // addImageProvider() hands ownership to the engine, so each call creates new providers instead
    // of sharing one as the factory is shared.
    engine->addImageProvider(QLatin1String(TintedImageProvider::kName), new TintedImageProvider);
    engine->addImageProvider(QLatin1String(RoundedImageProvider::kName), new RoundedImageProvider);
}
} // namespace ZentoraQml
