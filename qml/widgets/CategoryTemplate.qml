import QtQuick
import Zentora.Core 1.0

// One row of a category list: the name at the left, the count at the right, both in the accent colour
// when the row is the selected one. Lists place rows 1 apart.
Rectangle {
    id: row
    property string name
    property string countText
    property int rowIndex: -1
    property int selectedIndex: -2
    property bool compact: false
    readonly property bool selected: rowIndex === selectedIndex
    readonly property color textColor: selected ? Theme.accent : Theme.fontColor

    width: 300
    height: compact ? 50 : 55
    radius: 5
    color: Theme.blackTransparent

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 4 / 5 - 10
        text: row.name
        color: row.textColor
        font.pixelSize: row.compact ? 13 : 17
        elide: Text.ElideRight
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width / 5 - 10
        text: row.countText
        color: row.textColor
        font.pixelSize: row.compact ? 13 : 17
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
    }
    FocusMark { control: row; radius: 8 }
}
