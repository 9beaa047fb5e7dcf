import QtQuick
import Zentora.Core 1.0

// A favourite movie's or series' poster on the favourites screen: the picture, the name on a dark band,
// and a red heart that takes it out of the favourites.
Item {
    id: tile
    property string name
    property string icon
    signal chosen()
    signal heartClicked()
    width: 200
    height: 270

    Rectangle { anchors.fill: parent; radius: 6; color: Theme.blackTransparent }
    Image {
        id: poster
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize: Qt.size(tile.width, tile.height)
        source: tile.icon
        Image {
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            visible: poster.status !== Image.Ready
            source: Globals.image("mposter.png")
            sourceSize.width: tile.width
        }
    }
    MouseArea { anchors.fill: parent; onClicked: tile.chosen() }
    TintedImage {
        objectName: "posterHeart"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        width: 30; height: 30
        source: Globals.image("heart_filled.png")
        tint: Theme.red
        MouseArea { anchors.fill: parent; onClicked: tile.heartClicked() }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40
        color: Qt.rgba(0, 0, 0, 0.7)
        Text {
            anchors.fill: parent
            anchors.margins: 4
            text: tile.name
            color: "white"
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
