import QtQuick
import Zentora.Core 1.0

// One row of a channel list: number, picture, name (two lines at most) and a mark. The mark is a heart
// (red and filled for a favourite, a white outline otherwise) or, on a "CONTINUE WATCHING" row, a clear
// mark that takes the channel out of that list. Number and name turn yellow on the selected row; the
// list draws the keyboard's frame.
Rectangle {
    id: row
    property string num
    property string name
    property string icon
    property bool fav: false
    property bool recent: false
    property int rowIndex: -1
    property int selectedIndex: -2
    property bool compact: false
    readonly property bool selected: rowIndex === selectedIndex
    readonly property color textColor: selected ? Theme.accent : Theme.fontColor
    signal chosen()
    signal markClicked()

    width: 300
    height: compact ? 50 : 55
    radius: 5
    color: Theme.blackTransparent

    MouseArea { anchors.fill: parent; onClicked: row.chosen() }

    Text {
        id: numText
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: row.compact ? 34 : 44
        text: row.num
        color: row.textColor
        font.pixelSize: row.compact ? 12 : 15
        elide: Text.ElideRight
    }
    Image {
        id: picture
        anchors.left: numText.right
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: row.compact ? 36 : 42
        height: width
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        // Decoded at the size shown (Qt adds the screen's pixel ratio), not at the size served.
        sourceSize.width: width
        sourceSize.height: height
        source: row.icon !== "" ? row.icon : Globals.image("Logo.png")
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
        anchors.right: mark.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        color: row.textColor
        font.pixelSize: row.compact ? 12 : 15
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Item {
        id: mark
        objectName: "channelMark"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        ClearMark { shown: row.recent }
        TintedImage {
            objectName: "channelHeart"
            visible: !row.recent
            anchors.fill: parent
            anchors.margins: 5
            source: Globals.image(row.fav ? "heart_filled.png" : "heart.png")
            tint: row.fav ? Theme.red : Theme.fontColor
            // Never quite 1: at full opacity Qt draws the picture with another program, which a
            // software renderer compiles at the first heart (tens of milliseconds on that frame).
            opacity: row.fav ? 0.99 : 0.8
        }
        MouseArea { anchors.fill: parent; onClicked: row.markClicked() }
    }
    FocusMark { control: row; radius: 8 }
}
