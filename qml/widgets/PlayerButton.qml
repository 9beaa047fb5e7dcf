import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0

// An image button: a round tap area of the given width and height with a tap highlight, the picture
// centred 7 inside it. `margin` is empty space left and right of the tap area: a RowLayout honours it
// through the Layout margins; a Row should use a spacing of twice the margin.
AbstractButton {
    id: control
    property url image
    property real margin: 0
    property color tint: Theme.fontColor
    signal tap()

    width: 45
    height: 45
    implicitWidth: width
    implicitHeight: height
    Layout.preferredWidth: width
    Layout.preferredHeight: height
    Layout.leftMargin: margin
    Layout.rightMargin: margin
    Layout.alignment: Qt.AlignVCenter
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    padding: 0

    background: Rectangle {
        radius: Math.min(50, width / 2)
        color: control.down ? Qt.rgba(1, 1, 1, 0.30) : control.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
        Behavior on color { ColorAnimation { duration: 120 } }
        FocusMark { control: control; radius: parent.radius + 3; gap: 1 }
    }
    contentItem: Item {
        TintedImage {
            anchors.fill: parent
            anchors.margins: 7
            source: control.image
            tint: control.tint
        }
    }

    onClicked: tap()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
