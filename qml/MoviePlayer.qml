import QtQuick
import QtQuick.Controls
import Zentora.Core 1.0
import Zentora.Player 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// One movie, full screen, resumed where it was left, with the movie controls and the movie list over the
// video. Keyboard: Left/Right seek 10 s, Space pauses, Up/PageUp the previous and Down/PageDown the next
// movie, Enter shows the controls, Tab goes into them, L opens the list, Escape leaves (the position is
// kept).
ScreenPage {
    id: screen
    objectName: "moviePlayerScreen"
    initialFocusItem: remote
    property string movieCategoryId
    property real streamId: 0
    property string categoryId
    property int moviePosition: 0
    property int categoryPosition: 0

    Logic.MoviePlayer {
        id: logic
        objectName: "moviePlayerLogic"
        db: Db
        movieCategoryId: screen.movieCategoryId
        streamId: screen.streamId
        categoryId: screen.categoryId
        moviePosition: screen.moviePosition
        categoryPosition: screen.categoryPosition
        onListDone: listPanel.close()
    }
    ScreenPlayer {
        id: player
        kind: PlayerCore.Movie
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
        objectName: "movieVideo"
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
            objectName: "movieRemote"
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
        objectName: "movieListOnPlayer"
        categories: logic.categoriesOnPlayer
        items: logic.moviesOnPlayer
        selectedCategory: Db.selectedCatIndexOnMoviePlayer
        compact: screen.compact
        onCategoryChosen: (row) => logic.chooseCategoryOnPlayer(row)
        onItemChosen: (row) => logic.chooseMovieOnPlayer(row)
        onClosed: remote.forceActiveFocus()
        tile: PosterTile {
            name: model.name
            icon: model.icon
            rating: model.rating
            fav: model.fav
            recent: model.recent
            progress: model.progress
            compact: screen.compact
            onChosen: logic.chooseMovieOnPlayer(index)
        }
    }
}
