import QtQuick
import Zentora.Core 1.0

// A poster tile (movies, series: the kind gives the values): the poster on a rounded dark card, the
// rating badge at the top left, a heart (or, on a "CONTINUE WATCHING" tile, a clear mark) at the top
// right, and the name with the watched part as a red bar at the bottom. The list draws the keyboard's
// frame.
Item {
    id: tile
    property string name
    property string icon
    property string rating // the badge text; "" shows none
    property bool fav: false
    property bool recent: false
    property real progress: -1 // 0..1; below 0 no bar
    property bool compact: false
    signal chosen()
    signal markClicked()

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: 5
        radius: 10
        clip: true
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#2a2a2a" }
            GradientStop { position: 1.0; color: "#0a0a0a" }
        }
        MouseArea { anchors.fill: parent; onClicked: tile.chosen() }

        Image {
            id: poster
            objectName: "tilePoster"
            anchors.fill: parent
            anchors.bottomMargin: band.height
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: width
            source: tile.icon !== "" ? tile.icon : Globals.image("mposter.png")
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 1000 } }
        }
        // The logo stands in while the poster loads and when it cannot be had.
        Image {
            anchors.fill: poster
            anchors.margins: 20
            fillMode: Image.PreserveAspectFit
            visible: poster.status !== Image.Ready
            source: Globals.image("Logo.png")
            sourceSize.width: width
        }
        Rectangle {
            objectName: "ratingBadge"
            visible: tile.rating !== ""
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 6
            width: ratingText.implicitWidth + 10
            height: ratingText.implicitHeight + 4
            radius: 4
            color: Theme.red
            Text {
                id: ratingText
                anchors.centerIn: parent
                text: tile.rating
                color: "white"
                font.pixelSize: tile.compact ? 11 : 13
                font.bold: true
            }
        }
        Item {
            objectName: "tileMark"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            width: tile.compact ? 26 : 32
            height: width
            ClearMark { shown: tile.recent; size: parent.width - 6; iconSize: size * 0.6 }
            TintedImage {
                objectName: "tileHeart"
                visible: !tile.recent
                anchors.fill: parent
                anchors.margins: 4
                source: Globals.image(tile.fav ? "heart_filled.png" : "heart.png")
                tint: tile.fav ? Theme.red : Theme.fontColor
            }
            MouseArea { anchors.fill: parent; onClicked: tile.markClicked() }
        }
        Rectangle {
            id: band
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: tile.compact ? 34 : 44
            color: Qt.rgba(0, 0, 0, 0.7)
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 4
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: bar.visible ? -3 : 0
                text: tile.name
                color: "white"
                font.pixelSize: tile.compact ? 11 : 14
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                id: bar
                objectName: "tileProgress"
                visible: tile.progress >= 0
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 4
                width: (parent.width - 8) * Math.max(0, Math.min(1, tile.progress))
                height: 4
                radius: 2
                color: Theme.red
            }
        }
    }
}
