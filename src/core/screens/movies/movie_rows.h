#pragma once

#include "records/model.h"
#include "screens/common/list_index.h"
#include "screens/common/poster_rows.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

#include <QList>
#include <QString>

// What the movie screens share: their rows models (categories and movie tiles, as the poster screens
// make them), and finding a movie row again by its key (its category and stream id: the same movie shows
// as a row of its category, of "ALL" by way of that row, and as its "FAV" and "RECENT" copies).
namespace MovieRows {
using PosterRows::progress;
using PosterRows::ratingBadge;
template<typename Owner> RowsModel *categoriesModel(Owner *owner)
{
    return PosterRows::categoriesModel<MovieModel>(owner);
}
template<typename Owner> RowsModel *moviesModel(Owner *owner)
{
    return PosterRows::itemsModel<MovieModel>(owner);
}

// The position of the movie row with this key in the list; when that row is gone, another row of the
// same movie; -1 when the movie is gone.
int find(const QList<MovieModel> &list, const QString &categoryId, qint64 streamId);

// The query of the movies screen's grid and of the player's movie list (which ignores the search).
ListQuery gridQuery(const QString &search, const QString &categoryId, int sort);
} // namespace MovieRows
