import QtQuick
import Zentora.Core 1.0

// A tile of the catch-up channel grid: number, picture and name (two lines at most). The grid draws the
// keyboard's frame.
Rectangle {
    id: tile
    property string num
    property string name
    property string icon
    property bool compact: false
    signal chosen()

    radius: 5
    color: Theme.blackTransparent

    MouseArea { anchors.fill: parent; onClicked: tile.chosen() }

    Text {
        id: numText
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: tile.compact ? 34 : 44
        text: tile.num
        color: Theme.fontColor
        font.pixelSize: tile.compact ? 12 : 15
        elide: Text.ElideRight
    }
    Image {
        id: picture
        anchors.left: numText.right
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: tile.compact ? 36 : 42
        height: width
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        sourceSize.width: width
        sourceSize.height: height
        source: tile.icon !== "" ? tile.icon : Globals.image("Logo.png")
        // The logo stands in while the picture loads and when it cannot be had.
        Image {
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            visible: picture.status !== Image.Ready
            source: Globals.image("Logo.png")
            sourceSize.width: picture.width
        }
    }
    Text {
        anchors.left: picture.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: tile.name
        color: Theme.fontColor
        font.pixelSize: tile.compact ? 12 : 15
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
}
