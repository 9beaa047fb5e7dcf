import QtQuick
import Zentora.Core 1.0
import "widgets"

// Choose how to go on: add an account or pick a stored one.
ScreenPage {
    id: screen
    objectName: "entryScreen"
    readonly property real tileSize: compact ? 125 : 170

    Column {
        anchors.centerIn: parent
        spacing: 25
        scale: Math.min(1, screen.width / Math.max(1, width), screen.height / Math.max(1, height))

        MyLogo { anchors.horizontalCenter: parent.horizontalCenter }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            SettingButtonTextWithImage {
                id: newAccountTile
                objectName: "newAccountTile"
                focus: true
                width: screen.tileSize
                height: screen.tileSize
                compact: screen.compact
                imagePath: Globals.image("xclogin.png")
                label: "LOGIN WITH NEW USER ACCOUNT"
                KeyNavigation.right: userListTile
                onClicked: Nav.push("LoginScreen")
            }
            SettingButtonTextWithImage {
                id: userListTile
                objectName: "userListTile"
                width: screen.tileSize
                height: screen.tileSize
                compact: screen.compact
                imagePath: Globals.image("userlist.png")
                label: "USER LIST"
                KeyNavigation.left: newAccountTile
                onClicked: Nav.push("UserListScreen")
            }
        }
    }
}
