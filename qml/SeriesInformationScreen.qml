import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// One series: backdrop, cover and details, the season bar and the episodes of the chosen season, each
// with the part already watched. A series with a last-watched episode goes straight on with it. The
// episode strip has the keyboard on arrival: Left/Right move, Enter plays; Up reaches the season bar
// (Enter shows that season) and the back button; Escape goes back.
ScreenPage {
    id: screen
    objectName: "seriesInformationScreen"
    initialFocusItem: episodeStrip
    // What the series screen hands over: the series row's key.
    property string seriesCategoryId
    property real seriesId: 0
    readonly property real iconSize: compact ? 17 : 25

    Logic.SeriesInformationScreen {
        id: logic
        objectName: "seriesInformationLogic"
        db: Db
        seriesCategoryId: screen.seriesCategoryId
        seriesId: screen.seriesId
        onPlayRequested: (properties) => Nav.push("SeriesPlayerScreen", properties)
        onCloseRequested: if (screen.current) Nav.pop()
        onSelectionChanged: {
            seasonBar.currentIndex = selectedSeason
            episodeStrip.currentIndex = 0
        }
        onEpisodeShown: (row) => episodeStrip.currentIndex = row
    }
    // Fetched once the screen is shown (the loader goes over it).
    Timer { interval: 0; running: true; onTriggered: logic.start() }
    StackView.onRemoved: logic.leave()
    Component.onDestruction: logic.leave()

    Image {
        id: backdrop
        objectName: "seriesBackdrop"
        anchors.fill: parent
        // A backdrop that cannot be had gives way to the stock poster.
        property bool broken: false
        onStatusChanged: if (status === Image.Error) broken = true
        visible: logic.backdrop !== ""
        source: logic.backdrop === "" ? "" : (broken ? Globals.image("mposter.png") : logic.backdrop)
        fillMode: Image.Stretch
        asynchronous: true
        // Darkened so that the white texts read over any picture.
        Rectangle { anchors.fill: parent; color: Qt.rgba(0.05, 0.05, 0.05, 0.82) }
    }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 25
        anchors.rightMargin: 25
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        contentHeight: content.implicitHeight
        clip: true

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                PlayerButton {
                    id: backButton
                    objectName: "seriesInfoBack"
                    width: 40; height: 40; margin: 2
                    image: Globals.image("backarrow.png")
                    KeyNavigation.tab: seasonBar
                    KeyNavigation.down: seasonBar
                    onTap: Nav.pop()
                }
                Text {
                    objectName: "seriesTitle"
                    Layout.fillWidth: true
                    text: logic.name
                    color: "white"
                    font.bold: true
                    font.pixelSize: screen.compact ? 17 : 25
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: screen.compact ? 220 : 350
                spacing: 10
                Item {
                    Layout.preferredWidth: parent.width / 5
                    Layout.fillHeight: true
                    Image {
                        id: coverImage
                        objectName: "seriesCover"
                        anchors.fill: parent
                        property bool broken: false
                        onStatusChanged: if (status === Image.Error) broken = true
                        source: logic.cover === "" ? "" : (broken ? Globals.image("mposter.png") : logic.cover)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                        asynchronous: true
                    }
                    // No picture: a crossed-out camera in translucent black.
                    Item {
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height) * 0.7
                        height: width
                        visible: logic.cover === ""
                        Rectangle { anchors.fill: parent; radius: width / 2; color: "transparent"; border.width: 6; border.color: Qt.rgba(0, 0, 0, 0.54) }
                        LineIcon { anchors.fill: parent; anchors.margins: parent.width * 0.2; kind: "close"; color: Qt.rgba(0, 0, 0, 0.54) }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 8
                    Repeater {
                        model: [
                            { icon: "film_director.png", value: logic.director, one: false, name: "director", size: 15 },
                            { icon: "film_release_date.png", value: logic.releaseDate, one: false, name: "releaseDate", size: 15 },
                            { icon: "film_genres.png", value: logic.genre, one: true, name: "genre", size: 15 },
                            { icon: "film_cast.png", value: logic.cast, one: true, name: "cast", size: 15 },
                            { icon: "film_star.png", value: logic.rating, one: false, name: "rating", size: 15 },
                            { icon: "info.png", value: logic.plot, one: false, name: "plot", size: 12 }
                        ]
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 6
                            TintedImage {
                                Layout.preferredWidth: screen.iconSize
                                Layout.preferredHeight: screen.iconSize
                                Layout.alignment: Qt.AlignTop
                                source: Globals.image(modelData.icon)
                                tint: "white"
                            }
                            Text { text: ":"; color: "white"; font.bold: true; font.pixelSize: 15; Layout.alignment: Qt.AlignTop }
                            Text {
                                objectName: "seriesDetail_" + modelData.name
                                Layout.fillWidth: true
                                text: modelData.value
                                color: "white"
                                font.pixelSize: modelData.size
                                wrapMode: modelData.one ? Text.NoWrap : Text.Wrap
                                elide: Text.ElideRight
                                maximumLineCount: modelData.one ? 1 : (modelData.name === "plot" ? (screen.compact ? 4 : 6) : 100)
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }

            ListBlock {
                id: seasonBar
                name: "seasonBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 45
                horizontal: true
                model: logic.seasons
                KeyNavigation.up: backButton
                KeyNavigation.down: episodeStrip
                KeyNavigation.tab: episodeStrip
                KeyNavigation.backtab: backButton
                onActivated: (row) => logic.chooseSeason(row)
                delegate: Item {
                    required property int index
                    required property var model
                    width: 126
                    height: 45
                    Rectangle {
                        anchors.fill: parent
                        anchors.rightMargin: 6
                        radius: 4
                        color: Qt.rgba(0, 0, 0, 0.54)
                        border.width: 1
                        border.color: "grey"
                        Text {
                            anchors.centerIn: parent
                            width: parent.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: model.name
                            color: index === logic.selectedSeason ? Theme.accent : "white"
                            font.pixelSize: 15
                        }
                        MouseArea { anchors.fill: parent; onClicked: { seasonBar.currentIndex = index; logic.chooseSeason(index) } }
                    }
                }
            }

            ListBlock {
                id: episodeStrip
                name: "episodeStrip"
                Layout.topMargin: 2
                Layout.fillWidth: true
                Layout.preferredHeight: screen.compact ? 120 : 140
                horizontal: true
                model: logic.episodes
                KeyNavigation.up: seasonBar
                KeyNavigation.tab: backButton
                KeyNavigation.backtab: seasonBar
                onActivated: (row) => logic.chooseEpisode(row)
                delegate: EpisodeTile {
                    required property int index
                    required property var model
                    width: screen.compact ? 190 : 220
                    height: screen.compact ? 120 : 140
                    title: model.name
                    image: model.image
                    progress: model.progress
                    compact: screen.compact
                    onChosen: { episodeStrip.currentIndex = index; logic.chooseEpisode(index) }
                }
            }
        }
    }
}
