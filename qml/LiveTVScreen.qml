import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Player 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Live TV: categories, their channels and the preview player over the playing channel's guide. The
// preview goes full screen at the first tap; the keyboard works like a TV remote (arrows, Enter, Tab;
// in full screen Up/Down zap, Space pauses, digits + Enter jump to a channel number, Escape returns).
ScreenPage {
    id: screen
    objectName: "liveTVScreen"
    property int startIndex: 0
    property int startMode: 0
    readonly property real iconSize: compact ? 35 : 45
    readonly property real listShare: compact ? 5 / 6 : 10 / 11
    readonly property bool fullScreen: preview.fullScreen

    Logic.LiveTVScreen {
        id: logic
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
    LivePlayer {
        id: livePlayer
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
    function playFocused() {
        logic.chooseChannel(channelList.currentIndex)
    }

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelLive"
        rightMargin: 10
        PlayerButton {
            objectName: "liveHomeButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("home.png")
            onTap: screen.leaveTo(() => Nav.replaceAll("MyDashboard"))
        }
        PlayerButton {
            objectName: "liveSortButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("sort.png")
            onTap: sortDialog.open()
        }
        PlayerButton {
            objectName: "liveEpgButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("epgfull.png")
            onTap: fullEpg.open()
        }
        PlayerButton {
            objectName: "liveSettingsButton"
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("settings.png")
            onTap: Nav.push("SettingsScreen")
        }
        PlayerButton {
            objectName: "liveLogoutButton"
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
                onTextEdited: Db.searchLiveCategory = text
                onDone: categoryList.forceActiveFocus()
                KeyNavigation.tab: categoryList
                Keys.onDownPressed: categoryList.forceActiveFocus()
            }
            Item {
                width: parent.width
                height: columns.height * screen.listShare
                SpinnerRing { anchors.centerIn: parent; width: 40; height: 40; visible: !logic.categoriesLoaded }
                ListView {
                    id: categoryList
                    objectName: "categoryList"
                    anchors.fill: parent
                    clip: true
                    spacing: 1
                    visible: logic.categoriesLoaded
                    model: logic.liveCatories
                    keyNavigationEnabled: true
                    highlightMoveDuration: 0
                    KeyNavigation.tab: channelSearch
                    KeyNavigation.right: channelList
                    onCountChanged: if (count > 0 && logic.selectedCatIndex < count) currentIndex = logic.selectedCatIndex
                    Keys.onReturnPressed: logic.chooseCategory(currentIndex)
                    Keys.onEnterPressed: logic.chooseCategory(currentIndex)
                    delegate: CategoryTemplate {
                        required property int index
                        required property var model
                        width: ListView.view.width
                        name: model.name
                        countText: model.countText
                        rowIndex: index
                        selectedIndex: logic.selectedCatIndex
                        compact: screen.compact
                        border.width: ListView.isCurrentItem && categoryList.activeFocus ? 2 : 0
                        border.color: Theme.focusMark
                        MouseArea { anchors.fill: parent; onClicked: { categoryList.currentIndex = index; logic.chooseCategory(index) } }
                    }
                    ScrollBar.vertical: ScrollBar { }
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
                KeyNavigation.tab: channelList
                Keys.onDownPressed: channelList.forceActiveFocus()
            }
            Item {
                width: parent.width
                height: columns.height * screen.listShare
                SpinnerRing { anchors.centerIn: parent; width: 40; height: 40; visible: !logic.channelsLoaded }
                ListView {
                    id: channelList
                    objectName: "channelList"
                    anchors.fill: parent
                    clip: true
                    spacing: 1
                    visible: logic.channelsLoaded
                    model: logic.liveChannels
                    keyNavigationEnabled: true
                    highlightMoveDuration: 0
                    KeyNavigation.tab: previewFocus
                    KeyNavigation.left: categoryList
                    onCountChanged: if (count > 0 && logic.selectedChannelIndex < count) currentIndex = logic.selectedChannelIndex
                    KeyNavigation.right: previewFocus
                    Keys.onReturnPressed: screen.playFocused()
                    Keys.onEnterPressed: screen.playFocused()
                    Keys.onPressed: (event) => {
                        if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) { logic.typeDigit(event.key - Qt.Key_0); event.accepted = true }
                    }
                    delegate: ChannelTemplate {
                        required property int index
                        required property var model
                        width: ListView.view.width
                        num: model.num; name: model.name; icon: model.icon; fav: model.fav; recent: model.recent
                        rowIndex: index
                        selectedIndex: logic.selectedChannelIndex
                        compact: screen.compact
                        border.width: ListView.isCurrentItem && channelList.activeFocus ? 2 : 0
                        border.color: Theme.focusMark
                        onChosen: { channelList.currentIndex = index; logic.chooseChannel(index) }
                        onMarkClicked: model.recent ? logic.clearRecent(index) : logic.toggleFavourite(index)
                    }
                    ScrollBar.vertical: ScrollBar { }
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
                onFullScreenChanged: if (fullScreen) remote.forceActiveFocus(); else previewFocus.forceActiveFocus()

                PlayerControls {
                    id: controls
                    anchors.fill: parent
                    core: livePlayer.core
                    onPreviousClicked: logic.playNextPrevious(false)
                    onNextClicked: logic.playNextPrevious(true)
                    onListClicked: channelListDialog.open()
                    onGuideClicked: logic.showChannelGuide()
                }
                // The keyboard in full screen, where the overlay lives on a page over the window.
                Item {
                    id: remote
                    objectName: "liveRemote"
                    anchors.fill: parent
                    Keys.onPressed: (event) => {
                        const core = livePlayer.core
                        if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
                            logic.typeDigit(event.key - Qt.Key_0)
                        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && logic.typedNumber !== "") {
                            logic.commitNumber()
                        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            core.showControls()
                        } else if (event.key === Qt.Key_Up) {
                            logic.playNextPrevious(false)
                        } else if (event.key === Qt.Key_Down) {
                            logic.playNextPrevious(true)
                        } else if (event.key === Qt.Key_Space) {
                            core.playOrPause()
                        } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back || event.key === Qt.Key_Backspace) {
                            if (core.controlsLocked) core.unlockControls(); else core.back()
                        } else if (event.key === Qt.Key_L) {
                            channelListDialog.open()
                        } else if (event.key === Qt.Key_G) {
                            logic.showChannelGuide()
                        } else {
                            return
                        }
                        event.accepted = true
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
                    KeyNavigation.tab: categorySearch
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
