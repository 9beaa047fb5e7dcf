/*
 * Looks for the bus address variable, then for an entry named bus in the runtime directory, before
 * it lets Qt connect.
 */
#include "engine/session_bus.h"

#include <QFileInfo>

namespace SessionBus {
QDBusConnection ifAny()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return QDBusConnection(QStringLiteral("zentora-no-session-bus"));
    return QDBusConnection::sessionBus();
}
} // namespace SessionBus
