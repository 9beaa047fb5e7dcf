import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Player 1.0

// The controls drawn over a player's video, one component for the four players: a tap area, the top bar
// (back, title), the bottom panel (the time row, or the guide block for live TV, and the button row of
// the player's kind), the buffering ring and the lock symbol. Put it inside the player's VideoView so it
// follows the picture into full screen. What previous, next, the list and the guide do belongs to the
// screen: they are signals here.
Item {
    id: controls
    property var core: null
    readonly property int kind: core ? core.kind : PlayerCore.Movie
    readonly property bool live: kind === PlayerCore.Live

    signal previousClicked()
    signal nextClicked()
    signal listClicked()
    signal guideClicked()

    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool compact: Theme.isCompact(windowWidth, windowHeight)
    readonly property real buttonSize: compact ? 37 : 45
    readonly property real buttonMargin: compact ? 2 : 10
    readonly property real playSize: compact ? 55 : 60
    readonly property real muteSize: compact ? 37 : 40
    readonly property real titleSize: compact ? 17 : 20

    // Left to right, per player kind.
    readonly property var buttons: {
        switch (kind) {
        case PlayerCore.Live:
            return ["mute", "volume", "tracks", "lock", "previous", "playPause", "next", "guide", "list", "fit"]
        case PlayerCore.Catchup:
            return ["mute", "volume", "tracks", "previous", "rewind", "playPause", "forward", "next", "fit", "lock"]
        default:
            return ["mute", "volume", "tracks", "previous", "rewind", "playPause", "forward", "next", "fit", "list", "lock"]
        }
    }

    function openTrackSelector() { trackSelector.show() }

    // 1. Taps on the video.
    MouseArea {
        objectName: "videoTapArea"
        anchors.fill: parent
        onClicked: controls.core.tapVideo()
    }

    // 2. The controls.
    Item {
        id: panel
        objectName: "controlsPanel"
        anchors.fill: parent
        visible: Db.showPlayerControl && controls.core && !controls.core.controlsLocked

        Rectangle {
            id: topBar
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 70
            gradient: Gradient {
                GradientStop { position: 0.0; color: "black" }
                GradientStop { position: 1.0; color: "transparent" }
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 0
                PlayerButton {
                    objectName: "button_back"
                    image: Globals.image("backarrow.png")
                    width: 40
                    height: 40
                    margin: 2
                    onTap: controls.core.back()
                }
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    text: Db.channelName
                    color: "white"
                    font.weight: Font.Medium
                    font.pixelSize: controls.titleSize
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Rectangle {
            id: bottomPanel
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 150
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: "black" }
            }
            Column {
                id: rows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 25
                anchors.rightMargin: 25
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Loader {
                    id: infoRow
                    width: parent.width
                    sourceComponent: controls.live ? guideBlock : timeRow
                }

                Item {
                    id: buttonArea
                    width: parent.width
                    height: buttonRow.height * buttonRow.scale
                    Row {
                        id: buttonRow
                        objectName: "buttonRow"
                        anchors.centerIn: parent
                        // The whole row shrinks when it does not fit the width.
                        scale: Math.min(1, buttonArea.width / Math.max(1, implicitWidth))
                        Repeater {
                            model: controls.buttons
                            delegate: Loader {
                                required property string modelData
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                sourceComponent: {
                                    switch (modelData) {
                                    case "mute": return muteButton
                                    case "volume": return volumeSlider
                                    case "playPause": return playPauseButton
                                    default: return imageButton
                                    }
                                }
                                onLoaded: item.name = modelData
                            }
                        }
                    }
                }
            }
        }
    }

    // 3. The buffering ring.
    SpinnerRing {
        objectName: "bufferingRing"
        anchors.centerIn: parent
        width: 50
        height: 50
        color: "red"
        lineWidth: 3
        visible: Db.buffering
    }

    // 4. The lock symbol: the only control that answers while locked.
    AbstractButton {
        objectName: "lockSymbol"
        visible: controls.core ? controls.core.controlsLocked : false
        x: 16
        y: 16
        width: 45
        height: 45
        background: Rectangle {
            radius: width / 2
            color: parent.down ? Qt.rgba(1, 1, 1, 0.3) : "transparent"
        }
        contentItem: Item {
            PlayerSymbol {
                anchors.fill: parent
                anchors.margins: 8
                kind: "lock"
            }
        }
        onClicked: controls.core.unlockControls()
    }

    TrackSelector {
        id: trackSelector
        core: controls.core
    }

    Component {
        id: timeRow
        RowLayout {
            spacing: 10
            Text {
                objectName: "positionLabel"
                text: Db.position
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: controls.compact ? 13 : 15
            }
            Item {
                id: bar
                objectName: "progressBar"
                Layout.fillWidth: true
                height: 24
                readonly property real maximum: Db.duration
                readonly property real value: controls.core ? controls.core.barValue(Db.positionSlider, Db.duration) : 0
                readonly property real fraction: maximum > 0 ? value / maximum : 0
                Rectangle {
                    id: track
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 4
                    radius: 2
                    color: "#9E9E9E"
                    Rectangle {
                        width: parent.width * bar.fraction
                        height: parent.height
                        radius: 2
                        color: "#FF0000"
                    }
                }
                Rectangle {
                    objectName: "progressThumb"
                    width: 14
                    height: 14
                    radius: 7
                    color: "#FF0000"
                    anchors.verticalCenter: parent.verticalCenter
                    x: bar.fraction * (bar.width - width)
                }
                // Moving the thumb changes nothing shown; the seek happens where the drag ends.
                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    onReleased: mouse => {
                        if (bar.maximum > 0) {
                            const f = Math.max(0, Math.min(1, mouse.x / bar.width))
                            controls.core.seekFromBar(f * bar.maximum)
                        }
                    }
                }
            }
            Text {
                objectName: "durationLabel"
                text: controls.core ? controls.core.durationText : ""
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: controls.compact ? 13 : 15
            }
        }
    }

    Component {
        id: guideBlock
        Column {
            spacing: 4
            readonly property int size: controls.compact ? 14 : 16
            Text {
                objectName: "epgTitle1"
                width: parent.width
                text: Db.epgTitle1
                color: "white"
                font.pixelSize: parent.size
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                width: parent.width
                height: 3
                color: Qt.rgba(0.62, 0.62, 0.62, 0.7)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, Db.epgProgress))
                    height: parent.height
                    color: "#FF0000"
                }
            }
            Text {
                objectName: "epgTitle2"
                width: parent.width
                text: Db.epgTitle2
                color: "white"
                font.pixelSize: parent.size
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Component {
        id: imageButton
        Item {
            property string name
            objectName: "button_" + name
            width: button.width + 2 * controls.buttonMargin
            height: button.height
            PlayerButton {
                id: button
                anchors.centerIn: parent
                width: controls.buttonSize
                height: controls.buttonSize
                image: {
                    switch (parent.name) {
                    case "tracks": return Globals.image("settings.png")
                    case "lock": return Globals.image("unlock.png")
                    case "previous": return Globals.image("previous.png")
                    case "next": return Globals.image("next.png")
                    case "rewind": return Globals.image("fastrewind.png")
                    case "forward": return Globals.image("fastforward.png")
                    case "guide": return Globals.image("Epg.png")
                    case "list": return Globals.image("List.png")
                    case "fit": return Globals.image("aspect.png")
                    }
                    return ""
                }
                onTap: {
                    switch (parent.name) {
                    case "tracks": controls.openTrackSelector(); break
                    case "lock": controls.core.toggleLock(); break
                    case "previous": controls.previousClicked(); break
                    case "next": controls.nextClicked(); break
                    case "rewind": controls.core.rewind(); break
                    case "forward": controls.core.forward(); break
                    case "guide": controls.guideClicked(); break
                    case "list": controls.listClicked(); break
                    case "fit": controls.core.cycleFit(); break
                    }
                }
            }
        }
    }

    Component {
        id: playPauseButton
        Item {
            property string name
            objectName: "button_playPause"
            width: button.width + 2 * controls.buttonMargin
            height: button.height
            PlayerButton {
                id: button
                anchors.centerIn: parent
                width: controls.playSize
                height: controls.playSize
                image: Globals.image(Db.playing ? "pause.png" : "play.png")
                onTap: controls.core.playOrPause()
            }
        }
    }

    Component {
        id: muteButton
        AbstractButton {
            property string name
            objectName: "button_mute"
            width: controls.muteSize
            height: controls.muteSize
            background: Rectangle {
                radius: width / 2
                color: parent.down ? Qt.rgba(1, 1, 1, 0.3) : "transparent"
            }
            contentItem: Item {
                PlayerSymbol {
                    objectName: "muteSymbol"
                    anchors.fill: parent
                    anchors.margins: 6
                    kind: Db.mute ? "muted" : "volume"
                }
            }
            onClicked: controls.core.toggleMute()
        }
    }

    Component {
        id: volumeSlider
        Slider {
            property string name
            id: slider
            objectName: "volumeSlider"
            width: 150
            height: 30
            from: 0
            to: 1
            value: Db.volume
            onMoved: controls.core.changeVolume(value)
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.35)
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 1.5
                    color: "white"
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 14
                height: 14
                radius: 7
                color: "white"
            }
        }
    }
}
