import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The channel list over the full-screen video: categories at the left, their channels at the right. A
// category changes the lists (not the channel playing); a channel plays at once; the dialog stays open.
Popup {
    id: dialog
    objectName: "channelListDialog"
    property var logic: null
    property bool compact: false
    readonly property real windowWidth: Overlay.overlay ? Overlay.overlay.width : 800
    readonly property real windowHeight: Overlay.overlay ? Overlay.overlay.height : 600
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: windowWidth * (compact ? 0.9 : 0.7)
    height: windowHeight * 0.9
    padding: 0
    background: Rectangle { radius: 10; color: Qt.rgba(0x42 / 255, 0x42 / 255, 0x42 / 255, 0.9) }
    onOpened: {
        channels.currentIndex = logic ? logic.selectedChannelIndex : 0
        channels.positionViewAtIndex(channels.currentIndex, ListView.Contain)
        channels.forceActiveFocus()
    }

    contentItem: FocusScope {
        Item {
            id: header
            width: parent.width
            height: 50
            Text {
                anchors.centerIn: parent
                text: "CHANNEL LIST"
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Medium
            }
            AbstractButton {
                id: closeButton
                objectName: "channelListClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 36
                focusPolicy: Qt.StrongFocus
                contentItem: Item { LineIcon { anchors.centerIn: parent; width: 20; height: 20; kind: "close"; color: "#9e9e9e" } }
                background: FocusMark { control: closeButton; radius: 18 }
                onClicked: dialog.close()
                KeyNavigation.tab: categories
                KeyNavigation.backtab: channels
                Keys.onReturnPressed: clicked()
            }
        }
        Item {
            id: catColumn
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            width: (parent.width - 18) / 3
            ListBlock {
                id: categories
                name: "playerCategoryList"
                anchors.fill: parent
                model: dialog.logic && dialog.visible ? dialog.logic.liveCatories : null
                KeyNavigation.right: channels
                KeyNavigation.tab: channels
                KeyNavigation.backtab: closeButton
                onActivated: (row) => dialog.logic.chooseCategoryOnPlayer(row)
                delegate: CategoryTemplate {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    name: model.name
                    countText: model.countText
                    rowIndex: index
                    selectedIndex: dialog.logic ? dialog.logic.selectedCatIndex : -2
                    compact: dialog.compact
                    MouseArea { anchors.fill: parent; onClicked: { categories.currentIndex = index; dialog.logic.chooseCategoryOnPlayer(index) } }
                }
            }
        }
        Item {
            anchors.top: header.bottom
            anchors.left: catColumn.right
            anchors.leftMargin: 2
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            ListBlock {
                id: channels
                name: "playerChannelList"
                anchors.fill: parent
                // Bound only while the dialog shows: closed, it would rebuild its rows at every change of
                // the screen's list (a search, a category) that nobody sees.
                model: dialog.logic && dialog.visible ? dialog.logic.liveChannels : null
                KeyNavigation.left: categories
                KeyNavigation.tab: closeButton
                KeyNavigation.backtab: categories
                onActivated: (row) => dialog.logic.chooseChannel(row)
                delegate: ChannelTemplate {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    num: model.num; name: model.name; icon: model.icon; fav: model.fav; recent: model.recent
                    rowIndex: index
                    selectedIndex: dialog.logic ? dialog.logic.selectedChannelIndex : -2
                    compact: dialog.compact
                    onChosen: { channels.currentIndex = index; dialog.logic.chooseChannel(index) }
                    onMarkClicked: model.recent ? dialog.logic.clearRecent(index) : dialog.logic.toggleFavourite(index)
                }
            }
        }
    }
}
