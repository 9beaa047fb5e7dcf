#include "engine/player_engine.h"
#include "engine/session_bus.h"
#include "guide/xmltv_reader.h"
#include "platform/secret_store.h"
#include "platform/window_geometry.h"
#include "playback/mpris_service.h"
#include "playback/player_qml.h"
#include "screens/qml_registration.h"
#include "session/global_methods_variables.h"
#include "startup.h"
#include "state/database_helper.h"
#include "util/memory.h"
#include "util/redact.h"

#include <QGuiApplication>

#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    Memory::configureAllocator();
    PlayerEngine::prepareGraphics();
    Startup::beforeApplication(argc, argv);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Dates and numbers read the same everywhere: English (United States) is the only locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Redact::install();
    if (const int rc = Startup::prepare(app); rc != 0) return rc;

    PlayerEngine::initialize();
    SecretStore::instance().initialize();

    // The shared state: one DbHelper for the whole run, and the app-wide values.
    auto *shared = new DbHelper(&app);
    auto &globals = GlobalMethodsVarialbles::instance();
    Q_UNUSED(globals);
    ZentoraQml::registerCore(shared);
    ZentoraPlayer::registerQmlTypes();
    // The desktop's media keys and media applet drive the active player.
    new MprisService(shared, SessionBus::ifAny(), &app);

    QQmlApplicationEngine engine;
    ZentoraQml::prepareEngine(&engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    const QString windowFile = WindowGeometry::defaultFile();
    engine.setInitialProperties(WindowGeometry::saved(windowFile));
    engine.load(QUrl(QStringLiteral("qrc:/MyWidget.qml")));
    if (!engine.rootObjects().isEmpty())
        WindowGeometry::follow(qobject_cast<QWindow *>(engine.rootObjects().constFirst()), windowFile);
    const int rc = app.exec();
    // Everything the user did is already written or queued on a connection: let the queues finish,
    // then leave without tearing the scene down (picture loads still waiting on the network would
    // hold the engine's destructor). A guide still arriving is given up first: its parse would hold
    // its connection's queue until the transfer ended.
    Xmltv::Arriving::abandonAll();
    DbConnection::drainAll();
    std::fflush(nullptr);
    std::_Exit(rc);
}
