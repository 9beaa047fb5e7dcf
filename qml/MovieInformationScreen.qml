import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// One movie before it plays: backdrop, poster, the detail lines, play (or resume), the favourite button
// and the plot. The play button has the keyboard on arrival: Enter plays; Right or Tab reach the
// favourite button; Escape goes back.
ScreenPage {
    id: screen
    objectName: "movieInformationScreen"
    initialFocusItem: playButton
    // What the movies screen hands over (and the player takes on).
    property string movieCategoryId
    property real streamId: 0
    property string categoryId
    property int moviePosition: 0
    property int categoryPosition: 0
    readonly property real iconSize: compact ? 20 : 25

    Logic.MovieInformationScreen {
        id: logic
        objectName: "movieInformationLogic"
        db: Db
        movieCategoryId: screen.movieCategoryId
        streamId: screen.streamId
        onPlayRequested: Nav.push("MoviePlayer", {
            movieCategoryId: screen.movieCategoryId, streamId: screen.streamId, categoryId: screen.categoryId,
            moviePosition: screen.moviePosition, categoryPosition: screen.categoryPosition })
    }
    // Fetched once the screen is shown (the loader goes over it).
    Timer { interval: 0; running: true; onTriggered: logic.start() }
    StackView.onRemoved: logic.leave()
    Component.onDestruction: logic.leave()

    Image {
        id: backdrop
        objectName: "movieBackdrop"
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
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        contentHeight: content.implicitHeight
        clip: true

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                PlayerButton {
                    id: backButton
                    objectName: "movieInfoBack"
                    width: 40; height: 40; margin: 2
                    image: Globals.image("backarrow.png")
                    KeyNavigation.tab: playButton
                    KeyNavigation.down: playButton
                    onTap: Nav.pop()
                }
                Text {
                    objectName: "movieTitle"
                    Layout.fillWidth: true
                    text: logic.name
                    color: "white"
                    font.bold: true
                    font.pixelSize: screen.compact ? 17 : 25
                    elide: Text.ElideRight
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: screen.compact ? 200 : 350
                spacing: 10
                Item {
                    Layout.preferredWidth: parent.width / 5
                    Layout.fillHeight: true
                    Image {
                        id: posterImage
                        objectName: "moviePoster"
                        anchors.fill: parent
                        source: logic.poster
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
                        visible: posterImage.status !== Image.Ready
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
                            { icon: "film_director.png", value: logic.director, one: false, name: "director" },
                            { icon: "film_release_date.png", value: logic.releaseDate, one: false, name: "releaseDate" },
                            { icon: "film_duration.png", value: logic.duration, one: false, name: "duration" },
                            { icon: "film_genres.png", value: logic.genre, one: true, name: "genre" },
                            { icon: "film_cast.png", value: logic.cast, one: true, name: "cast" },
                            { icon: "film_star.png", value: logic.rating, one: false, name: "rating" }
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
                                objectName: "detail_" + modelData.name
                                Layout.fillWidth: true
                                text: modelData.value
                                color: "white"
                                font.pixelSize: 15
                                wrapMode: modelData.one ? Text.NoWrap : Text.Wrap
                                elide: modelData.one ? Text.ElideRight : Text.ElideNone
                                maximumLineCount: modelData.one ? 1 : 100
                            }
                        }
                    }
                    Item { Layout.fillHeight: true }
                }
            }

            Row {
                Layout.leftMargin: content.width / 5 + 10
                spacing: 10
                ReusableButton {
                    id: playButton
                    objectName: "moviePlayButton"
                    label: logic.resumable ? "RESUME" : "PLAY"
                    hasImage: true
                    imagePath: Globals.image("play_icon.png")
                    width: logic.resumable ? 165 : 155
                    height: 50
                    KeyNavigation.right: favButton
                    KeyNavigation.tab: favButton
                    KeyNavigation.backtab: backButton
                    KeyNavigation.up: backButton
                    onClicked: logic.play()
                }
                AbstractButton {
                    id: favButton
                    objectName: "movieFavButton"
                    height: 50
                    width: favRow.implicitWidth + 30
                    focusPolicy: Qt.TabFocus
                    KeyNavigation.left: playButton
                    KeyNavigation.tab: backButton
                    KeyNavigation.backtab: playButton
                    KeyNavigation.up: backButton
                    Keys.onReturnPressed: logic.toggleFavourite()
                    Keys.onEnterPressed: logic.toggleFavourite()
                    onClicked: logic.toggleFavourite()
                    background: Rectangle {
                        radius: 25
                        color: favButton.down ? Qt.rgba(0, 0, 0, 0.4) : "transparent"
                        border.width: 1
                        border.color: "grey"
                        FocusMark { control: favButton; radius: 28 }
                    }
                    contentItem: Item {
                        Row {
                            id: favRow
                            anchors.centerIn: parent
                            spacing: 8
                            TintedImage {
                                width: 30; height: 30
                                anchors.verticalCenter: parent.verticalCenter
                                source: Globals.image(Db.setFav === 1 ? "heart_filled.png" : "heart.png")
                                tint: Db.setFav === 1 ? Theme.red : "white"
                            }
                            Text {
                                objectName: "movieFavLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                text: Db.setFav === 1 ? "REMOVE" : "ADD TO FAV"
                                color: "white"
                                font.pixelSize: 17
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "moviePlot"
                Layout.leftMargin: content.width / 5 + 10
                Layout.topMargin: 5
                Layout.fillWidth: true
                text: logic.plot
                color: "white"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
