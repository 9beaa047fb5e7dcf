import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Zentora.Core 1.0

// A section tile, 200 by 220: the picture as its rounded background, the title in white bold with a
// black shadow, and the section's icon below it.
AbstractButton {
    id: control
    property url imagePath
    property string title
    property url iconPath

    width: 200
    height: 220
    implicitWidth: width
    implicitHeight: height
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    padding: 0
    scale: down ? 0.97 : 1.0
    Behavior on scale { NumberAnimation { duration: 90 } }

    background: Item {
        Image {
            id: picture
            anchors.fill: parent
            source: control.imagePath
            fillMode: Image.PreserveAspectCrop
            smooth: true
            visible: false
        }
        Rectangle {
            id: mask
            anchors.fill: parent
            radius: 10
            visible: false
        }
        OpacityMask {
            anchors.fill: parent
            source: picture
            maskSource: mask
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "white"
            opacity: control.hovered ? 0.08 : 0
        }
        FocusMark { control: control; radius: 13 }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 15
            Text {
                id: titleText
                anchors.horizontalCenter: parent.horizontalCenter
                text: control.title
                color: "white"
                font.pixelSize: 25
                font.bold: true
                layer.enabled: true
                layer.effect: DropShadow {
                    color: "black"
                    radius: 6
                    samples: 13
                    horizontalOffset: 1
                    verticalOffset: 2
                }
            }
            TintedImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 110
                height: 110
                source: control.iconPath
                tint: "white"
            }
        }
    }

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
