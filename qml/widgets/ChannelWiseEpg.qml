import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0

// The coming programmes of the playing channel, opened from the player's guide button.
AppDialog {
    id: dialog
    objectName: "channelWiseEpg"
    property var logic: null
    property bool compact: false
    title: Db.channelName
    titleIcon: Globals.image("List.png")
    width: (Overlay.overlay ? Overlay.overlay.width : 800) * 0.6
    height: (Overlay.overlay ? Overlay.overlay.height : 600) * 0.8

    initialFocus: programmes
    ListBlock {
        id: programmes
        name: "channelWiseEpgList"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0
        model: dialog.logic ? dialog.logic.epgList : null
        delegate: EpgProgrammeRow {
            width: ListView.view.width
            compact: dialog.compact
            descColor: "#757575"
        }
    }
}
