import QtQuick
import Zentora.Core 1.0
import Zentora.Player 1.0
import "../../../../qml/widgets"

// Test-only page: one player's video filling the window, with the controls overlay of its kind inside
// the view. The suite hands the player core in as the context property "playerCore".
Item {
    id: page
    readonly property var core: playerCore

    VideoView {
        id: view
        objectName: "videoView"
        anchors.fill: parent
        pauseInBackground: false

        PlayerControls {
            objectName: "controls"
            anchors.fill: parent
            core: page.core
        }
    }

    Component.onCompleted: page.core.videoView = view
}
