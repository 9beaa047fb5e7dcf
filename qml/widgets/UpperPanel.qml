import QtQuick
import QtQuick.Layouts
import Zentora.Core 1.0

// The band at the top of a screen: the logo at the left, an optional title in the middle, the screen's
// buttons at the right, and a white divider line below.
Item {
    id: panel
    property string title
    property real rightMargin: 20
    default property alias actions: actionRow.data

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.top: parent.top
    height: Math.max(logo.implicitHeight, actionRow.implicitHeight) + 1

    LogoForScreen {
        id: logo
        anchors.left: parent.left
        anchors.verticalCenter: content.verticalCenter
    }
    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: divider.top
    }
    Text {
        visible: panel.title !== ""
        anchors.centerIn: content
        text: panel.title
        color: Theme.fontColor
        font.pixelSize: 25
        font.bold: true
    }
    RowLayout {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: panel.rightMargin
        anchors.verticalCenter: content.verticalCenter
        spacing: 0
    }
    Rectangle {
        id: divider
        objectName: "panelDivider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "white"
    }
}
