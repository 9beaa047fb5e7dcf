import QtQuick
import Zentora.Core 1.0

// The visible keyboard-focus ring around a control (drawn just outside its edge).
Rectangle {
    property Item control: parent
    property real gap: 3
    anchors.fill: parent
    anchors.margins: -gap
    radius: 8
    color: "transparent"
    border.width: 3
    border.color: Theme.focusMark
    // Controls report keyboard focus apart from focus got by a click; others show any active focus.
    visible: control ? (control.visualFocus !== undefined ? control.visualFocus : control.activeFocus) : false
    z: 10
}
