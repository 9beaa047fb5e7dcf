import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Catch-up: the live channels that keep an archive, by category, with a channel search. The channel grid
// has the keyboard on arrival; arrows and Tab move between the categories, the grid, the search and the
// buttons; a letter typed on a list searches the channels; Enter on a channel opens its archive days.
ScreenPage {
    id: screen
    objectName: "catchupScreen"
    initialFocusItem: channelGrid
    readonly property real iconSize: compact ? 35 : 45

    Logic.CatchupScreen {
        id: logic
        objectName: "catchupLogic"
        db: Db
        onOpenDateList: (channel) => Nav.push("CatchupDateList", { channel: channel })
        onChannelsToTop: { channelGrid.currentIndex = 0; channelGrid.positionViewAtBeginning() }
        onSelectionChanged: if (selectedCatIndex < categoryList.count) categoryList.currentIndex = selectedCatIndex
    }
    Component.onCompleted: logic.start()

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelCatchup"
        rightMargin: 10
        ReusableTextField {
            id: search
            objectName: "catchupChannelSearch"
            Layout.preferredWidth: 250
            Layout.preferredHeight: screen.compact ? 36 : 42
            Layout.rightMargin: 8
            hint: "Search Channel"
            keyAction: "done"
            text: Db.searchCatchupChannel
            onTextEdited: Db.searchCatchupChannel = text
            onDone: channelGrid.forceActiveFocus()
            escapeTo: channelGrid
            KeyNavigation.tab: homeButton
            KeyNavigation.backtab: channelGrid
            KeyNavigation.right: homeButton
            Keys.onDownPressed: channelGrid.forceActiveFocus()
        }
        PlayerButton {
            id: homeButton
            objectName: "catchupHomeButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("home.png")
            KeyNavigation.tab: settingsButton
            KeyNavigation.backtab: search
            KeyNavigation.left: search
            KeyNavigation.right: settingsButton
            KeyNavigation.down: channelGrid
            onTap: Nav.replaceAll("MyDashboard")
        }
        PlayerButton {
            id: settingsButton
            objectName: "catchupSettingsButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("settings.png")
            KeyNavigation.tab: logoutButton
            KeyNavigation.backtab: homeButton
            KeyNavigation.left: homeButton
            KeyNavigation.right: logoutButton
            KeyNavigation.down: channelGrid
            onTap: Nav.push("SettingsScreen")
        }
        PlayerButton {
            id: logoutButton
            objectName: "catchupLogoutButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("logout.png")
            KeyNavigation.tab: categoryList
            KeyNavigation.backtab: settingsButton
            KeyNavigation.left: settingsButton
            KeyNavigation.down: channelGrid
            onTap: Nav.replaceAll("UserListScreen")
        }
    }

    RowLayout {
        id: columns
        anchors.top: panel.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 10

        ListBlock {
            id: categoryList
            name: "catchupCategoryList"
            Layout.fillHeight: true
            Layout.preferredWidth: columns.width / 3
            model: logic.catchupCategory
            searchField: search
            KeyNavigation.tab: channelGrid
            KeyNavigation.backtab: logoutButton
            KeyNavigation.right: channelGrid
            KeyNavigation.up: search
            onActivated: (row) => logic.chooseCategory(row)
            delegate: CategoryTemplate {
                required property int index
                required property var model
                width: ListView.view.width
                name: model.name
                countText: model.countText
                rowIndex: index
                selectedIndex: logic.selectedCatIndex
                compact: screen.compact
                MouseArea { anchors.fill: parent; onClicked: { categoryList.currentIndex = index; logic.chooseCategory(index) } }
            }
        }
        ListBlock {
            id: channelGrid
            name: "catchupChannelGrid"
            Layout.fillHeight: true
            Layout.fillWidth: true
            grid: true
            // Two columns of tiles 60 high, 5 apart vertically and 10 across.
            cellWidth: Math.floor(width / 2)
            cellHeight: 65
            model: logic.catchupChannel
            searchField: search
            KeyNavigation.tab: search
            KeyNavigation.backtab: categoryList
            KeyNavigation.left: categoryList
            KeyNavigation.up: search
            onActivated: (row) => logic.chooseChannel(row)
            delegate: Item {
                required property int index
                required property var model
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight
                ArchiveChannelTile {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    width: parent.width - 10
                    height: 60
                    num: model.num
                    name: model.name
                    icon: model.icon
                    compact: screen.compact
                    onChosen: { channelGrid.currentIndex = index; logic.chooseChannel(index) }
                }
            }
        }
    }
}
