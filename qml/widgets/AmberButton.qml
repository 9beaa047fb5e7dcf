import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The amber "UPDATE NOW" button of the settings dialogs: a refresh mark left of the label, 150 by 45.
AbstractButton {
    id: control
    property string label: "UPDATE NOW"
    readonly property color amber: "#FFC107"
    width: 150
    height: 45
    implicitWidth: width
    implicitHeight: height
    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    background: Rectangle {
        radius: 6
        color: control.down ? Qt.darker(control.amber, 1.3) : control.hovered ? Qt.lighter(control.amber, 1.1) : control.amber
        FocusMark { control: control; radius: 9 }
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 6
            LineIcon { kind: "refresh"; width: 18; height: 18; color: "black"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.label
                color: "black"
                font.pixelSize: 14
                font.bold: true
            }
        }
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
