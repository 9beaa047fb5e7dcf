import QtQuick
import Zentora.Core 1.0

// The frame of every screen: the background picture, and the compact flag measured from the window.
FocusScope {
    id: page
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: Theme.isCompact(windowWidth, windowHeight)

    Background { z: -1 }
}
