import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The whole guide: the channels that have one (with a search) at the left, the coming programmes of the
// one clicked at the right.
AppDialog {
    id: dialog
    objectName: "fullEpgDialog"
    property var logic: null
    property bool compact: false
    title: "EPG"
    width: (Overlay.overlay ? Overlay.overlay.width : 800) * 0.8
    height: (Overlay.overlay ? Overlay.overlay.height : 600) * 0.9
    initialFocus: search

    headerContent: ReusableTextField {
        id: search
        objectName: "epgChannelSearch"
        width: 250
        height: 40
        hint: "Search"
        keyAction: "done"
        // The text belongs to the screen and is kept between openings.
        text: Db.searchEpgChannel
        onTextEdited: Db.searchEpgChannel = text
        KeyNavigation.tab: channelList
        KeyNavigation.backtab: programmeList
        Keys.onDownPressed: channelList.forceActiveFocus()
    }
    Item {
        id: left
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        width: (dialog.width - 30) / 3
        ListBlock {
            id: channelList
            name: "epgChannelList"
            anchors.fill: parent
            // Bound only while the dialog shows (200,000 rows that change with every load and lock).
            model: dialog.logic && dialog.visible ? dialog.logic.liveChannelsForEpg : null
            searchField: search
            KeyNavigation.tab: programmeList
            KeyNavigation.backtab: search
            KeyNavigation.up: search
            KeyNavigation.right: programmeList
            onActivated: (row) => dialog.logic.chooseEpgChannel(row)
            delegate: Rectangle {
                required property int index
                required property string name
                required property string icon
                width: ListView.view.width
                height: dialog.compact ? 50 : 60
                color: Theme.blackTransparent
                Image {
                    id: pic
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 50; height: 40
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    sourceSize: Qt.size(50, 40) // the size shown
                    source: icon !== "" ? icon : Globals.image("LIVETVICON.png")
                    Image { anchors.fill: parent; fillMode: Image.PreserveAspectFit; visible: pic.status !== Image.Ready; source: Globals.image("Logo.png"); sourceSize.width: 50 }
                }
                Text {
                    anchors.left: pic.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: name
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: dialog.compact ? 12 : 15
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                MouseArea { anchors.fill: parent; onClicked: { channelList.currentIndex = index; dialog.logic.chooseEpgChannel(index) } }
            }
        }
    }
    Item {
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: left.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        ListBlock {
            id: programmeList
            name: "epgFullList"
            anchors.fill: parent
            spacing: 0
            model: dialog.logic ? dialog.logic.epgList : null
            KeyNavigation.left: channelList
            KeyNavigation.backtab: channelList
            KeyNavigation.tab: search
            delegate: EpgProgrammeRow {
                width: ListView.view.width
                compact: dialog.compact
            }
        }
    }
}
