#pragma once

#include <QDBusConnection>

namespace SessionBus {
// The desktop's session bus, or a connection that is not connected when there is none. Without an
// address libdbus may try to autolaunch a bus daemon for the X display; a player that only talks to the
// desktop should not start one.
[[nodiscard]] QDBusConnection ifAny();
} // namespace SessionBus
