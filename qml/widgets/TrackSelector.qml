import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0
import Zentora.Player 1.0

// The track selector of a player: three columns (audio, subtitles, video) listing what the engine
// offered when the dialog was opened, the track in use marked. A tap on a row switches to that track and
// closes the dialog. From the keyboard: it opens on the audio column's track in use, Up and Down move in a
// column, Left and Right go to the next column, Enter switches to the framed track, Escape closes.
Popup {
    id: selector
    property PlayerCore core: null

    // What the engine offered when the dialog opened; the lists do not change while it is open.
    property var columns: []
    // Opened from the keyboard on the controls: the keys go back to them when it closes.
    property bool fromKeys: false

    function show() {
        columns = [
            { key: "audio", header: "AUDIO TRACKS", noLabel: "Disable Audio", tracks: core.audios, inUse: core.audioTrackId },
            { key: "sub", header: "SUBTITLE TRACKS", noLabel: "Disable Subtitle", tracks: core.subtitles, inUse: core.subtitleTrackId },
            { key: "video", header: "VIDEO TRACKS", noLabel: "Disable Video", tracks: core.videos, inUse: core.videoTrackId }
        ]
        open()
    }
    function focusColumn(at) {
        const column = columnRepeater.itemAt(Math.max(0, Math.min(columnRepeater.count - 1, at)))
        if (column)
            column.list.forceActiveFocus()
    }
    function choose(key, id) {
        core.selectTrack(key, id)
        close()
    }
    onOpened: focusColumn(0)

    readonly property color band: "#212121"

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: parent ? parent.width * 0.7 : 0
    height: parent ? parent.height * 0.6 : 0
    padding: 0

    background: Rectangle {
        radius: 10
        // grey 800 at 80 %
        color: Qt.rgba(0x42 / 255, 0x42 / 255, 0x42 / 255, 0.8)
    }

    contentItem: Row {
        id: row
        spacing: 1
        Repeater {
            id: columnRepeater
            model: selector.columns
            delegate: Item {
                id: column
                required property var modelData
                required property int index
                readonly property alias list: list
                width: (row.width - 2 * row.spacing) / 3
                height: row.height

                Rectangle {
                    id: header
                    objectName: "header_" + column.modelData.key
                    width: parent.width
                    height: 50
                    color: selector.band
                    // Only the dialog's outer top corners are round.
                    radius: column.index === 1 ? 0 : 10
                    Rectangle {
                        visible: column.index !== 1
                        color: selector.band
                        width: parent.width - 10
                        height: parent.height
                        x: column.index === 0 ? 10 : 0
                    }
                    Rectangle {
                        visible: column.index !== 1
                        color: selector.band
                        width: parent.width
                        height: parent.height - 10
                        y: 10
                    }
                    Text {
                        anchors.centerIn: parent
                        text: column.modelData.header
                        color: "white"
                        font.bold: true
                        font.pixelSize: 15
                    }
                }

                ListView {
                    id: list
                    objectName: "list_" + column.modelData.key
                    highlightResizeDuration: 0
                    anchors.top: header.bottom
                    anchors.topMargin: 1
                    anchors.bottom: parent.bottom
                    width: parent.width
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: column.modelData.tracks
                    keyNavigationEnabled: true
                    currentIndex: {
                        const tracks = column.modelData.tracks
                        for (let i = 0; i < tracks.length; ++i) {
                            if (tracks[i].id === column.modelData.inUse)
                                return i
                        }
                        return 0
                    }
                    highlightMoveDuration: 0
                    highlight: Rectangle {
                        z: 2
                        color: "transparent"
                        radius: 4
                        border.width: 3
                        border.color: Theme.focusMark
                        visible: list.activeFocus
                    }
                    Keys.onLeftPressed: selector.focusColumn(column.index - 1)
                    Keys.onRightPressed: selector.focusColumn(column.index + 1)
                    Keys.onReturnPressed: if (currentItem) selector.choose(column.modelData.key, currentItem.modelData.id)
                    Keys.onEnterPressed: if (currentItem) selector.choose(column.modelData.key, currentItem.modelData.id)
                    delegate: Rectangle {
                        id: trackRow
                        required property var modelData
                        required property int index
                        readonly property bool inUse: modelData.id === column.modelData.inUse
                        objectName: "track_" + column.modelData.key + "_" + modelData.id
                        property string label: selector.core ? selector.core.trackLabel(modelData, column.modelData.noLabel) : ""
                        width: list.width
                        height: 45
                        color: selector.band

                        LineIcon {
                            id: mark
                            kind: "check"
                            color: "white"
                            width: 20
                            height: 20
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            // Keeps its place when invisible, so the labels line up.
                            opacity: trackRow.inUse ? 1 : 0
                        }
                        Text {
                            anchors.left: mark.right
                            anchors.leftMargin: 10
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: trackRow.label
                            color: "white"
                            font.pixelSize: 15
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: "#616161"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: selector.choose(column.modelData.key, trackRow.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
