import QtQuick
import Zentora.Core 1.0
import Zentora.Screens 1.0 as Logic
import "widgets"

// Movies: the poster screen over the movies.
PosterGridPage {
    id: screen
    objectName: "moviesScreen"
    logic: Logic.MoviesScreen {
        objectName: "moviesLogic"
        db: Db
        startMode: screen.startMode
    }
    namePrefix: "movie"
    buttonPrefix: "movies"
    panelName: "UpperMenuPanelMovies"
    sortDialogName: "sortMovieDialog"
    searchHint: "Search movies"
    searchText: Db.searchMovie
    onSearchEdited: (text) => Db.searchMovie = text
    categorySearchText: Db.searchMovieCategory
    onCategorySearchEdited: (text) => Db.searchMovieCategory = text
    sortValue: Globals.movieSortValue
    informationPage: "MovieInformationScreen"
}
