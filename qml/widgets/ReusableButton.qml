import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// Rounded white button with a bold near-black label; the face darkens while pressed. With hasImage the
// picture (25 by 25, tinted black) stands left of the label.
AbstractButton {
    id: control
    property string label
    property bool hasImage: false
    property url imagePath

    text: label
    width: 450
    height: 50
    implicitWidth: width
    implicitHeight: height
    focusPolicy: Qt.TabFocus
    padding: 12

    background: Rectangle {
        radius: Math.min(30, height / 2)
        color: control.down ? Qt.rgba(0, 0, 0, 0.26) : "white"
        FocusMark { control: control; radius: parent.radius + 3 }
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            TintedImage {
                visible: control.hasImage
                width: 25
                height: 25
                anchors.verticalCenter: parent.verticalCenter
                source: control.imagePath
                tint: "black"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, control.availableWidth - (control.hasImage ? 33 : 0))
                text: control.label
                color: Theme.buttonText
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
