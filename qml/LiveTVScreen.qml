import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Player 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Live TV: categories, their channels and the preview player over the playing channel's guide. The
// preview goes full screen at the first tap; the keyboard works like a TV remote: the channel list has
// it on arrival; arrows and Tab move between the searches, the lists, the preview and the buttons; a
// letter typed on a list searches it; digits + Enter on the channel list or in full screen jump to a
// channel number; in full screen Up/Down zap, Space pauses, Escape returns.
ScreenPage {
    id: screen
    objectName: "liveTVScreen"
    initialFocusItem: channelList
    property int startIndex: 0
    property int startMode: 0
    readonly property real iconSize: compact ? 35 : 45
    readonly property real listShare: compact ? 5 / 6 : 10 / 11
    readonly property bool fullScreen: preview.fullScreen

    Logic.LiveTVScreen {
        id: logic
        objectName: "liveLogic"
        db: Db
        startIndex: screen.startIndex
        startMode: screen.startMode
        onChannelsToTop: scrollTop.restart()
        onScrollChannelsTo: (row) => { channelList.currentIndex = row; channelList.positionViewAtIndex(row, ListView.Contain) }
        onScrollCategoriesTo: (row) => { categoryList.currentIndex = row; categoryList.positionViewAtIndex(row, ListView.Contain) }
        onChannelGuideRequested: channelGuide.open()
        // The keys start from the highlighted rows: the lists' current rows follow the selection.
        onSelectionChanged: {
            if (selectedChannelIndex < channelList.count) channelList.currentIndex = selectedChannelIndex
            if (selectedCatIndex < categoryList.count) categoryList.currentIndex = selectedCatIndex
        }
    }
    ScreenPlayer {
        id: livePlayer
        kind: PlayerCore.Live
        db: Db
        source: logic
        videoView: preview
    }
    Timer { id: scrollTop; interval: 50; onTriggered: { channelList.currentIndex = 0; channelList.positionViewAtBeginning() } }

    Component.onCompleted: logic.start()
    Component.onDestruction: logic.leave()
    StackView.onRemoved: logic.leave()
    // While another screen covers this one the preview's player is let go; back here, the channel chosen
    // plays again.
    StackView.onDeactivated: livePlayer.release()
    StackView.onActivated: livePlayer.resume()

    function leaveTo(action) {
        livePlayer.release()
        action()
    }
    // Enter on the channel list: a channel number being typed is finished; else the row plays.
    // Enter on a row: plays it; on the row already playing, the preview goes full screen.
    // Where the keys go when the preview leaves full screen (the preview's frame unless said otherwise).
    property Item keysAfterFullScreen: null
    function openChannelRow(row) {
        if (logic.typedNumber !== "")
            logic.commitNumber()
        else if (row === logic.selectedChannelIndex && !screen.fullScreen) {
            screen.keysAfterFullScreen = channelList
            livePlayer.core.tapVideo()
        }
        else
            logic.chooseChannel(row)
    }

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelLive"
        rightMargin: 10
        PlayerButton {
            id: homeButton
            objectName: "liveHomeButton"
            KeyNavigation.tab: sortButton
            KeyNavigation.backtab: previewFocus
            KeyNavigation.down: categorySearch
            KeyNavigation.right: sortButton
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("home.png")
            onTap: screen.leaveTo(() => Nav.replaceAll("MyDashboard"))
        }
        PlayerButton {
            id: sortButton
            objectName: "liveSortButton"
            KeyNavigation.tab: epgButton
            KeyNavigation.backtab: homeButton
            KeyNavigation.down: categorySearch
            KeyNavigation.left: homeButton
            KeyNavigation.right: epgButton
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("sort.png")
            onTap: sortDialog.open()
        }
        PlayerButton {
            id: epgButton
            objectName: "liveEpgButton"
            KeyNavigation.tab: settingsButton
            KeyNavigation.backtab: sortButton
            KeyNavigation.down: categorySearch
            KeyNavigation.left: sortButton
            KeyNavigation.right: settingsButton
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("epgfull.png")
            onTap: fullEpg.open()
        }
        PlayerButton {
            id: settingsButton
            objectName: "liveSettingsButton"
            KeyNavigation.tab: logoutButton
            KeyNavigation.backtab: epgButton
            KeyNavigation.down: categorySearch
            KeyNavigation.left: epgButton
            KeyNavigation.right: logoutButton
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("settings.png")
            onTap: Nav.push("SettingsScreen")
        }
        PlayerButton {
            id: logoutButton
            objectName: "liveLogoutButton"
            KeyNavigation.tab: categorySearch
            KeyNavigation.backtab: settingsButton
            KeyNavigation.down: categorySearch
            KeyNavigation.left: settingsButton
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("logout.png")
            onTap: screen.leaveTo(() => Nav.replaceAll("UserListScreen"))
        }
    }

    RowLayout {
        id: columns
        anchors.top: panel.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        spacing: 6

        // 1. Categories.
        Column {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            spacing: 6
            ReusableTextField {
                id: categorySearch
                objectName: "categorySearch"
                width: parent.width
                height: screen.compact ? 36 : 42
                hint: "Search Category"
                keyAction: "done"
                // What the field shows is what filters, also when the screen opens again.
                text: Db.searchLiveCategory
                onTextEdited: Db.searchLiveCategory = text
                onDone: categoryList.forceActiveFocus()
                escapeTo: categoryList
                KeyNavigation.tab: categoryList
                KeyNavigation.backtab: logoutButton
                KeyNavigation.up: homeButton
                KeyNavigation.right: channelSearch
                Keys.onDownPressed: categoryList.forceActiveFocus()
            }
            ListBlock {
                id: categoryList
                name: "categoryList"
                width: parent.width
                // Whole pixels: a list scrolled to a fractional position moves to a whole one when a row
                // changes.
                height: Math.round(columns.height * screen.listShare)
                model: logic.liveCatories
                reuseItems: true
                searchField: categorySearch
                KeyNavigation.tab: channelSearch
                KeyNavigation.backtab: categorySearch
                KeyNavigation.up: categorySearch
                KeyNavigation.right: channelList
                onActivated: (row) => logic.chooseCategory(row)
                delegate: CategoryTemplate {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    name: model.name
                    countText: model.countText
                    rowIndex: index
                    selectedIndex: logic.selectedCatIndex
                    compact: screen.compact
                    MouseArea { anchors.fill: parent; onClicked: { categoryList.currentIndex = index; logic.chooseCategory(index) } }
                }
            }
        }

        // 2. Channels.
        Column {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            spacing: 6
            ReusableTextField {
                id: channelSearch
                objectName: "channelSearch"
                width: parent.width
                height: screen.compact ? 36 : 42
                hint: "Search Channels"
                keyAction: "done"
                text: Db.liveChannelSearch
                onTextEdited: Db.liveChannelSearch = text
                onDone: channelList.forceActiveFocus()
                escapeTo: channelList
                KeyNavigation.tab: channelList
                KeyNavigation.backtab: categoryList
                KeyNavigation.up: homeButton
                Keys.onDownPressed: channelList.forceActiveFocus()
            }
            ListBlock {
                id: channelList
                name: "channelList"
                width: parent.width
                // Whole pixels: a list scrolled to a fractional position moves to a whole one when a row
                // changes.
                height: Math.round(columns.height * screen.listShare)
                model: logic.liveChannels
                reuseItems: true
                searchField: channelSearch
                // Digits type a channel number; Enter (or a pause) zaps to it.
                digitsSearch: false
                onDigitTyped: (digit) => logic.typeDigit(digit)
                onActivated: (row) => screen.openChannelRow(row)
                KeyNavigation.tab: previewFocus
                KeyNavigation.backtab: channelSearch
                KeyNavigation.up: channelSearch
                KeyNavigation.left: categoryList
                KeyNavigation.right: previewFocus
                delegate: ChannelTemplate {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    num: model.num; name: model.name; icon: model.icon; fav: model.fav; recent: model.recent
                    rowIndex: index
                    selectedIndex: logic.selectedChannelIndex
                    compact: screen.compact
                    onChosen: { channelList.currentIndex = index; logic.chooseChannel(index) }
                    onMarkClicked: model.recent ? logic.clearRecent(index) : logic.toggleFavourite(index)
                }
            }
        }

        // 3. Preview and guide.
        Column {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            spacing: 0
            VideoView {
                id: preview
                objectName: "livePreview"
                width: parent.width
                height: columns.height / 2
                // Drawn over the window while the screen is shown still (not while pages slide over it):
                // each picture then does not redraw the lists around it.
                overWindow: screen.StackView.status === StackView.Active
                // Black meanwhile: the picture would need a render context of the main window's own.
                embeddedPicture: false
                onFullScreenChanged: {
                    if (fullScreen) {
                        remote.forceActiveFocus()
                    } else {
                        (screen.keysAfterFullScreen || previewFocus).forceActiveFocus()
                        screen.keysAfterFullScreen = null
                    }
                }

                PlayerControls {
                    id: controls
                    videoKeys: remote
                    videoKeysActive: preview.fullScreen
                    anchors.fill: parent
                    core: livePlayer.core
                    onPreviousClicked: logic.playNextPrevious(false)
                    onNextClicked: logic.playNextPrevious(true)
                    onListClicked: channelListDialog.open()
                    onGuideClicked: logic.showChannelGuide()
                }
                // The keyboard in full screen, where the overlay lives on a page over the window.
                RemoteKeys {
                    id: remote
                    objectName: "liveRemote"
                    anchors.fill: parent
                    upKey: () => logic.playNextPrevious(false)
                    downKey: () => logic.playNextPrevious(true)
                    enterKey: () => { if (logic.typedNumber !== "") logic.commitNumber(); else livePlayer.core.showControls() }
                    tabKey: () => controls.takeKeys(true)
                    backtabKey: () => controls.takeKeys(false)
                    spaceKey: () => livePlayer.core.playOrPause()
                    backKey: () => {
                        const core = livePlayer.core
                        if (core.controlsLocked) core.unlockControls(); else core.back()
                    }
                    digitKey: (d) => logic.typeDigit(d)
                    letterKey: (text) => {
                        if (text.toLowerCase() === "l") channelListDialog.open()
                        else if (text.toLowerCase() === "g") logic.showChannelGuide()
                        else return controls.letterKey(text)
                    }
                }
                Text {
                    objectName: "typedNumber"
                    visible: logic.typedNumber !== ""
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    text: logic.typedNumber
                    color: Theme.accent
                    font.pixelSize: 40
                    font.bold: true
                    style: Text.Outline
                    styleColor: "black"
                }
            }
            LiveSideEpg {
                width: parent.width
                height: columns.height / 2
                compact: screen.compact
                // Focus target of the third column: Enter taps the preview (full screen).
                FocusScope {
                    id: previewFocus
                    objectName: "previewFocus"
                    anchors.fill: parent
                    KeyNavigation.tab: homeButton
                    KeyNavigation.backtab: channelList
                    KeyNavigation.left: channelList
                    Keys.onReturnPressed: livePlayer.core.tapVideo()
                    Keys.onEnterPressed: livePlayer.core.tapVideo()
                    Rectangle { anchors.fill: parent; color: "transparent"; border.width: previewFocus.activeFocus ? 2 : 0; border.color: Theme.focusMark }
                }
            }
        }
    }

    // A dialog takes the keyboard; when it closes, the keys go back to where they were used.
    function refocus() {
        if (screen.fullScreen) remote.forceActiveFocus(); else channelList.forceActiveFocus()
    }
    SortLiveDialog { id: sortDialog; logic: logic; onClosed: screen.refocus() }
    FullEpgDialog { id: fullEpg; logic: logic; compact: screen.compact; onClosed: screen.refocus() }
    ChannelWiseEpg { id: channelGuide; logic: logic; compact: screen.compact; onClosed: screen.refocus() }
    ChannelListDialog { id: channelListDialog; logic: logic; compact: screen.compact; onClosed: screen.refocus() }

    // Leaving by the back key: Escape in full screen only leaves full screen.
    Keys.onEscapePressed: (event) => { event.accepted = false }
}
