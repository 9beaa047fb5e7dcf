import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Movies: the categories at the left, their posters in a grid at the right, a search for each, the sort
// and the buttons home and to the settings. The keyboard works like a TV remote: the grid has it on
// arrival; arrows move in the panel and the grid, Left/Right between them, Tab through the searches,
// buttons, panel and grid; a letter typed on a list searches it; Enter opens; Escape goes back.
ScreenPage {
    id: screen
    objectName: "moviesScreen"
    initialFocusItem: movieGrid
    property int startMode: 0
    readonly property real iconSize: compact ? 35 : 45
    readonly property real tileWidth: compact ? 145 : 200
    readonly property real tileHeight: compact ? 170 : 270

    Logic.MoviesScreen {
        id: logic
        objectName: "moviesLogic"
        db: Db
        startMode: screen.startMode
        onMoviesToTop: scrollTop.restart()
        onInformationRequested: (properties) => Nav.push("MovieInformationScreen", properties)
        onSelectionChanged: if (selectedCatIndex < categoryList.count) categoryList.currentIndex = selectedCatIndex
    }
    Timer { id: scrollTop; interval: 50; onTriggered: { movieGrid.currentIndex = 0; movieGrid.positionViewAtBeginning() } }

    Component.onCompleted: logic.start()
    StackView.onRemoved: logic.leave()

    UpperPanel {
        id: panel
        objectName: "UpperMenuPanelMovies"
        // The shared wordmark is drawn at its own size (80 high): the compact panel keeps room for it.
        height: screen.compact ? 85 : 100
        rightMargin: 10
        ReusableTextField {
            id: movieSearch
            objectName: "movieSearch"
            Layout.preferredWidth: 200
            Layout.preferredHeight: screen.compact ? 36 : 42
            Layout.rightMargin: 6
            hint: "Search movies"
            keyAction: "done"
            text: Db.searchMovie
            onTextEdited: Db.searchMovie = text
            onDone: movieGrid.forceActiveFocus()
            KeyNavigation.tab: homeButton
            KeyNavigation.backtab: movieGrid
            Keys.onDownPressed: movieGrid.forceActiveFocus()
        }
        PlayerButton {
            id: homeButton
            objectName: "moviesHomeButton"
            KeyNavigation.tab: sortButton
            KeyNavigation.backtab: movieSearch
            KeyNavigation.left: movieSearch
            KeyNavigation.right: sortButton
            KeyNavigation.down: movieGrid
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("home.png")
            onTap: Nav.replaceAll("MyDashboard")
        }
        PlayerButton {
            id: sortButton
            objectName: "moviesSortButton"
            KeyNavigation.tab: settingsButton
            KeyNavigation.backtab: homeButton
            KeyNavigation.left: homeButton
            KeyNavigation.right: settingsButton
            KeyNavigation.down: movieGrid
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("sort.png")
            onTap: sortDialog.open()
        }
        PlayerButton {
            id: settingsButton
            objectName: "moviesSettingsButton"
            KeyNavigation.tab: categorySearch
            KeyNavigation.backtab: sortButton
            KeyNavigation.left: sortButton
            KeyNavigation.down: movieGrid
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("settings.png")
            onTap: Nav.push("SettingsScreen")
        }
    }

    RowLayout {
        id: columns
        anchors.top: panel.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        spacing: 10

        Column {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            spacing: 6
            ReusableTextField {
                id: categorySearch
                objectName: "movieCategorySearch"
                width: parent.width
                height: 50
                hint: "Search Categories"
                keyAction: "done"
                text: Db.searchMovieCategory
                onTextEdited: Db.searchMovieCategory = text
                onDone: categoryList.forceActiveFocus()
                KeyNavigation.tab: categoryList
                KeyNavigation.backtab: settingsButton
                KeyNavigation.up: movieSearch
                KeyNavigation.right: movieGrid
                Keys.onDownPressed: categoryList.forceActiveFocus()
            }
            ListBlock {
                id: categoryList
                name: "movieCategoryList"
                width: parent.width
                height: columns.height - categorySearch.height - 6
                model: logic.moviesCategories
                searchField: categorySearch
                KeyNavigation.tab: movieGrid
                KeyNavigation.backtab: categorySearch
                KeyNavigation.up: categorySearch
                KeyNavigation.right: movieGrid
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

        ListBlock {
            id: movieGrid
            name: "movieGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 2
            grid: true
            // Tiles at most this wide, as many as fit, the row filled.
            readonly property int columnCount: Math.max(1, Math.ceil(width / (screen.tileWidth + 10)))
            cellWidth: Math.floor(width / columnCount)
            cellHeight: screen.tileHeight + 10
            model: logic.movies
            searchField: movieSearch
            KeyNavigation.tab: movieSearch
            KeyNavigation.backtab: categoryList
            KeyNavigation.left: categoryList
            KeyNavigation.up: movieSearch
            onActivated: (row) => logic.chooseMovie(row)
            delegate: MovieTile {
                required property int index
                required property var model
                width: GridView.view.cellWidth
                height: GridView.view.cellHeight
                name: model.name
                icon: model.icon
                rating: model.rating
                fav: model.fav
                recent: model.recent
                progress: model.progress
                compact: screen.compact
                onChosen: { movieGrid.currentIndex = index; logic.chooseMovie(index) }
                onMarkClicked: model.recent ? logic.clearRecent(index) : logic.toggleFavourite(index)
            }
        }
    }

    SortDialog {
        id: sortDialog
        objectName: "sortMovieDialog"
        logic: logic
        value: Globals.movieSortValue
        compact: screen.compact
        onClosed: movieGrid.forceActiveFocus()
    }
}
