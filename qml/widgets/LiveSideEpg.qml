import QtQuick
import Zentora.Core 1.0

// The guide under the preview: "LIVE TV" and the playing channel's name, then the current and the next
// three programmes with their descriptions.
Rectangle {
    id: panel
    property bool compact: false
    color: Qt.rgba(0, 0, 0, 0.55)

    Row {
        id: header
        x: 8; y: 8
        width: parent.width - 16
        spacing: 10
        Rectangle {
            width: 100; height: panel.compact ? 26 : 30
            color: Theme.red
            Text {
                anchors.centerIn: parent
                text: "LIVE TV"
                color: "white"
                font.bold: true
                font.pixelSize: panel.compact ? 17 : 20
            }
        }
        Text {
            objectName: "sideEpgChannelName"
            width: header.width - 110
            anchors.verticalCenter: parent.verticalCenter
            text: Db.channelName
            color: Theme.fontColor
            font.pixelSize: panel.compact ? 15 : 18
            elide: Text.ElideRight
        }
    }
    ListView {
        objectName: "sideEpgList"
        anchors.top: header.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        clip: true
        interactive: contentHeight > height
        // The view's own (invisible) highlight would glide to each new first row's size, redrawing the
        // window at the screen's rate for a second after every guide update.
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        model: [
            { t: Db.epgTitle1, d: Db.epgDesc1 }, { t: Db.epgTitle2, d: Db.epgDesc2 },
            { t: Db.epgTitle3, d: Db.epgDesc3 }, { t: Db.epgTitle4, d: Db.epgDesc4 }
        ]
        delegate: Column {
            required property var modelData
            width: ListView.view.width
            bottomPadding: 6
            Text {
                width: parent.width
                text: modelData.t
                color: Theme.fontColor
                font.pixelSize: panel.compact ? 13 : 15
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: modelData.d
                visible: text !== ""
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 11
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
