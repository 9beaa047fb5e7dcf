import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Every stored account: open one, delete one, or add another.
ScreenPage {
    id: screen
    objectName: "userListScreen"
    property int pendingDeleteRow: -1

    Logic.UserListScreen { id: logic }

    function focusRow(i) {
        // An open dialog, or a page pushed on top, keeps the keyboard.
        if (i < 0 || i >= list.count || deleteDialog.visible || !screen.current)
            return
        list.currentIndex = i
        list.positionViewAtIndex(i, ListView.Contain)
        const row = list.itemAtIndex(i)
        if (row)
            row.openArea.forceActiveFocus(Qt.TabFocusReason)
    }
    function askDelete(i) {
        // A row on its way out of the list has no index any more.
        if (i < 0)
            return
        pendingDeleteRow = i
        deleteDialog.open()
    }

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelUserList"
        title: "USER LIST"
        rightMargin: 20
        PlayerButton {
            id: addUserButton
            objectName: "addUserButton"
            width: 40
            height: 40
            image: Globals.image("adduser.png")
            KeyNavigation.down: list.count > 0 ? list : null
            onTap: Nav.push("EntryScreen")
        }
    }

    SpinnerRing {
        objectName: "userListProgress"
        anchors.centerIn: list
        width: 44
        height: 44
        visible: logic.loading
    }

    ListView {
        id: list
        objectName: "userList"
        highlightResizeDuration: 0
        anchors.top: panel.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        // Room at the sides and the top for the focus ring drawn around a row.
        width: Math.min(500, screen.width - 40) + 8
        leftMargin: 4
        rightMargin: 4
        topMargin: 4
        spacing: 10
        clip: true
        model: logic.users
        visible: !logic.loading
        keyNavigationEnabled: false
        bottomMargin: 20
        onActiveFocusChanged: if (activeFocus) screen.focusRow(Math.max(0, currentIndex))

        delegate: Rectangle {
            id: row
            objectName: "userRow_" + index
            required property int index
            required property string userName
            required property bool loggedIn
            property alias openArea: openArea
            width: ListView.view.width - 8
            height: 80
            radius: 5
            color: openArea.down ? "#E6E6E6" : "white"

            AbstractButton {
                id: openArea
                objectName: "userRowOpen"
                anchors.fill: parent
                focusPolicy: Qt.TabFocus
                background: Item { }
                onClicked: logic.itemClick(row.index)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onDeletePressed: screen.askDelete(row.index)
                Keys.onRightPressed: binButton.forceActiveFocus(Qt.TabFocusReason)
                Keys.onDownPressed: screen.focusRow(row.index + 1)
                Keys.onUpPressed: row.index > 0 ? screen.focusRow(row.index - 1) : addUserButton.forceActiveFocus(Qt.TabFocusReason)
                onActiveFocusChanged: if (activeFocus) list.currentIndex = row.index
            }

            // The account's picture on a black band.
            Rectangle {
                id: band
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 80
                radius: 5
                color: "black"
                Rectangle { anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom; width: 6; color: "black" }
                TintedImage {
                    anchors.centerIn: parent
                    width: 44
                    height: 44
                    source: Globals.image("user.png")
                    tint: "white"
                }
            }
            Text {
                anchors.left: band.right
                anchors.right: checkMark.left
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.userName
                color: "black"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
            }
            LineIcon {
                id: checkMark
                objectName: "loggedInMark"
                kind: "check"
                visible: row.loggedIn
                anchors.right: binButton.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 50
                height: 50
                lineWidth: 5
                color: "#2E9E44"
            }
            AbstractButton {
                id: binButton
                objectName: "deleteUserButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 50
                height: 50
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                background: Rectangle {
                    radius: 25
                    color: binButton.down ? Qt.rgba(1, 0, 0, 0.18) : binButton.hovered ? Qt.rgba(1, 0, 0, 0.08) : "transparent"
                    FocusMark { control: binButton; radius: 28; gap: 1 }
                }
                contentItem: Item {
                    LineIcon { anchors.centerIn: parent; kind: "bin"; width: 34; height: 34; lineWidth: 2.5; color: Theme.red }
                }
                onClicked: screen.askDelete(row.index)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onLeftPressed: openArea.forceActiveFocus(Qt.TabFocusReason)
                Keys.onDownPressed: screen.focusRow(row.index + 1)
                Keys.onUpPressed: row.index > 0 ? screen.focusRow(row.index - 1) : addUserButton.forceActiveFocus(Qt.TabFocusReason)
            }
            FocusMark { control: openArea; radius: 8 }
        }
    }

    AppDialog {
        id: deleteDialog
        objectName: "deleteUserDialog"
        title: "DELETE USER"
        width: screen.width * 0.40
        height: screen.height * (screen.compact ? 0.42 : 0.25)

        Column {
            anchors.centerIn: parent
            spacing: 14
            width: parent.width - 32
            Text {
                width: parent.width
                text: "Are you sure want to delete this user?"
                color: Theme.fontColor
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            AbstractButton {
                id: confirmDelete
                objectName: "confirmDeleteButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 120
                height: 38
                focusPolicy: Qt.TabFocus
                text: "DELETE"
                background: Rectangle {
                    radius: 19
                    color: confirmDelete.down ? Qt.darker(Theme.red, 1.3) : Theme.red
                    FocusMark { control: confirmDelete; radius: 22 }
                }
                contentItem: Text {
                    text: confirmDelete.text
                    color: Theme.fontColor
                    font.pixelSize: 15
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    const row = screen.pendingDeleteRow
                    deleteDialog.close()
                    logic.deleteUser(row)
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
        onClosed: {
            screen.pendingDeleteRow = -1
            if (list.count > 0)
                screen.focusRow(Math.min(list.currentIndex, list.count - 1))
        }
    }

    Connections {
        target: logic
        function onUsersLoaded() {
            if (list.count > 0)
                Qt.callLater(screen.focusRow, 0)
            else if (screen.current)
                addUserButton.forceActiveFocus()
        }
    }

    Component.onCompleted: logic.loadUsers()
}
