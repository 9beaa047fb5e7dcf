import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// The favourites of the active account: a strip of channels, one of movies and one of series. A tile
// opens its section on FAVOURITES; its heart (or Space or Delete on the focused tile) removes it.
ScreenPage {
    id: screen
    objectName: "masterSearch"
    readonly property real iconSize: compact ? 35 : 45
    readonly property real posterWidth: compact ? 145 : 200
    readonly property real posterHeight: compact ? 170 : 270
    property Item firstButton: null
    property Item lastButton: null
    initialFocusItem: liveStrip

    Logic.MasterSearch {
        id: logic
        db: Db
        Component.onCompleted: start()
    }

    // A channel plays at its place in the live screen's FAVOURITES list.
    function openLiveFavourite(row) {
        Nav.push("LiveTVScreen", { startIndex: logic.liveStartIndex(row), startMode: 2 })
    }
    // The movies and series screens open on FAVOURITES with startMode 2.
    function openMoviesFavourites() { Nav.push("MoviesScreen", { startMode: 2 }) }
    function openSeriesFavourites() { Nav.push("SeriesScreen", { startMode: 2 }) }

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelFavourites"
        rightMargin: 10
        Repeater {
            id: panelButtons
            // The ends of the row for the keys of the items below (the buttons are made after them).
            onItemAdded: (index, item) => {
                if (index === 0) screen.firstButton = item
                if (index === count - 1) screen.lastButton = item
            }
            model: [
                { name: "favouritesHomeButton", image: "home.png", run: () => Nav.replaceAll("MyDashboard") },
                { name: "favouritesLiveButton", image: "LIVETV_MENU_ICON.png", run: () => Nav.push("LiveTVScreen", { startIndex: 0, startMode: 0 }) },
                { name: "favouritesMoviesButton", image: "MOVIE_ICON_MENU.png", run: () => Nav.push("MoviesScreen") },
                { name: "favouritesSeriesButton", image: "SERIES_ICON_MENU.png", run: () => Nav.push("SeriesScreen") },
                { name: "favouritesLogoutButton", image: "logout.png", run: () => Nav.replaceAll("UserListScreen") }
            ]
            delegate: PlayerButton {
                required property var modelData
                required property int index
                objectName: modelData.name
                width: screen.iconSize; height: screen.iconSize; margin: screen.compact ? 3 : 10
                image: Globals.image(modelData.image)
                // Looked up at the key press: the buttons after this one are made after it.
                function go(item) { if (item) item.forceActiveFocus(Qt.TabFocusReason) }
                Keys.onLeftPressed: go(panelButtons.itemAt(index - 1))
                Keys.onRightPressed: go(panelButtons.itemAt(index + 1))
                Keys.onTabPressed: go(index < panelButtons.count - 1 ? panelButtons.itemAt(index + 1) : liveStrip)
                Keys.onBacktabPressed: go(index > 0 ? panelButtons.itemAt(index - 1) : seriesStrip)
                KeyNavigation.down: liveStrip
                onTap: modelData.run()
            }
        }
    }

    Flickable {
        id: body
        anchors.top: panel.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: strips.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: strips
            width: body.width
            // The strips stand 15 from every side, 30 apart: two margins of 15.
            topPadding: 15
            bottomPadding: 15
            spacing: 30

            ListBlock {
                id: liveStrip
                name: "liveFavourites"
                x: 15; width: parent.width - 30; height: 140
                horizontal: true
                spacing: 10
                model: logic.liveFavourites
                keys.upKey: () => screen.firstButton.forceActiveFocus(Qt.TabFocusReason)
                keys.downKey: () => movieStrip.forceActiveFocus(Qt.TabFocusReason)
                KeyNavigation.tab: movieStrip
                KeyNavigation.backtab: screen.lastButton
                keys.spaceKey: () => logic.removeLive(currentIndex)
                Keys.onDeletePressed: logic.removeLive(currentIndex)
                onActivated: (row) => screen.openLiveFavourite(row)
                onActiveFocusChanged: if (activeFocus) body.contentY = 0
                delegate: LiveFavTemplate {
                    required property int index
                    required property var model
                    name: model.name
                    icon: model.icon
                    onChosen: { liveStrip.currentIndex = index; screen.openLiveFavourite(index) }
                    onHeartClicked: logic.removeLive(index)
                }
            }
            ListBlock {
                id: movieStrip
                name: "movieFavourites"
                x: 15; width: parent.width - 30; height: screen.posterHeight
                horizontal: true
                spacing: 10
                model: logic.movieFavourites
                keys.upKey: () => liveStrip.forceActiveFocus(Qt.TabFocusReason)
                keys.downKey: () => seriesStrip.forceActiveFocus(Qt.TabFocusReason)
                KeyNavigation.tab: seriesStrip
                KeyNavigation.backtab: liveStrip
                keys.spaceKey: () => logic.removeMovie(currentIndex)
                Keys.onDeletePressed: logic.removeMovie(currentIndex)
                onActivated: (row) => screen.openMoviesFavourites()
                onActiveFocusChanged: if (activeFocus) body.contentY = Math.max(0, Math.min(y, body.contentHeight - body.height))
                delegate: FavouritePosterTile {
                    required property int index
                    required property var model
                    width: screen.posterWidth; height: screen.posterHeight
                    name: model.name
                    icon: model.icon
                    onChosen: screen.openMoviesFavourites()
                    onHeartClicked: logic.removeMovie(index)
                }
            }
            ListBlock {
                id: seriesStrip
                name: "seriesFavourites"
                x: 15; width: parent.width - 30; height: screen.posterHeight
                horizontal: true
                spacing: 10
                model: logic.seriesFavourites
                keys.upKey: () => movieStrip.forceActiveFocus(Qt.TabFocusReason)
                KeyNavigation.tab: screen.firstButton
                KeyNavigation.backtab: movieStrip
                keys.spaceKey: () => logic.removeSeries(currentIndex)
                Keys.onDeletePressed: logic.removeSeries(currentIndex)
                onActivated: (row) => screen.openSeriesFavourites()
                onActiveFocusChanged: if (activeFocus) body.contentY = Math.max(0, body.contentHeight - body.height)
                delegate: FavouritePosterTile {
                    required property int index
                    required property var model
                    width: screen.posterWidth; height: screen.posterHeight
                    name: model.name
                    icon: model.icon
                    onChosen: screen.openSeriesFavourites()
                    onHeartClicked: logic.removeSeries(index)
                }
            }
        }
    }
}
