import QtQuick
import Zentora.Core 1.0
import Zentora.Player 1.0
import "../../../../qml/widgets"

// Test-only page: one player's video filling the window, with the controls overlay of its kind and the
// keys on the video inside the view. The suite hands the player core in as the context property "playerCore".
Item {
    id: page
    readonly property var core: playerCore

    VideoView {
        id: view
        objectName: "videoView"
        anchors.fill: parent
        pauseInBackground: false

        PlayerControls {
            id: controls
            objectName: "controls"
            anchors.fill: parent
            core: page.core
            videoKeys: remote
        }
        // The keys on the video, as the player screens have them.
        RemoteKeys {
            id: remote
            objectName: "remote"
            anchors.fill: parent
            focus: true
            enterKey: () => page.core.showControls()
            tabKey: () => controls.takeKeys(true)
            backtabKey: () => controls.takeKeys(false)
            letterKey: (text) => controls.letterKey(text)
        }
    }

    Component.onCompleted: page.core.videoView = view
}
