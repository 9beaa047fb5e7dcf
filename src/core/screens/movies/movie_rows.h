#pragma once

#include "records/model.h"
#include "screens/common/list_index.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

#include <QList>
#include <QString>

// What the movie screens share: the roles of their rows models (categories and movie tiles), the rating
// badge, and finding a movie row again by its key (its category and stream id: the same movie shows as a
// row of its category, of "ALL" by way of that row, and as its "FAV" and "RECENT" copies).
namespace MovieRows {
enum Role {
    NameRole = Qt::UserRole + 1,
    CountRole, // categories: totalChannel as text
    CategoryIdRole,
    IconRole, // streamIcon ("" when none)
    RatingRole, // the badge text, "" for no badge
    FavRole, // isFav == 1
    RecentRole, // a "CONTINUE WATCHING" row
    ProgressRole, // recentlyWatched / movielength in 0..1; -1 when never watched (no bar)
    StreamIdRole,
};
QHash<int, QByteArray> names();
QVariant categoryData(const MovieCategory &c, int role);
QVariant movieData(const MovieModel &m, int role);
// The rows models over the loaded categories and movies of the owner's database (its db(), which QML
// sets after construction, so it is read at each call).
template<typename Owner> RowsModel *categoriesModel(Owner *owner)
{
    return new RowsModel(
        names(),
        [owner](int at, int role) {
            const DbHelper *db = owner->db();
            return db && at < db->movieCategories.size() ? categoryData(db->movieCategories.at(at), role)
                                                         : QVariant();
        },
        owner);
}
template<typename Owner> RowsModel *moviesModel(Owner *owner)
{
    return new RowsModel(
        names(),
        [owner](int at, int role) {
            const DbHelper *db = owner->db();
            return db && at < db->allMovies.size() ? movieData(db->allMovies.at(at), role) : QVariant();
        },
        owner);
}

// The rating badge: the rating as a number with one decimal place ("7" reads "7.0"); none for "0", for
// an empty rating and for a text that is not a number ("n/A"): a badge must not show a made-up figure.
QString ratingBadge(const QString &rating);
// The progress bar's fraction, -1 when the movie was never watched.
double progress(const MovieModel &m);

// The position of the movie row with this key in the list; when that row is gone, another row of the
// same movie; -1 when the movie is gone.
int find(const QList<MovieModel> &list, const QString &categoryId, qint64 streamId);

// The query of the movies screen's grid and of the player's movie list (which ignores the search).
ListQuery gridQuery(const QString &search, const QString &categoryId, int sort);
} // namespace MovieRows
