#pragma once

#include <QString>
#include <QVariantMap>

class QWindow;

// The main window's size and place between runs. Kept in window.ini in the state folder rather than
// among the preferences: it describes this machine's screens, not a choice of the user's.
namespace WindowGeometry {

// UserFolders::state() + "/window.ini".
QString defaultFile();
// The saved geometry as initial properties of the root window: width and height, x and y, and
// visibility Maximized when it was maximised; empty on the first run. A place that no screen shows
// now (a monitor unplugged) is left to the window manager, and a size larger than the screen shrinks
// to it.
[[nodiscard]] QVariantMap saved(const QString &file);
// Follows the window's size and place while it is a normal window (not maximised or full screen) and
// writes them, with whether it was maximised, once they settle, when the window is hidden and when the
// application quits.
void follow(QWindow *window, const QString &file);

} // namespace WindowGeometry
