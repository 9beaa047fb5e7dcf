import QtQuick
import Zentora.Core 1.0

// A favourite channel's tile (the favourites screen): the picture, a red heart that takes the channel
// out of the favourites, and the name on a dark band.
Item {
    id: tile
    property string name
    property string icon
    signal chosen()
    signal heartClicked()
    width: 140
    height: 140

    Rectangle { anchors.fill: parent; radius: 6; color: Theme.blackTransparent }
    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: 10
        anchors.bottomMargin: 40
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        // Decoded at the size shown (Qt adds the screen's pixel ratio), not at the size served.
        sourceSize: Qt.size(tile.width - 20, tile.height - 50)
        visible: tile.icon !== ""
        source: tile.icon
        Image {
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            visible: picture.status !== Image.Ready
            source: Globals.image("Logo.png")
            sourceSize.width: picture.width
        }
    }
    TintedImage {
        visible: tile.icon === ""
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -15
        width: 70; height: 70
        source: Globals.image("LIVETVICON.png")
        tint: "#9e9e9e"
    }
    MouseArea { anchors.fill: parent; onClicked: tile.chosen() }
    TintedImage {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        width: 30; height: 30
        source: Globals.image("heart_filled.png")
        tint: Theme.red
        MouseArea { anchors.fill: parent; onClicked: tile.heartClicked() }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 38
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
