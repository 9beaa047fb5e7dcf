import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// A section's sort choice: Default, Latest, A to Z, Z to A. A choice applies at once and is remembered
// (the screen's setSortValue); `value` is the choice marked when the dialog opens.
AppDialog {
    id: dialog
    objectName: "sortDialog"
    property var logic: null
    property int value: 0
    property bool compact: false
    property int textSize: compact ? 15 : 20
    readonly property real windowHeight: Window.window ? Window.window.height : 720
    title: "SORT"
    titleIcon: Globals.image("sort.png")
    width: compact ? 260 : 320
    height: Math.max(50 + 4 * (compact ? 36 : 48) + 16, windowHeight * (compact ? 0.63 : 0.35))
    // The marked choice takes the keyboard (the choices exist once the dialog has been made).
    onAboutToShow: initialFocus = choices.itemAt(dialog.value) || choices.itemAt(0)

    Column {
        anchors.fill: parent
        anchors.margins: 8
        Repeater {
            id: choices
            model: ["Default", "Latest", "A to Z", "Z to A"]
            delegate: RadioButton {
                required property string modelData
                required property int index
                objectName: "sortChoice" + index
                width: parent.width
                height: dialog.compact ? 36 : 48
                checked: dialog.value === index
                text: modelData
                contentItem: Text {
                    leftPadding: 36
                    text: parent.text
                    color: Theme.fontColor
                    font.pixelSize: dialog.textSize
                    verticalAlignment: Text.AlignVCenter
                }
                KeyNavigation.down: choices.itemAt(index + 1)
                KeyNavigation.up: choices.itemAt(index - 1)
                onClicked: { dialog.logic.setSortValue(index); dialog.close() }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusMark { radius: 6 }
            }
        }
    }
}
