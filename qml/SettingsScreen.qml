import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// The user's choices: parental PIN, how often the sections are downloaded again, the guide sources, the
// time format, and two entries that only announce themselves.
ScreenPage {
    id: screen
    objectName: "settingsScreen"
    readonly property real iconSize: compact ? 35 : 45
    readonly property real iconMargin: compact ? 3 : 10
    readonly property real cellSize: compact ? 140 : 180
    readonly property color amber: "#FFC107"
    property Item firstButton: null
    property Item lastButton: null
    initialFocusItem: tiles

    Logic.SettingsScreen {
        id: logic
        db: Db
    }

    // The sections open directly, with no interval check and no download. A section whose screen is not
    // there yet leaves this screen shown.
    function openLive() { Nav.push("LiveTVScreen", { startIndex: 0, startMode: 0 }) }
    function openMovies() { Nav.push("MoviesScreen") }
    function openSeries() { Nav.push("SeriesScreen") }
    function openCatchup() { Nav.push("CatchupScreen") }
    // The PIN dialog; once the PIN is accepted it shows the parental-control screen, which then keeps
    // the keyboard.
    function openParentalControl() {
        const dialog = parentalDialog.createObject(screen, { compact: screen.compact })
        dialog.closed.connect(() => { dialog.destroy(); if (screen.current) tiles.forceActiveFocus() })
        dialog.open()
    }
    Component { id: parentalDialog; ParentalControlDialog { } }
    function openAutomation() {
        logic.openAutomation()
        automationDialog.open()
    }

    readonly property var tileActions: [
        { label: "PARENTAL CONTROL", image: "parental_controls.png", run: () => screen.openParentalControl() },
        { label: "AUTOMATION", image: "automation.png", run: () => screen.openAutomation() },
        { label: "EPG", image: "Epg.png", run: () => epgDialog.open() },
        { label: "TIME FORMAT", image: "timeformat.png", run: () => timeFormatDialog.open() },
        { label: "LANGUAGE", image: "language.png", run: () => Globals.showSnackBar("Comming Soon!!!") },
        { label: "SPEED TEST", image: "speedtest.png", run: () => Globals.showSnackBar("Comming Soon!!!") }
    ]

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelSettings"
        rightMargin: 10

        Repeater {
            id: panelButtons
            // The ends of the row for the keys of the items below (the buttons are made after them).
            onItemAdded: (index, item) => {
                if (index === 0) screen.firstButton = item
                if (index === count - 1) screen.lastButton = item
            }
            model: [
                { name: "settingsHomeButton", image: "home.png", run: () => Nav.replaceAll("MyDashboard") },
                { name: "settingsLiveButton", image: "LIVETV_MENU_ICON.png", run: () => screen.openLive() },
                { name: "settingsMoviesButton", image: "MOVIE_ICON_MENU.png", run: () => screen.openMovies() },
                { name: "settingsSeriesButton", image: "SERIES_ICON_MENU.png", run: () => screen.openSeries() },
                { name: "settingsCatchupButton", image: "CATCHUP_MENU_ICON.png", run: () => screen.openCatchup() },
                { name: "settingsLogoutButton", image: "logout.png", run: () => Nav.replaceAll("UserListScreen") }
            ]
            delegate: PlayerButton {
                required property var modelData
                required property int index
                objectName: modelData.name
                width: screen.iconSize; height: screen.iconSize; margin: screen.iconMargin
                image: Globals.image(modelData.image)
                // Looked up at the key press: the buttons after this one are made after it.
                function go(item) { if (item) item.forceActiveFocus(Qt.TabFocusReason) }
                Keys.onLeftPressed: go(panelButtons.itemAt(index - 1))
                Keys.onRightPressed: go(panelButtons.itemAt(index + 1))
                Keys.onTabPressed: go(index < panelButtons.count - 1 ? panelButtons.itemAt(index + 1) : tiles)
                Keys.onBacktabPressed: go(index > 0 ? panelButtons.itemAt(index - 1) : tiles)
                KeyNavigation.down: tiles
                onTap: modelData.run()
            }
        }
    }

    GridView {
        id: tiles
        objectName: "settingsTiles"
        anchors.top: panel.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: screen.compact ? 50 : 70
        anchors.rightMargin: screen.compact ? 50 : 70
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        cellWidth: screen.cellSize
        cellHeight: screen.cellSize
        clip: true
        focus: true
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        model: screen.tileActions
        delegate: Item {
            required property var modelData
            required property int index
            width: tiles.cellWidth
            height: tiles.cellHeight
            SettingButtonTextWithImage {
                objectName: "settingsTile" + index
                anchors.centerIn: parent
                width: tiles.cellWidth - 20
                height: tiles.cellHeight - 20
                compact: screen.compact
                label: modelData.label
                imagePath: Globals.image(modelData.image)
                onClicked: { tiles.currentIndex = index; modelData.run() }
                // The grid keeps the keyboard; the current tile shows its frame.
                FocusMark { control: null; visible: tiles.activeFocus && tiles.currentIndex === index; radius: 8 }
            }
        }
        Keys.onReturnPressed: screen.tileActions[currentIndex].run()
        Keys.onEnterPressed: screen.tileActions[currentIndex].run()
        // Up from the first row reaches the panel's buttons.
        Keys.onUpPressed: (event) => {
            if (currentIndex - Math.max(1, Math.floor(width / cellWidth)) >= 0) {
                moveCurrentIndexUp()
            } else {
                screen.firstButton.forceActiveFocus(Qt.TabFocusReason)
            }
        }
        KeyNavigation.tab: screen.firstButton
        KeyNavigation.backtab: screen.lastButton
    }

    AppDialog {
        id: automationDialog
        objectName: "automationDialog"
        title: "AUTOMATION"
        titleIcon: Globals.image("automation.png")
        width: screen.width * (screen.compact ? 0.7 : 0.5)
        height: screen.height * (screen.compact ? 0.9 : 0.6)
        initialFocus: intervalButton
        onClosed: tiles.forceActiveFocus()

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Rectangle { width: 8; height: 8; radius: 4; color: "white" }
                Text {
                    Layout.fillWidth: true
                    text: "AUTO UPDATE MEDIA CONTENT IN EVERY"
                    color: Theme.fontColor
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
                AbstractButton {
                    id: intervalButton
                    objectName: "intervalButton"
                    focusPolicy: Qt.TabFocus
                    padding: 6
                    Keys.onDownPressed: if (updateButtons.count > 0)
                        updateButtons.itemAt(0).button.forceActiveFocus(Qt.TabFocusReason)
                    contentItem: Row {
                        spacing: 6
                        Text {
                            objectName: "intervalText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Db.contentUpdateDays
                            color: Theme.fontColor
                            font.pixelSize: 20
                            font.bold: true
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "▾"
                            color: Theme.fontColor
                            font.pixelSize: 20
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: intervalButton.down ? Qt.rgba(1, 1, 1, 0.2) : "transparent"
                        FocusMark { control: intervalButton; radius: 8 }
                    }
                    onClicked: intervalMenu.popup(intervalButton, 0, intervalButton.height)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Keys.onSpacePressed: clicked()
                }
            }

            Menu {
                id: intervalMenu
                objectName: "intervalMenu"
                // Dark like the dialog it opens from (the style's own menu is white, and the labels white).
                background: Rectangle {
                    implicitWidth: 200
                    radius: 6
                    color: "#303030"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.2)
                }
                Repeater {
                    model: logic.intervalLabels
                    delegate: MenuItem {
                        id: intervalItem
                        required property string modelData
                        required property int index
                        objectName: "interval" + index
                        text: modelData
                        implicitHeight: 40
                        contentItem: Text {
                            leftPadding: 12
                            text: intervalItem.text
                            // The choice in force stands out.
                            color: intervalItem.text === Db.contentUpdateDays ? Theme.accent : Theme.fontColor
                            font.pixelSize: 15
                            font.bold: intervalItem.text === Db.contentUpdateDays
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            color: intervalItem.highlighted ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                            border.width: intervalItem.highlighted ? 2 : 0
                            border.color: Theme.focusMark
                            radius: 4
                        }
                        // Thin lines between the choices.
                        Rectangle {
                            visible: index > 0
                            anchors.top: parent.top
                            width: parent.width; height: 1
                            color: Qt.rgba(1, 1, 1, 0.2)
                        }
                        onTriggered: logic.chooseInterval(index)
                    }
                }
                onOpened: currentIndex = Math.max(0, logic.intervalLabels.indexOf(Db.contentUpdateDays))
                onClosed: intervalButton.forceActiveFocus()
            }

            Repeater {
                id: updateButtons
                model: [
                    { label: "LIVE TV", section: "live", icon: "LIVETVICON.png" },
                    { label: "MOVIES", section: "movies", icon: "MOVIE_ICON.png" },
                    { label: "SERIES", section: "series", icon: "SERIES_ICON.png" }
                ]
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    readonly property alias button: updateNow
                    Layout.fillWidth: true
                    Layout.preferredHeight: screen.compact ? 60 : 70
                    radius: 8
                    color: Qt.rgba(1, 1, 1, 0.06)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 12
                        TintedImage {
                            Layout.preferredWidth: 30; Layout.preferredHeight: 30
                            source: Globals.image(modelData.icon)
                            tint: Theme.fontColor
                        }
                        Column {
                            Layout.fillWidth: true
                            Text {
                                text: modelData.label
                                color: Theme.fontColor
                                font.pixelSize: 15
                                font.bold: true
                            }
                            Text {
                                objectName: "lastUpdate_" + modelData.section
                                width: parent.width
                                elide: Text.ElideRight
                                textFormat: Text.StyledText
                                text: "Last update <font color=\"" + screen.amber + "\">"
                                    + [Db.lastUpdate, Db.lastUpdateMovie, Db.lastUpdateSeries][index] + "</font>"
                                color: Theme.fontColor
                                font.pixelSize: 13
                            }
                        }
                        AmberButton {
                            id: updateNow
                            objectName: "updateNow_" + modelData.section
                            // Looked up at the key press: the next row's button does not exist yet
                            // while this one is being made.
                            Keys.onUpPressed: (index > 0 ? updateButtons.itemAt(index - 1).button : intervalButton)
                                .forceActiveFocus(Qt.TabFocusReason)
                            Keys.onDownPressed: if (index < updateButtons.count - 1)
                                updateButtons.itemAt(index + 1).button.forceActiveFocus(Qt.TabFocusReason)
                            onClicked: logic.updateNow(modelData.section)
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }

    AppDialog {
        id: timeFormatDialog
        objectName: "timeFormatDialog"
        title: "TIME FORMAT"
        titleIcon: Globals.image("timeformat.png")
        width: Math.min(screen.width - 40, 420)
        height: Math.max(170, screen.height * (screen.compact ? 0.45 : 0.25))
        // The current choice takes the keyboard (the choices exist once the dialog has been made).
        onAboutToShow: initialFocus = formats.itemAt(Globals.timeFormatPattern === "hh" ? 0 : 1)
        onClosed: tiles.forceActiveFocus()

        Column {
            anchors.fill: parent
            anchors.margins: 10
            Repeater {
                id: formats
                model: [{ label: "12 Hours", value: "hh" }, { label: "24 Hours", value: "HH" }]
                delegate: RadioButton {
                    required property var modelData
                    required property int index
                    objectName: "timeFormat" + modelData.value
                    width: parent.width
                    height: 48
                    checked: Globals.timeFormatPattern === modelData.value
                    text: modelData.label
                    contentItem: Text {
                        leftPadding: 36
                        text: parent.text
                        color: Theme.fontColor
                        font.pixelSize: screen.compact ? 15 : 20
                        verticalAlignment: Text.AlignVCenter
                    }
                    KeyNavigation.down: index === 0 ? formats.itemAt(1) : null
                    KeyNavigation.up: index === 1 ? formats.itemAt(0) : null
                    onClicked: { logic.chooseTimeFormat(modelData.value); timeFormatDialog.close() }
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    FocusMark { radius: 6 }
                }
            }
        }
    }

    EpgSourceDialog {
        id: epgDialog
        compact: screen.compact
        onClosed: tiles.forceActiveFocus()
    }
}
