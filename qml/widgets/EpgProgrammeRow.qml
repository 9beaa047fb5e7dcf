import QtQuick
import Zentora.Core 1.0

// One programme of a guide list: a red box with start/stop (in the user's time format), the title, and
// the description below; a divider closes the row.
Column {
    id: row
    // Filled from the guide model's roles by the list that makes the row.
    required property string start
    required property string stop
    required property string title
    required property string desc
    property color descColor: "#9e9e9e"
    property bool compact: false
    spacing: 4
    topPadding: 6

    Row {
        spacing: 10
        Rectangle {
            id: times
            // Wide enough for the 12-hour form ("08:15 PM/09:00 PM") too.
            width: Math.max(100, timesText.implicitWidth + 12); height: 30
            color: Theme.red
            Text {
                id: timesText
                anchors.centerIn: parent
                text: row.start + "/" + row.stop
                color: "white"
                font.pixelSize: 14
            }
        }
        Text {
            width: row.width - times.width - 10
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: row.compact ? 13 : 16
            elide: Text.ElideRight
        }
    }
    Text {
        width: row.width
        text: row.desc
        visible: text !== ""
        color: row.descColor
        font.pixelSize: row.compact ? 11 : 13
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Rectangle { width: row.width; height: 1; color: Qt.rgba(1, 1, 1, 0.15) }
}
