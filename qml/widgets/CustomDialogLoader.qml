import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The modal loader shown during long operations. It cannot be dismissed by a click outside or by
// Escape: only the operation that opened it closes it. Under the spinner it says how far the work has
// come once there is something to say (a big catalogue or guide on a slow line).
Popup {
    id: loader
    objectName: "customDialogLoader"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: progress.text.length > 0 ? Math.max(120, progress.implicitWidth + 32) : 120
    height: progress.text.length > 0 ? 150 : 120
    padding: 0

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    background: Rectangle {
        radius: 10
        color: Theme.blackTransparent
    }
    contentItem: Item {
        SpinnerRing {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 38
            width: 44
            height: 44
        }
        Text {
            id: progress
            objectName: "loaderProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            text: Nav.loaderText
            color: "white"
            font.pixelSize: 13
        }
    }
}
