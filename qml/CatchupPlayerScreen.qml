import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0
import Zentora.Player 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// The catch-up player: one archived show full screen, from its beginning, with the controls. Keys: Left
// and Right seek, Up and Down play the previous and the next show of the day, Space pauses, Enter shows
// the controls, Escape leaves (back to the day's shows).
ScreenPage {
    id: screen
    objectName: "catchupPlayerScreen"
    initialFocusItem: remote
    property var channel: ({})
    property var dateEntry: ({})
    property var show: ({})
    property int dayIndex: 0
    property int showIndex: 0

    Logic.CatchupPlayerScreen {
        id: logic
        objectName: "catchupPlayerLogic"
        db: Db
        channel: screen.channel
        dateEntry: screen.dateEntry
        show: screen.show
        dayIndex: screen.dayIndex
        showIndex: screen.showIndex
    }
    ScreenPlayer {
        id: player
        kind: PlayerCore.Catchup
        db: Db
        source: logic
        videoView: video
    }
    Connections {
        target: player.core
        function onCloseRequested() { Nav.pop() }
    }

    // Full screen once the page is drawn: the view needs its window.
    Timer {
        id: starter
        interval: 0
        onTriggered: if (player.core) player.core.start(logic.title)
    }
    Component.onCompleted: starter.start()
    function leave() {
        logic.leave()
        player.release()
    }
    StackView.onRemoved: leave()
    Component.onDestruction: leave()

    VideoView {
        id: video
        objectName: "catchupVideo"
        anchors.fill: parent
        onFullScreenChanged: remote.forceActiveFocus()

        PlayerControls {
            id: controls
            videoKeys: remote
            anchors.fill: parent
            core: player.core
            onPreviousClicked: logic.playNextPrevious(false)
            onNextClicked: logic.playNextPrevious(true)
        }
        RemoteKeys {
            id: remote
            objectName: "catchupRemote"
            anchors.fill: parent
            focus: true
            leftKey: () => player.core.rewind()
            rightKey: () => player.core.forward()
            upKey: () => logic.playNextPrevious(false)
            downKey: () => logic.playNextPrevious(true)
            enterKey: () => player.core.showControls()
            tabKey: () => controls.takeKeys(true)
            backtabKey: () => controls.takeKeys(false)
            spaceKey: () => player.core.playOrPause()
            letterKey: (text) => controls.letterKey(text)
            backKey: () => {
                const core = player.core
                if (core.controlsLocked) core.unlockControls(); else core.back()
            }
        }
    }
}
