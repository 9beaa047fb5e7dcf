import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic

// The PIN dialog of the parental control. Its mode follows the present state when it opens: create (no
// PIN yet: the PIN twice), unlock (the PIN once) or change (opened on the parental-control screen: the
// old PIN, then the new one twice). Tab moves through the fields and the buttons, Enter in a field saves,
// Escape cancels. The fields are emptied whenever the dialog closes.
AppDialog {
    id: dialog
    objectName: "parentalControlDialog"
    property bool compact: false
    readonly property int mode: logic.mode
    readonly property real windowWidth: Overlay.overlay ? Overlay.overlay.width : 800
    readonly property real windowHeight: Overlay.overlay ? Overlay.overlay.height : 600

    title: "PARENTAL CONTROL"
    titleIcon: Globals.image("parental_controls.png")
    faceColor: Qt.rgba(0.13, 0.13, 0.13, 0.8)
    titleBarColor: Qt.rgba(0, 0, 0, 0.54)
    closeButtonShown: false
    width: windowWidth * (compact ? 0.4 : 0.3)
    height: windowHeight * logic.heightFraction(logic.mode, compact)
    initialFocus: logic.mode === Logic.ParentalControlDialog.Change ? oldField : pinField

    Logic.ParentalControlDialog {
        id: logic
        onMessage: (text) => Globals.showSnackBar(text)
        onAccepted: (openScreen) => {
            dialog.close()
            if (openScreen)
                Nav.push("ParentalControlScreen")
        }
    }

    onAboutToShow: logic.prepare()
    onClosed: { oldField.text = ""; pinField.text = ""; confirmField.text = "" }

    function save() { logic.save(oldField.text, pinField.text, confirmField.text) }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        ReusableTextField {
            id: oldField
            objectName: "parentalOldPin"
            visible: logic.mode === Logic.ParentalControlDialog.Change
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            hint: "Enter Old password"
            icon: Globals.image("unlock.png")
            hidden: true
            keyAction: "done"
            onDone: dialog.save()
        }
        ReusableTextField {
            id: pinField
            objectName: "parentalPin"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            hint: "Enter password"
            icon: Globals.image("unlock.png")
            hidden: true
            keyAction: "done"
            onDone: dialog.save()
        }
        ReusableTextField {
            id: confirmField
            objectName: "parentalConfirmPin"
            visible: logic.mode !== Logic.ParentalControlDialog.Unlock
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            hint: "Enter confirm password"
            icon: Globals.image("unlock.png")
            hidden: true
            keyAction: "done"
            onDone: dialog.save()
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ReusableButton {
                id: saveButton
                objectName: "parentalSave"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 50
                label: "Save"
                enabled: !logic.busy
                onClicked: dialog.save()
                KeyNavigation.right: cancelButton
            }
            ReusableButton {
                id: cancelButton
                objectName: "parentalCancel"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 50
                label: "Cancel"
                onClicked: dialog.close()
                KeyNavigation.left: saveButton
            }
        }
    }
}
