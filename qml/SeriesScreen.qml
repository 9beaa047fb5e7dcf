import QtQuick
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Series: the poster screen over the series; a "CONTINUE WATCHING" tile is titled with the episode
// last watched.
PosterGridPage {
    id: screen
    objectName: "seriesScreen"
    logic: Logic.SeriesScreen {
        objectName: "seriesLogic"
        db: Db
        startMode: screen.startMode
    }
    namePrefix: "series"
    buttonPrefix: "series"
    panelName: "UpperMenuPanelSeries"
    sortDialogName: "sortSeriesDialog"
    searchHint: "Search Series"
    categoryHint: "Search Category"
    searchText: Db.searchSeries
    onSearchEdited: (text) => Db.searchSeries = text
    categorySearchText: Db.searchSeriesCat
    onCategorySearchEdited: (text) => Db.searchSeriesCat = text
    sortValue: Globals.seriesSortValue
    informationPage: "SeriesInformationScreen"
}
