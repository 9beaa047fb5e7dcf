import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The live sort choice: Default, Latest, A to Z, Z to A. A choice applies at once and is remembered.
AppDialog {
    id: dialog
    objectName: "sortLiveDialog"
    property var logic: null
    title: "SORT"
    titleIcon: Globals.image("sort.png")
    width: 300
    height: 50 + 4 * 48 + 16
    // The marked choice takes the keyboard (the choices exist once the dialog has been made).
    onAboutToShow: initialFocus = choices.itemAt(Globals.liveSortValue) || choices.itemAt(0)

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
                height: 48
                checked: Globals.liveSortValue === index
                text: modelData
                contentItem: Text {
                    leftPadding: 36
                    text: parent.text
                    color: Theme.fontColor
                    font.pixelSize: 16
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
