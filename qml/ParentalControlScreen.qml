import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// The categories a lock can be put on, live, movies and series side by side, each with its switch. A
// locked category and its items are gone from every other screen until it is freed here. The upper row
// goes back, changes the PIN, goes home or to the user list. Left and Right move between the columns,
// Up from a column's first row reaches the upper row, Space or Enter toggles the current row's lock.
ScreenPage {
    id: screen
    objectName: "parentalControlScreen"
    readonly property real iconSize: compact ? 35 : 45
    initialFocusItem: liveColumn

    Logic.ParentalControlScreen {
        id: logic
        db: Db
        Component.onCompleted: start()
    }
    // Removed from the navigation (back, home, log out): the PIN dialog is no longer in change mode.
    StackView.onRemoved: logic.finish()

    function openPinDialog() {
        const dialog = pinDialog.createObject(screen, { compact: screen.compact })
        dialog.closed.connect(() => { dialog.destroy(); if (screen.current) updatePin.forceActiveFocus(Qt.TabFocusReason) })
        dialog.open()
    }
    Component { id: pinDialog; ParentalControlDialog { } }

    RowLayout {
        id: upperRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        height: screen.compact ? 55 : 70
        spacing: 10

        PlayerButton {
            id: backButton
            objectName: "parentalBackButton"
            width: screen.iconSize; height: screen.iconSize
            image: Globals.image("backarrow.png")
            onTap: Nav.pop()
            KeyNavigation.right: updatePin
            KeyNavigation.down: liveColumn
            KeyNavigation.tab: updatePin
        }
        Text {
            Layout.fillWidth: true
            text: "Parental Control"
            color: Theme.fontColor
            font.pixelSize: 17
            elide: Text.ElideRight
        }
        ReusableButton {
            id: updatePin
            objectName: "parentalUpdatePin"
            width: 150; height: 40
            label: "Update PIN"
            onClicked: screen.openPinDialog()
            KeyNavigation.left: backButton
            KeyNavigation.right: homeButton
            KeyNavigation.down: liveColumn
            KeyNavigation.tab: homeButton
            KeyNavigation.backtab: backButton
        }
        PlayerButton {
            id: homeButton
            objectName: "parentalHomeButton"
            width: screen.iconSize; height: screen.iconSize
            image: Globals.image("home.png")
            onTap: Nav.replaceAll("MyDashboard")
            KeyNavigation.left: updatePin
            KeyNavigation.right: logoutButton
            KeyNavigation.down: liveColumn
            KeyNavigation.tab: logoutButton
            KeyNavigation.backtab: updatePin
        }
        PlayerButton {
            id: logoutButton
            objectName: "parentalLogoutButton"
            width: screen.iconSize; height: screen.iconSize
            image: Globals.image("logout.png")
            onTap: Nav.replaceAll("UserListScreen")
            KeyNavigation.left: homeButton
            KeyNavigation.down: liveColumn
            KeyNavigation.tab: liveColumn
            KeyNavigation.backtab: homeButton
        }
    }

    Rectangle {
        id: divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: upperRow.bottom
        height: 1
        color: "white"
    }

    // One column: its heading band, then a switch row per category.
    component LockColumn: FocusScope {
        id: column
        property string heading
        property alias model: list.model
        property alias name: list.name
        property alias currentIndex: list.currentIndex
        signal toggle(int row)
        ColumnLayout {
            anchors.fill: parent
            spacing: 1
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                color: Theme.blackTransparent
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 10
                    horizontalAlignment: Text.AlignHCenter
                    text: column.heading
                    color: Theme.fontColor
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                }
            }
            ListBlock {
                id: list
                Layout.fillWidth: true
                Layout.fillHeight: true
                focus: true
                spacing: 1
                onActivated: (row) => column.toggle(row)
                keys.spaceKey: () => { if (list.count > 0) column.toggle(list.currentIndex); else return false }
                // Up on the first row reaches the upper row.
                keys.upKey: () => { if (list.currentIndex > 0) return false; updatePin.forceActiveFocus(Qt.TabFocusReason) }
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string name
                    required property bool locked
                    width: ListView.view ? ListView.view.width : 0
                    height: screen.compact ? 50 : 55
                    radius: 5
                    color: Theme.blackTransparent
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: lockSwitch.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.name
                        color: Theme.fontColor
                        font.pixelSize: screen.compact ? 13 : 17
                        elide: Text.ElideRight
                    }
                    TapHandler { onTapped: { list.currentIndex = row.index; column.toggle(row.index) } }
                    Switch {
                        id: lockSwitch
                        objectName: column.name + "Switch" + row.index
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        focusPolicy: Qt.NoFocus
                        checked: row.locked
                        // The switch shows the stored state: a toggle asks for the change and the lists answer.
                        onToggled: { checked = Qt.binding(() => row.locked); list.currentIndex = row.index; column.toggle(row.index) }
                        indicator: Rectangle {
                            implicitWidth: 44; implicitHeight: 24
                            x: lockSwitch.leftPadding
                            anchors.verticalCenter: parent.verticalCenter
                            radius: 12
                            color: lockSwitch.checked ? "#4CAF50" : Qt.rgba(1, 1, 1, 0.3)
                            Rectangle {
                                x: lockSwitch.checked ? parent.width - width - 2 : 2
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20; height: 20; radius: 10
                                color: "white"
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 5
        spacing: 5
        LockColumn {
            id: liveColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            heading: "LIVE TV CATEGORY"
            name: "parentalLive"
            model: logic.liveCategories
            onToggle: (row) => logic.toggleLive(row)
            KeyNavigation.right: movieColumn
            KeyNavigation.tab: movieColumn
            KeyNavigation.backtab: logoutButton
        }
        LockColumn {
            id: movieColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            heading: "MOVIES CATEGORY"
            name: "parentalMovies"
            model: logic.movieCategories
            onToggle: (row) => logic.toggleMovie(row)
            KeyNavigation.left: liveColumn
            KeyNavigation.right: seriesColumn
            KeyNavigation.tab: seriesColumn
            KeyNavigation.backtab: liveColumn
        }
        LockColumn {
            id: seriesColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            heading: "SERIES CATEGORY"
            name: "parentalSeries"
            model: logic.seriesCategories
            onToggle: (row) => logic.toggleSeries(row)
            KeyNavigation.left: movieColumn
            KeyNavigation.tab: backButton
            KeyNavigation.backtab: movieColumn
        }
    }
}
