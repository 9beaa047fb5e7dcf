import QtQuick
import Zentora.Core 1.0

// The message bar at the bottom of the window: a red box with a message icon and the text on one line,
// cut with an ellipsis. A new message replaces the one shown; each stays four seconds.
Item {
    id: bar
    objectName: "snackBar"
    property string text
    readonly property bool shown: state === "shown"
    property int duration: 4000

    function show(message) {
        text = message
        state = "shown"
        hideTimer.restart()
    }
    function hide() { state = "" }

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    height: 64
    z: 1000
    visible: opacity > 0
    opacity: 0
    states: State {
        name: "shown"
        PropertyChanges { target: bar; opacity: 1 }
        PropertyChanges { target: box; anchors.bottomMargin: 10 }
    }
    transitions: Transition {
        NumberAnimation { properties: "opacity,anchors.bottomMargin"; duration: 180; easing.type: Easing.OutCubic }
    }

    Timer {
        id: hideTimer
        interval: bar.duration
        onTriggered: bar.hide()
    }

    // The shadow: dark boxes under the bar, each wider and fainter (a blur would need an effect layer).
    Repeater {
        model: [ { grow: 4, o: 0.12 }, { grow: 2, o: 0.2 }, { grow: 0, o: 0.3 } ]
        Rectangle {
            x: box.x - modelData.grow
            y: box.y + 2 - modelData.grow
            width: box.width + 2 * modelData.grow
            height: box.height + 2 * modelData.grow
            radius: box.radius + modelData.grow
            color: Qt.rgba(0, 0, 0, modelData.o)
        }
    }
    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: -10
        height: 48
        radius: 4
        color: Theme.red

        LineIcon {
            id: messageIcon
            kind: "message"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            color: Theme.fontColor
        }
        Text {
            objectName: "snackBarText"
            anchors.left: messageIcon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: bar.text
            color: Theme.fontColor
            font.pixelSize: 15
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
        }
    }
}
