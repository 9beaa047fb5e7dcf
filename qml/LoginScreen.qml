import QtQuick
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Adds an account: user name, password and server address, then "LOGIN".
ScreenPage {
    id: screen
    objectName: "loginScreen"
    readonly property real formWidth: compact ? 300 : 450

    function login() {
        // A field that fails its check takes the keys, to be put right (its message is on the bar).
        const problem = logic.checkFields(userField.text, passwordField.text, serverField.text)
        if (problem !== "") {
            const field = userField.text.trim() === "" ? userField
                : passwordField.text.trim() === "" ? passwordField : serverField
            field.forceActiveFocus(Qt.TabFocusReason)
        }
        logic.login(userField.text, passwordField.text, serverField.text)
    }

    Logic.LoginScreen { id: logic }

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelLogin"
        rightMargin: 20
        PlayerButton {
            id: userListButton
            objectName: "loginUserListButton"
            visible: logic.hasUsers
            width: 40
            height: 40
            image: Globals.image("userlist.png")
            KeyNavigation.down: userField
            onTap: Nav.push("UserListScreen")
        }
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: panel.bottom
        anchors.bottom: parent.bottom

        Column {
            id: form
            anchors.centerIn: parent
            spacing: 10
            scale: Math.min(1, parent.width / Math.max(1, width), parent.height / Math.max(1, height))

            ReusableTextField {
                id: userField
                objectName: "userNameField"
                focus: true
                width: screen.formWidth
                hint: "Please enter username"
                icon: Globals.image("user.png")
                keyAction: "next"
                KeyNavigation.tab: passwordField
                KeyNavigation.down: passwordField
                KeyNavigation.up: userListButton.visible ? userListButton : null
            }
            ReusableTextField {
                id: passwordField
                objectName: "passwordField"
                width: screen.formWidth
                hint: "Please enter password"
                icon: Globals.image("unlock.png")
                hidden: true
                keyAction: "next"
                KeyNavigation.tab: serverField
                KeyNavigation.backtab: userField
                KeyNavigation.down: serverField
                KeyNavigation.up: userField
            }
            ReusableTextField {
                id: serverField
                objectName: "serverField"
                width: screen.formWidth
                hint: "http://url:port"
                icon: Globals.image("language.png")
                keyAction: "done"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                KeyNavigation.tab: loginButton
                KeyNavigation.backtab: passwordField
                KeyNavigation.down: loginButton
                KeyNavigation.up: passwordField
                onDone: screen.login()
            }
            ReusableButton {
                id: loginButton
                objectName: "loginButton"
                width: screen.formWidth
                height: 50
                label: "LOGIN"
                KeyNavigation.tab: userListButton.visible ? userListButton : userField
                KeyNavigation.backtab: serverField
                KeyNavigation.up: serverField
                onClicked: screen.login()
            }
        }
    }

    Component.onCompleted: logic.loadUsers()
}
