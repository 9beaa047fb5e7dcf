import QtQuick
import Zentora.Core 1.0

// An episode of a series (the information screen's strip, the list over the series player): its picture
// on a dark card with a thin grey border, and at the bottom its title and the watched part as a red bar.
Item {
    id: tile
    property string title
    property string image
    property real progress: -1 // 0..1; below 0 no bar
    property bool compact: false
    signal chosen()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        radius: 8
        clip: true
        color: "#141414"
        border.width: 1
        border.color: "grey"
        MouseArea { anchors.fill: parent; onClicked: tile.chosen() }

        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: 1
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: width
            source: tile.image !== "" ? tile.image : Globals.image("mposter.png")
            visible: status === Image.Ready
        }
        // The logo stands in while the picture loads and when it cannot be had.
        Image {
            anchors.fill: parent
            anchors.margins: 16
            anchors.bottomMargin: band.height + 4
            fillMode: Image.PreserveAspectFit
            visible: picture.status !== Image.Ready
            source: Globals.image("Logo.png")
            sourceSize.width: width
        }
        Rectangle {
            id: band
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            height: tile.compact ? 30 : 36
            color: Qt.rgba(0, 0, 0, 0.7)
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 4
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: bar.visible ? -3 : 0
                text: tile.title
                color: "white"
                font.pixelSize: tile.compact ? 12 : 13
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                id: bar
                objectName: "episodeProgress"
                visible: tile.progress >= 0
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 3
                width: (parent.width - 6) * Math.max(0, Math.min(1, tile.progress))
                height: 4
                radius: 2
                color: Theme.red
            }
        }
    }
}
