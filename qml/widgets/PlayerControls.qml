import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Player 1.0

// The controls drawn over a player's video, one component for the four players: a tap area, the top bar
// (back, title), the bottom panel (the time row, or the guide block for live TV, and the button row of
// the player's kind), the buffering ring and the lock symbol. Put it inside the player's VideoView so it
// follows the picture into full screen. What it shows comes from the player's own state; what previous,
// next, the list and the guide do belongs to the screen: they are signals here.
//
// The keyboard: the screen's keys on the video (`videoKeys`) hand Tab (or Shift+Tab) to takeKeys(), which
// shows the controls and frames play/pause (or the last control). Tab, Shift+Tab, Left and Right then go
// through the controls (back, then the button row), Enter presses the framed one, and Escape, or Tab past
// the last control, gives the keys back to the video; so do the controls hiding. Every key in them keeps
// the controls shown.
Item {
    id: controls
    property PlayerCore core: null
    readonly property PlayerState playerState: core ? core.state : null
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

    // The controls of the button rows: the picture of an image button (or the drawn control that takes
    // its place: `control`), the action a press runs, the object name and the tooltip.
    readonly property var controlsByName: ({
        mute: { control: "mute", action: "mute", objectName: "button_mute", tooltip: "Sound on or off" },
        volume: { control: "volume", action: "", objectName: "volumeSlider", tooltip: "Volume" },
        tracks: { picture: "settings.png", action: "tracks", objectName: "button_tracks", tooltip: "Audio, subtitles and video" },
        lock: { picture: "unlock.png", action: "lock", objectName: "button_lock", tooltip: "Lock the controls" },
        previous: { picture: "previous.png", action: "previous", objectName: "button_previous", tooltip: "Previous" },
        rewind: { picture: "fastrewind.png", action: "rewind", objectName: "button_rewind", tooltip: "Back 10 seconds" },
        playPause: { control: "playPause", action: "playPause", objectName: "button_playPause", tooltip: "Play or pause" },
        forward: { picture: "fastforward.png", action: "forward", objectName: "button_forward", tooltip: "Ahead 10 seconds" },
        next: { picture: "next.png", action: "next", objectName: "button_next", tooltip: "Next" },
        guide: { picture: "Epg.png", action: "guide", objectName: "button_guide", tooltip: "Programme guide" },
        list: { picture: "List.png", action: "list", objectName: "button_list", tooltip: "List" },
        fit: { picture: "aspect.png", action: "fit", objectName: "button_fit", tooltip: "Picture size" }
    })
    // The row of each player kind, left to right.
    readonly property var rowOfKind: ({
        [PlayerCore.Live]: ["mute", "volume", "tracks", "lock", "previous", "playPause", "next", "guide", "list", "fit"],
        [PlayerCore.Movie]: ["mute", "volume", "tracks", "previous", "rewind", "playPause", "forward", "next", "fit", "list", "lock"],
        [PlayerCore.Series]: ["mute", "volume", "tracks", "previous", "rewind", "playPause", "forward", "next", "fit", "list", "lock"],
        [PlayerCore.Catchup]: ["mute", "volume", "tracks", "previous", "rewind", "playPause", "forward", "next", "fit", "lock"]
    })
    // This player's row.
    readonly property var buttons: (rowOfKind[kind] || []).map(name => controlsByName[name])

    // What every action does, in one place: the player's own steps, or a signal to the screen.
    readonly property var actions: ({
        mute: () => core.toggleMute(),
        tracks: () => { trackSelector.fromKeys = controls.keysInControls; trackSelector.show() },
        lock: () => core.toggleLock(),
        previous: () => controls.previousClicked(),
        rewind: () => core.rewind(),
        playPause: () => core.playOrPause(),
        forward: () => core.forward(),
        next: () => controls.nextClicked(),
        guide: () => controls.guideClicked(),
        list: () => controls.listClicked(),
        fit: () => core.cycleFit()
    })
    function trigger(action) {
        const run = actions[action]
        if (core && run) run()
    }

    function openTrackSelector() { trackSelector.show() }

    // The screen's item that takes the keys on the video, and whether it does now (the live preview's
    // only in full screen).
    property Item videoKeys: null
    property bool videoKeysActive: true
    // Whether the keyboard works in the controls (set by takeKeys, cleared when it goes back).
    property bool keysInControls: false
    // The controls that take the keys, in their order on screen.
    function keyItems() {
        const out = [backButton]
        for (let i = 0; i < buttonRepeater.count; ++i) {
            const loader = buttonRepeater.itemAt(i)
            if (loader && loader.item && loader.item.keyItem)
                out.push(loader.item.keyItem)
        }
        return out
    }
    function focusControl(item) {
        keysInControls = true
        item.forceActiveFocus(Qt.TabFocusReason)
    }
    function takeKeys(forward) {
        if (!core || core.controlsLocked)
            return false
        core.keepControlsShown()
        const items = keyItems()
        const play = items.findIndex(i => i.objectName === "button_playPause")
        focusControl(items[forward ? Math.max(0, play) : items.length - 1])
        return true
    }
    // The players' own letters, for a screen's keys on the video to fall back on: M mutes or unmutes,
    // + and - change the volume by a tenth. False for any other letter.
    function letterKey(text) {
        if (!core)
            return false
        if (text.toLowerCase() === "m") {
            core.toggleMute()
        } else if (text === "+" || text === "=" || text === "-") {
            const tenths = Math.round((playerState ? playerState.volume : 0) * 10) + (text === "-" ? -1 : 1)
            core.changeVolume(Math.max(0, Math.min(10, tenths)) / 10)
        } else {
            return false
        }
        core.keepControlsShown()
        return true
    }
    function giveKeysBack() {
        keysInControls = false
        if (videoKeys && videoKeysActive)
            videoKeys.forceActiveFocus()
    }

    // Previous and next asked of the player itself (the desktop's media keys) are the screen's too.
    Connections {
        target: controls.core
        function onPreviousRequested() { controls.previousClicked() }
        function onNextRequested() { controls.nextClicked() }
    }

    // 1. Taps on the video.
    MouseArea {
        objectName: "videoTapArea"
        anchors.fill: parent
        // A double click toggles full screen, as in desktop players. Its first click has already been a
        // tap (which may itself have entered full screen): the double click sets the opposite of what
        // the video was before that tap.
        property bool fullScreenBeforeTap: false
        onClicked: {
            fullScreenBeforeTap = controls.core.videoView ? controls.core.videoView.fullScreen : false
            controls.core.tapVideo()
        }
        onDoubleClicked: controls.core.setFullScreen(!fullScreenBeforeTap)
    }

    // 2. The controls.
    FocusScope {
        id: panel
        objectName: "controlsPanel"
        anchors.fill: parent
        visible: controls.playerState !== null && controls.playerState.controlsShown && !controls.core.controlsLocked
        // Hidden (by the timer, the lock) with the keys in it: they go back to the video rather than to
        // nothing.
        onVisibleChanged: if (!visible && controls.keysInControls) controls.giveKeysBack()
        // The keys taken elsewhere while the controls show (out of full screen, a dialog): not theirs now.
        onActiveFocusChanged: if (!activeFocus && visible) controls.keysInControls = false

        Keys.onPressed: (event) => {
            const items = controls.keyItems()
            const at = items.findIndex(i => i.activeFocus)
            if (at < 0 || !controls.core) {
                event.accepted = false
                return
            }
            controls.core.keepControlsShown()
            switch (event.key) {
            case Qt.Key_Tab:
                if (at + 1 < items.length) controls.focusControl(items[at + 1]); else controls.giveKeysBack()
                break
            case Qt.Key_Right:
                controls.focusControl(items[Math.min(items.length - 1, at + 1)])
                break
            case Qt.Key_Backtab:
                if (at > 0) controls.focusControl(items[at - 1]); else controls.giveKeysBack()
                break
            case Qt.Key_Left:
                controls.focusControl(items[Math.max(0, at - 1)])
                break
            case Qt.Key_Escape:
            case Qt.Key_Back:
            case Qt.Key_Backspace:
                controls.giveKeysBack()
                break
            default:
                // The players' letters work here too (M, + and -).
                event.accepted = event.text.length === 1 && controls.letterKey(event.text)
            }
        }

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
                    id: backButton
                    objectName: "button_back"
                    // Tab is the controls' own (see Keys above), not the window's way through every item.
                    focusPolicy: Qt.NoFocus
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
                    text: controls.playerState ? controls.playerState.title : ""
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
                            id: buttonRepeater
                            model: controls.buttons
                            delegate: Loader {
                                required property var modelData
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                sourceComponent: ({ mute: muteButton, volume: volumeSlider, playPause: playPauseButton })[modelData.control] || imageButton
                                onLoaded: item.entry = modelData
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
        visible: controls.playerState !== null && controls.playerState.buffering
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
        // The keys go back where they were: the tracks button, or the video.
        onClosed: {
            const tracks = controls.keyItems().find(i => i.objectName === "button_tracks")
            if (fromKeys && tracks && panel.visible)
                controls.focusControl(tracks)
            else
                controls.giveKeysBack()
        }
    }

    Component {
        id: timeRow
        RowLayout {
            spacing: 10
            Text {
                objectName: "positionLabel"
                text: controls.playerState ? controls.playerState.positionText : ""
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: controls.compact ? 13 : 15
            }
            Item {
                id: bar
                objectName: "progressBar"
                Layout.fillWidth: true
                height: 24
                readonly property real maximum: controls.playerState ? controls.playerState.duration : 0
                readonly property real value: controls.playerState ? controls.core.barValue(controls.playerState.position, maximum) : 0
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
            property var entry: ({})
            readonly property Item keyItem: button
            objectName: entry.objectName || ""
            width: button.width + 2 * controls.buttonMargin
            height: button.height
            PlayerButton {
                id: button
                objectName: parent.entry.objectName || ""
                focusPolicy: Qt.NoFocus
                anchors.centerIn: parent
                width: controls.buttonSize
                height: controls.buttonSize
                image: parent.entry.picture ? Globals.image(parent.entry.picture) : ""
                ToolTip.text: parent.entry.tooltip || ""
                ToolTip.visible: hovered && ToolTip.text !== ""
                ToolTip.delay: 800
                onTap: controls.trigger(parent.entry.action)
            }
        }
    }

    Component {
        id: playPauseButton
        Item {
            property var entry: ({})
            readonly property Item keyItem: button
            objectName: entry.objectName || ""
            width: button.width + 2 * controls.buttonMargin
            height: button.height
            PlayerButton {
                id: button
                objectName: parent.entry.objectName || ""
                focusPolicy: Qt.NoFocus
                anchors.centerIn: parent
                width: controls.playSize
                height: controls.playSize
                image: Globals.image(controls.playerState && controls.playerState.playing ? "pause.png" : "play.png")
                ToolTip.text: parent.entry.tooltip || ""
                ToolTip.visible: hovered && ToolTip.text !== ""
                ToolTip.delay: 800
                onTap: controls.trigger(parent.entry.action)
            }
        }
    }

    Component {
        id: muteButton
        AbstractButton {
            id: mute
            property var entry: ({})
            readonly property Item keyItem: mute
            objectName: entry.objectName || ""
            width: controls.muteSize
            height: controls.muteSize
            // A click leaves the keys where they were; Tab is the controls' own.
            focusPolicy: Qt.NoFocus
            background: Rectangle {
                radius: width / 2
                color: parent.down ? Qt.rgba(1, 1, 1, 0.3) : "transparent"
                FocusMark { control: mute; radius: parent.radius + 3; gap: 1 }
            }
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            contentItem: Item {
                PlayerSymbol {
                    objectName: "muteSymbol"
                    anchors.fill: parent
                    anchors.margins: 6
                    kind: controls.playerState && controls.playerState.mute ? "muted" : "volume"
                }
            }
            hoverEnabled: true
            ToolTip.text: entry.tooltip || ""
            ToolTip.visible: hovered && ToolTip.text !== ""
            ToolTip.delay: 800
            onClicked: controls.trigger(entry.action)
        }
    }

    Component {
        id: volumeSlider
        Slider {
            property var entry: ({})
            readonly property Item keyItem: slider
            id: slider
            objectName: entry.objectName || ""
            // Dragging leaves the keys where they were; framed, Left and Right change the volume.
            focusPolicy: Qt.NoFocus
            FocusMark { control: slider; gap: 2 }
            width: 150
            height: 30
            from: 0
            to: 1
            value: controls.playerState ? controls.playerState.volume : 0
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
