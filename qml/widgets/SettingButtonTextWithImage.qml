import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// White tile with the picture tinted black above its centred label.
AbstractButton {
    id: control
    property url imagePath
    property string label
    property bool compact: false

    width: 170
    height: 170
    implicitWidth: width
    implicitHeight: height
    focusPolicy: Qt.TabFocus
    padding: 8
    hoverEnabled: true

    background: Rectangle {
        radius: 5
        color: control.down ? "#DDDDDD" : control.hovered ? "#F2F2F2" : "white"
        FocusMark { control: control; radius: 8 }
    }
    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 10
            TintedImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: control.compact ? 40 : 50
                height: width
                source: control.imagePath
                tint: "black"
            }
            Text {
                width: parent.width
                text: control.label
                color: "black"
                font.pixelSize: control.compact ? 13 : 15
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
