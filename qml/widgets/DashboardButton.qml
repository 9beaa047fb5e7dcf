import QtQuick
import QtQuick.Controls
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
        // Cropped and rounded when it loads (the "rounded" image provider), at twice the tile's size.
        Image {
            anchors.fill: parent
            sourceSize: Qt.size(control.width * 2, control.height * 2)
            source: control.imagePath.toString() === "" ? "" : "image://rounded/20/" + control.imagePath
            smooth: true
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
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: titleText.implicitWidth
                height: titleText.implicitHeight
                // The shadow: black copies under the title, the nearer one darker (a blur would need an
                // effect layer per tile).
                Repeater {
                    model: [ { x: 1, y: 2, o: 0.75 }, { x: 2, y: 3, o: 0.35 }, { x: 0, y: 1, o: 0.35 } ]
                    Text {
                        x: modelData.x
                        y: modelData.y
                        text: control.title
                        color: "black"
                        opacity: modelData.o
                        font: titleText.font
                    }
                }
                Text {
                    id: titleText
                    text: control.title
                    color: "white"
                    font.pixelSize: 25
                    font.bold: true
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
