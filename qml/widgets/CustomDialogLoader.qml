import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The modal loader shown during long operations. It cannot be dismissed by a click outside or by
// Escape: only the operation that opened it closes it.
Popup {
    id: loader
    objectName: "customDialogLoader"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: 120
    height: 120
    padding: 0

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    background: Rectangle {
        radius: 10
        color: Theme.blackTransparent
    }
    contentItem: Item {
        SpinnerRing {
            anchors.centerIn: parent
            width: 44
            height: 44
        }
    }
}
