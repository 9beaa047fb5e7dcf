import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zentora.Core 1.0

// A poster screen (movies, series): the categories at the left, their posters in a grid at the right, a
// search for each, the sort and the buttons home and to the settings. The kinds differ in data only: the
// screen logic, the names, the texts and the search fields of the shared state. The keyboard works like
// a TV remote: the grid has it on arrival; arrows move in the panel and the grid, Left/Right between
// them, Tab through the searches, buttons, panel and grid; a letter typed on a list searches it; Enter
// opens; Escape goes back.
ScreenPage {
    id: screen
    initialFocusItem: posterGrid
    property int startMode: 0
    // The kind's screen logic (a poster screen: MoviesScreen, SeriesScreen), made by the wrapper.
    required property QtObject logic
    // Names of the parts (tests find them by these): "<namePrefix>Grid", "<namePrefix>Search",
    // "<namePrefix>CategorySearch", "<namePrefix>CategoryList", "<buttonPrefix>HomeButton" ...
    required property string namePrefix
    required property string buttonPrefix
    property string panelName
    property string sortDialogName
    property string searchHint
    property string categoryHint: "Search Categories"
    // The kind's search texts in the shared state, and where an edit goes.
    property string searchText
    property string categorySearchText
    signal searchEdited(string text)
    signal categorySearchEdited(string text)
    // The sort choice marked when the dialog opens.
    property int sortValue: 0
    property string informationPage
    readonly property real iconSize: compact ? 35 : 45
    readonly property real tileWidth: compact ? 145 : 200
    readonly property real tileHeight: compact ? 170 : 270

    Connections {
        target: screen.logic
        function onItemsToTop() { scrollTop.restart() }
        function onInformationRequested(properties) { Nav.push(screen.informationPage, properties) }
        function onSelectionChanged() {
            if (screen.logic.selectedCatIndex < categoryList.count) categoryList.currentIndex = screen.logic.selectedCatIndex
        }
    }
    Timer { id: scrollTop; interval: 50; onTriggered: { posterGrid.currentIndex = 0; posterGrid.positionViewAtBeginning() } }

    Component.onCompleted: screen.logic.start()
    StackView.onRemoved: screen.logic.leave()

    UpperPanel {
        id: panel
        objectName: screen.panelName
        // The shared wordmark is drawn at its own size (80 high): the compact panel keeps room for it.
        height: screen.compact ? 85 : 100
        rightMargin: 10
        ReusableTextField {
            id: itemSearch
            objectName: screen.namePrefix + "Search"
            Layout.preferredWidth: 200
            Layout.preferredHeight: screen.compact ? 36 : 42
            Layout.rightMargin: 6
            hint: screen.searchHint
            keyAction: "done"
            text: screen.searchText
            onTextEdited: screen.searchEdited(text)
            onDone: posterGrid.forceActiveFocus()
            escapeTo: posterGrid
            KeyNavigation.tab: homeButton
            KeyNavigation.backtab: posterGrid
            Keys.onDownPressed: posterGrid.forceActiveFocus()
        }
        PlayerButton {
            id: homeButton
            objectName: screen.buttonPrefix + "HomeButton"
            KeyNavigation.tab: sortButton
            KeyNavigation.backtab: itemSearch
            KeyNavigation.left: itemSearch
            KeyNavigation.right: sortButton
            KeyNavigation.down: posterGrid
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("home.png")
            onTap: Nav.replaceAll("MyDashboard")
        }
        PlayerButton {
            id: sortButton
            objectName: screen.buttonPrefix + "SortButton"
            KeyNavigation.tab: settingsButton
            KeyNavigation.backtab: homeButton
            KeyNavigation.left: homeButton
            KeyNavigation.right: settingsButton
            KeyNavigation.down: posterGrid
            width: screen.iconSize; height: screen.iconSize; margin: 4
            image: Globals.image("sort.png")
            onTap: sortDialog.open()
        }
        PlayerButton {
            id: settingsButton
            objectName: screen.buttonPrefix + "SettingsButton"
            KeyNavigation.tab: categorySearch
            KeyNavigation.backtab: sortButton
            KeyNavigation.left: sortButton
            KeyNavigation.down: posterGrid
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
                objectName: screen.namePrefix + "CategorySearch"
                width: parent.width
                height: 50
                hint: screen.categoryHint
                keyAction: "done"
                text: screen.categorySearchText
                onTextEdited: screen.categorySearchEdited(text)
                onDone: categoryList.forceActiveFocus()
                escapeTo: categoryList
                KeyNavigation.tab: categoryList
                KeyNavigation.backtab: settingsButton
                KeyNavigation.up: itemSearch
                KeyNavigation.right: posterGrid
                Keys.onDownPressed: categoryList.forceActiveFocus()
            }
            ListBlock {
                id: categoryList
                name: screen.namePrefix + "CategoryList"
                width: parent.width
                height: columns.height - categorySearch.height - 6
                model: screen.logic.categories
                searchField: categorySearch
                KeyNavigation.tab: posterGrid
                KeyNavigation.backtab: categorySearch
                KeyNavigation.up: categorySearch
                KeyNavigation.right: posterGrid
                onActivated: (row) => screen.logic.chooseCategory(row)
                delegate: CategoryTemplate {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    name: model.name
                    countText: model.countText
                    rowIndex: index
                    selectedIndex: screen.logic.selectedCatIndex
                    compact: screen.compact
                    MouseArea { anchors.fill: parent; onClicked: { categoryList.currentIndex = index; screen.logic.chooseCategory(index) } }
                }
            }
        }

        ListBlock {
            id: posterGrid
            name: screen.namePrefix + "Grid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 2
            grid: true
            // Tiles at most this wide, as many as fit, the row filled.
            readonly property int columnCount: Math.max(1, Math.ceil(width / (screen.tileWidth + 10)))
            cellWidth: Math.floor(width / columnCount)
            cellHeight: screen.tileHeight + 10
            model: screen.logic.items
            searchField: itemSearch
            KeyNavigation.tab: itemSearch
            KeyNavigation.backtab: categoryList
            KeyNavigation.left: categoryList
            KeyNavigation.up: itemSearch
            onActivated: (row) => screen.logic.chooseItem(row)
            delegate: PosterTile {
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
                onChosen: { posterGrid.currentIndex = index; screen.logic.chooseItem(index) }
                onMarkClicked: model.recent ? screen.logic.clearRecent(index) : screen.logic.toggleFavourite(index)
            }
        }
    }

    SortDialog {
        id: sortDialog
        objectName: screen.sortDialogName
        logic: screen.logic
        value: screen.sortValue
        compact: screen.compact
        onClosed: posterGrid.forceActiveFocus()
    }
}
