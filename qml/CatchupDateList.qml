import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// The archive of one channel: its days (newest first) and the shows of the chosen day. The show grid has
// the keyboard once the listing is there; Left goes to the days, Enter on a day lists its shows, Enter on
// a show plays it; Escape goes back to the channels.
ScreenPage {
    id: screen
    objectName: "catchupDateList"
    initialFocusItem: showGrid
    property var channel: ({})
    readonly property real iconSize: compact ? 35 : 45

    Logic.CatchupDateList {
        id: logic
        objectName: "catchupDaysLogic"
        db: Db
        channel: screen.channel
        onCloseRequested: screen.close()
        onOpenPlayer: (properties) => Nav.push("CatchupPlayerScreen", properties)
        onShowsToTop: { showGrid.currentIndex = 0; showGrid.positionViewAtBeginning() }
        onSelectionChanged: if (selectedDayIndex < dayList.count) dayList.currentIndex = selectedDayIndex
    }
    Component.onCompleted: logic.start()

    // A listing that cannot be had can come back while the page is still coming in, when the stack
    // cannot go back yet: it goes back as soon as it can.
    property bool closing: false
    function close() { closing = true }
    Timer {
        interval: 50
        repeat: true
        triggeredOnStart: true
        running: screen.closing
        onTriggered: {
            const stack = screen.StackView.view
            if (stack && !stack.busy && !Nav.loaderShown && stack.currentItem === screen) {
                stop()
                Nav.pop()
            }
        }
    }

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelCatchupDays"
        rightMargin: 10
        PlayerButton {
            id: backButton
            objectName: "catchupDaysBackButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("backarrow.png")
            KeyNavigation.tab: homeButton
            KeyNavigation.backtab: showGrid
            KeyNavigation.right: homeButton
            KeyNavigation.down: showGrid
            onTap: Nav.pop()
        }
        PlayerButton {
            id: homeButton
            objectName: "catchupDaysHomeButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("home.png")
            KeyNavigation.tab: settingsButton
            KeyNavigation.backtab: backButton
            KeyNavigation.left: backButton
            KeyNavigation.right: settingsButton
            KeyNavigation.down: showGrid
            onTap: Nav.replaceAll("MyDashboard")
        }
        PlayerButton {
            id: settingsButton
            objectName: "catchupDaysSettingsButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("settings.png")
            KeyNavigation.tab: logoutButton
            KeyNavigation.backtab: homeButton
            KeyNavigation.left: homeButton
            KeyNavigation.right: logoutButton
            KeyNavigation.down: showGrid
            onTap: Nav.push("SettingsScreen")
        }
        PlayerButton {
            id: logoutButton
            objectName: "catchupDaysLogoutButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("logout.png")
            KeyNavigation.tab: dayList
            KeyNavigation.backtab: settingsButton
            KeyNavigation.left: settingsButton
            KeyNavigation.down: showGrid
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
            id: dayList
            name: "catchupDayList"
            Layout.fillHeight: true
            Layout.preferredWidth: columns.width / 3
            model: logic.days
            KeyNavigation.tab: showGrid
            KeyNavigation.backtab: logoutButton
            KeyNavigation.right: showGrid
            KeyNavigation.up: backButton
            onActivated: (row) => logic.chooseDay(row)
            delegate: CategoryTemplate {
                required property int index
                required property var model
                width: ListView.view.width
                name: model.name
                countText: model.countText
                rowIndex: index
                selectedIndex: logic.selectedDayIndex
                compact: screen.compact
                MouseArea { anchors.fill: parent; onClicked: { dayList.currentIndex = index; logic.chooseDay(index) } }
            }
        }
        ListBlock {
            id: showGrid
            name: "catchupShowGrid"
            Layout.fillHeight: true
            Layout.fillWidth: true
            grid: true
            cellWidth: Math.floor(width / 2)
            cellHeight: 65
            model: logic.shows
            KeyNavigation.tab: backButton
            KeyNavigation.backtab: dayList
            KeyNavigation.left: dayList
            KeyNavigation.up: backButton
            onActivated: (row) => logic.chooseShow(row)
            delegate: Item {
                required property int index
                required property var model
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight
                Rectangle {
                    id: tile
                    anchors.left: parent.left
                    anchors.top: parent.top
                    width: parent.width - 10
                    height: 60
                    radius: 5
                    color: Theme.blackTransparent
                    MouseArea { anchors.fill: parent; onClicked: { showGrid.currentIndex = index; logic.chooseShow(index) } }
                    LineIcon {
                        id: clock
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: screen.compact ? 22 : 26
                        height: width
                        kind: "clock"
                        color: Theme.fontColor
                    }
                    Column {
                        anchors.left: clock.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: model.title
                            color: Theme.fontColor
                            font.pixelSize: screen.compact ? 13 : 15
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            width: parent.width
                            text: model.timeRange
                            color: Theme.fontColor
                            opacity: 0.8
                            font.pixelSize: screen.compact ? 13 : 15
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
}
