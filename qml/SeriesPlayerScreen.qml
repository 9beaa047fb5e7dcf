import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0
import Zentora.Player 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// One episode of a series, full screen, resumed where it was left, with the controls and the seasons and
// episodes over the video. Keyboard: Left/Right seek 10 s, Space pauses, Up/PageUp the previous and
// Down/PageDown the next episode, Enter shows the controls, L opens the list, Escape leaves (the position
// is kept).
ScreenPage {
    id: screen
    objectName: "seriesPlayerScreen"
    initialFocusItem: remote
    // What the information screen hands over: the series row's key and the positions of the season and
    // the episode.
    property string seriesCategoryId
    property real seriesId: 0
    property int seasonPosition: 0
    property int episodePosition: 0

    Logic.SeriesPlayer {
        id: logic
        objectName: "seriesPlayerLogic"
        db: Db
        seriesCategoryId: screen.seriesCategoryId
        seriesId: screen.seriesId
        seasonPosition: screen.seasonPosition
        episodePosition: screen.episodePosition
        onListDone: listPanel.close()
    }
    ScreenPlayer {
        id: player
        kind: PlayerCore.Series
        db: Db
        source: logic
        videoView: video
    }
    Connections {
        target: player.core
        function onCloseRequested() { screen.leave() }
    }

    // Started once the page is in the window (full screen needs it).
    Timer {
        interval: 0
        running: true
        onTriggered: {
            logic.begin()
            player.core.start(logic.title)
            remote.forceActiveFocus()
        }
    }
    property bool leaving: false
    function leave() {
        if (leaving)
            return
        leaving = true
        logic.closing()
        Nav.pop()
    }
    // The system back (or any removal) closes the same way; the engine goes with the page.
    StackView.onRemoved: { logic.closing(); player.release() }

    VideoView {
        id: video
        objectName: "seriesVideo"
        anchors.fill: parent
        // The keys stay with the player when it leaves full screen (a double click, F11).
        onFullScreenChanged: remote.forceActiveFocus()

        PlayerControls {
            id: controls
            videoKeys: remote
            anchors.fill: parent
            core: player.core
            onPreviousClicked: logic.playNextPrevious(false)
            onNextClicked: logic.playNextPrevious(true)
            onListClicked: screen.openList()
        }
        RemoteKeys {
            id: remote
            objectName: "seriesRemote"
            anchors.fill: parent
            focus: true
            leftKey: () => player.core.rewind()
            rightKey: () => player.core.forward()
            upKey: () => logic.playNextPrevious(false)
            downKey: () => logic.playNextPrevious(true)
            pageUpKey: () => logic.playNextPrevious(false)
            pageDownKey: () => logic.playNextPrevious(true)
            tabKey: () => controls.takeKeys(true)
            backtabKey: () => controls.takeKeys(false)
            spaceKey: () => player.core.playOrPause()
            enterKey: () => player.core.showControls()
            backKey: () => {
                const core = player.core
                if (core.controlsLocked) core.unlockControls(); else core.back()
            }
            letterKey: (text) => { if (text.toLowerCase() === "l") screen.openList(); else return controls.letterKey(text) }
        }
    }

    function openList() {
        logic.openList()
        listPanel.open()
    }
    PlayerListPanel {
        id: listPanel
        objectName: "seriesListOnPlayer"
        categories: logic.seasonsOnPlayer
        items: logic.episodesOnPlayer
        selectedCategory: logic.seasonIndex
        compact: screen.compact
        panelHeight: screen.compact ? 180 : 220
        tileWidth: screen.compact ? 190 : 220
        tileBottomMargin: screen.compact ? 4 : 15
        currentTile: logic.currentIndex
        onCategoryChosen: (row) => logic.chooseSeasonOnPlayer(row)
        onItemChosen: (row) => logic.chooseEpisodeOnPlayer(row)
        onClosed: remote.forceActiveFocus()
        tile: EpisodeTile {
            title: model.name
            image: model.image
            progress: model.progress
            compact: screen.compact
            onChosen: logic.chooseEpisodeOnPlayer(index)
        }
    }
}
