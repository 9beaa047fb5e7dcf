import QtQuick
import Zentora.Core 1.0

// The visible keyboard-focus ring around a control, drawn `gap` outside its edge (inside when negative).
Rectangle {
    property Item control: parent
    property real gap: 3
    anchors.fill: parent
    anchors.margins: -gap
    radius: 8
    color: "transparent"
    border.width: 3
    border.color: Theme.focusMark
    // Buttons take the focus from the keyboard only (a click leaves it where it was), so the mark always
    // shows where Enter goes.
    visible: control ? control.activeFocus : false
    z: 10
}
