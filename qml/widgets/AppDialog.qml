import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// A modal dialog: dark grey face with rounded corners, a black title bar with an optional icon, the
// title and a close button, and the content below. Escape or a click outside closes it.
Popup {
    id: dialog
    property string title
    property url titleIcon
    default property alias content: body.data
    // Controls shown in the title bar before the title (a search field, say).
    property alias headerContent: headerSlot.data
    // The control that takes the keyboard focus when the dialog opens (the close button otherwise).
    property Item initialFocus: closeButton
    property color faceColor: Theme.dialogFace
    property color titleBarColor: "black"
    // A dialog with its own Cancel button leaves the close button out.
    property bool closeButtonShown: true

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    padding: 0

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    background: Rectangle {
        radius: 10
        color: dialog.faceColor
    }

    contentItem: FocusScope {
        Item {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 50
            // Rounded upper corners only: the lower ones are cut off, so a translucent bar is one even tint.
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + 10
                color: dialog.titleBarColor
                radius: 10
            }
            TintedImage {
                id: titleIconItem
                visible: dialog.titleIcon.toString() !== ""
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? 24 : 0
                height: 24
                source: dialog.titleIcon
                tint: Theme.fontColor
            }
            Row {
                id: headerSlot
                x: titleIconItem.visible ? titleIconItem.x + titleIconItem.width + 10 : 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
            }
            Text {
                anchors.left: headerSlot.right
                anchors.leftMargin: headerSlot.children.length > 0 ? 14 : titleIconItem.visible ? 0 : 4
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                color: Theme.fontColor
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
            }
            AbstractButton {
                id: closeButton
                objectName: "dialogCloseButton"
                visible: dialog.closeButtonShown
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                background: Rectangle {
                    radius: 18
                    color: closeButton.down ? Qt.rgba(1, 1, 1, 0.3) : closeButton.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                    FocusMark { control: closeButton; radius: 21; gap: 1 }
                }
                contentItem: Item {
                    LineIcon { anchors.centerIn: parent; kind: "close"; width: 20; height: 20; color: Theme.fontColor }
                }
                onClicked: dialog.close()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
        Item {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.bottom: parent.bottom
        }
    }

    onOpened: if (initialFocus) initialFocus.forceActiveFocus(Qt.TabFocusReason)
}
