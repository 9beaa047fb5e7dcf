import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// The home screen of the active account: the four sections, the account's facts and the clock.
ScreenPage {
    id: screen
    objectName: "dashboardScreen"
    readonly property real iconSize: compact ? 35 : 45
    readonly property real iconMargin: compact ? 3 : 10

    // The screen each section opens. A section whose screen is not there yet leaves the dashboard shown.
    readonly property var sectionPages: ({
        "live": "LiveTVScreen",
        "movies": "MoviesScreen",
        "series": "SeriesScreen",
        "catchup": "CatchupScreen"
    })

    Logic.DashboardScreen {
        id: logic
        clockTarget: Db
        onOpenSection: (section) => Nav.push(screen.sectionPages[section])
    }

    onWidthChanged: Globals.screenWidth = width
    onHeightChanged: Globals.screenHeight = height

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelDashboard"
        rightMargin: 0

        PlayerButton {
            id: favButton
            objectName: "favouritesButton"
            width: screen.iconSize; height: screen.iconSize; margin: screen.iconMargin
            image: Globals.image("heart.png")
            KeyNavigation.right: castButton
            KeyNavigation.down: liveTile
            onTap: Nav.push("MasterSearch")
        }
        PlayerButton {
            id: castButton
            objectName: "castButton"
            width: screen.iconSize; height: screen.iconSize; margin: screen.iconMargin
            image: Globals.image("cast.png")
            KeyNavigation.left: favButton
            KeyNavigation.right: recordingButton
            KeyNavigation.down: liveTile
        }
        PlayerButton {
            id: recordingButton
            objectName: "recordingButton"
            width: screen.iconSize; height: screen.iconSize; margin: screen.iconMargin
            image: Globals.image("recording.png")
            KeyNavigation.left: castButton
            KeyNavigation.right: infoButton
            KeyNavigation.down: liveTile
        }
        PlayerButton {
            id: infoButton
            objectName: "accountInfoButton"
            width: screen.iconSize; height: screen.iconSize; margin: screen.iconMargin
            image: Globals.image("info.png")
            KeyNavigation.left: recordingButton
            KeyNavigation.right: settingsButton
            KeyNavigation.down: liveTile
            onTap: accountDialog.open()
        }
        PlayerButton {
            id: settingsButton
            objectName: "settingsButton"
            width: screen.iconSize; height: screen.iconSize; margin: screen.iconMargin
            image: Globals.image("settings.png")
            KeyNavigation.left: infoButton
            KeyNavigation.right: userListButton
            KeyNavigation.down: liveTile
            onTap: Nav.push("SettingsScreen")
        }
        PlayerButton {
            id: userListButton
            objectName: "dashboardUserListButton"
            width: screen.iconSize; height: screen.iconSize; margin: screen.iconMargin
            image: Globals.image("userlist.png")
            KeyNavigation.left: settingsButton
            KeyNavigation.down: liveTile
            onTap: Nav.replaceAll("UserListScreen")
        }
        Text {
            id: clock
            objectName: "dashboardClock"
            text: Db.dateTime
            color: Theme.fontColor
            font.pixelSize: 20
            font.bold: true
            Layout.leftMargin: 10
            Layout.rightMargin: 25
            Layout.alignment: Qt.AlignVCenter
        }
    }

    // The tiles, 15 apart and 70 from the sides, scaled down when they do not fit.
    Item {
        id: tileArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: panel.bottom
        anchors.bottom: bottomRow.top
        anchors.leftMargin: 70
        anchors.rightMargin: 70

        Row {
            id: tiles
            anchors.centerIn: parent
            spacing: 15
            scale: Math.min(1, tileArea.width / Math.max(1, width), (tileArea.height - 20) / Math.max(1, height))

            DashboardButton {
                id: liveTile
                objectName: "liveTvTile"
                focus: true
                title: "LIVE TV"
                imagePath: Globals.image("LIVE.png")
                iconPath: Globals.image("LIVETVICON.png")
                KeyNavigation.right: moviesTile
                KeyNavigation.up: favButton
                KeyNavigation.down: makerLink
                onClicked: logic.sectionTap("live")
            }
            DashboardButton {
                id: moviesTile
                objectName: "moviesTile"
                title: "MOVIES"
                imagePath: Globals.image("MOVIES.png")
                iconPath: Globals.image("MOVIE_ICON.png")
                KeyNavigation.left: liveTile
                KeyNavigation.right: seriesTile
                KeyNavigation.up: favButton
                KeyNavigation.down: makerLink
                onClicked: logic.sectionTap("movies")
            }
            DashboardButton {
                id: seriesTile
                objectName: "seriesTile"
                title: "SERIES"
                imagePath: Globals.image("SERIES.png")
                iconPath: Globals.image("SERIES_ICON.png")
                KeyNavigation.left: moviesTile
                KeyNavigation.right: catchupTile
                KeyNavigation.up: favButton
                KeyNavigation.down: makerLink
                onClicked: logic.sectionTap("series")
            }
            DashboardButton {
                id: catchupTile
                objectName: "catchupTile"
                title: "CATCH UP"
                imagePath: Globals.image("CATCHUP.png")
                iconPath: Globals.image("CATCHUP_ICON.png")
                KeyNavigation.left: seriesTile
                KeyNavigation.up: favButton
                KeyNavigation.down: makerLink
                onClicked: logic.sectionTap("catchup")
            }
        }
    }

    // Expiry at the left, the maker's page at the right, 25 from the sides.
    Item {
        id: bottomRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 25
        anchors.rightMargin: 25
        height: 56

        Text {
            objectName: "expiryText"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Expire : " + Globals.expiryDateText
            color: Theme.fontColor
            font.pixelSize: 18
        }
        AbstractButton {
            id: makerLink
            objectName: "makerLink"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            padding: 4
            KeyNavigation.up: liveTile
            contentItem: Text {
                text: logic.makerAddress
                color: Theme.fontColor
                font.pixelSize: 18
                font.underline: makerLink.hovered || makerLink.visualFocus
            }
            background: Item { FocusMark { control: makerLink; radius: 6 } }
            onClicked: logic.openMakerPage()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }

    AppDialog {
        id: accountDialog
        objectName: "accountDialog"
        title: "ACCOUNT INFO"
        titleIcon: Globals.image("info.png")
        width: Math.min(screen.width - 40, Math.max(420, screen.width * 0.42))
        height: screen.height * (screen.compact ? 0.65 : 0.40)

        Column {
            id: facts
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 20
            spacing: 8

            Repeater {
                model: [
                    ["USER NAME", Globals.userName],
                    ["ACCOUNT STATUS", Globals.accountStatus],
                    ["CREATED AT", Globals.createdDateText],
                    ["EXPIRY DATE", Globals.expiryDateText],
                    ["IS TRIAL", Globals.isTrialText],
                    ["MAX CONN", Globals.maxConnections],
                    ["ACTIVE CONN", Globals.activeConnections]
                ]
                delegate: Row {
                    required property var modelData
                    Text {
                        width: 125
                        text: modelData[0]
                        color: Theme.fontColor
                        font.pixelSize: 12
                    }
                    Text {
                        text: " :  " + modelData[1]
                        color: Theme.fontColor
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
