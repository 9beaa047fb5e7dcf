#pragma once

#include "screens/common/poster_grid_screen.h"

// The movies screen: the poster screen over the movies. A chosen movie opens its information screen
// with the movie row's key, the category chosen and the two positions.
class MoviesScreen : public PosterGridScreenOf<MovieModel>
{
    Q_OBJECT

public:
    explicit MoviesScreen(QObject *parent = nullptr);
    ~MoviesScreen() override;

    [[nodiscard]] RowsModel *moviesCategories() { return categories(); }
    [[nodiscard]] RowsModel *movies() { return items(); }
    [[nodiscard]] QList<MovieModel> shownMovies() { return shownItems(); }
    void chooseMovie(int row) { chooseItem(row); }

    [[nodiscard]] QVariantMap informationProperties(int row) override;
};
