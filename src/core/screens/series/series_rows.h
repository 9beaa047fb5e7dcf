#pragma once

#include "records/model.h"
#include "screens/common/rows_model.h"
#include "state/database_helper.h"

#include <QList>
#include <QString>
#include <QVector>

// What the series screens share: finding a series row again by its key, the seasons of the open series
// and the episodes of each (both held in the shared state while the series is open), and the rows models
// of the season bars and episode strips.
namespace SeriesRows {
enum Role {
    NameRole = Qt::UserRole + 1, // season: categoryName; episode: title
    ImageRole, // episode: movieImage ("" when none)
    ProgressRole, // episode: the watched part in 0..1; -1 when never watched (no bar)
};
QHash<int, QByteArray> names();

// The position of the series row with this key in the list; when that row is gone, another row of the
// same series; -1 when the series is gone.
int find(const QList<SeriesModel> &list, const QString &categoryId, qint64 seriesId);

// The positions in db.episodes of the episodes of the season at this position of db.seasons (each
// season holds the next totalChannel episodes); empty outside the bar.
QVector<int> episodesOfSeason(const DbHelper &db, int seasonPosition);
// The season's number, for the selection fields of the shared state: its key when that is a number,
// else its position (a season keyed by a text is chosen by its place in the bar).
int seasonNumber(const SeriesCategory &season, int position);
// The tile's bar of an episode: -1 when never watched.
double progress(const Episode &e);
// The same episode: season and episode id alike.
bool sameEpisode(const Episode &a, const Episode &b);

// The models over db.seasons and db.episodes (the owner's db() is read at each call).
template<typename Owner> RowsModel *seasonsModel(Owner *owner)
{
    return new RowsModel(
        names(),
        [owner](int at, int role) {
            const DbHelper *db = owner->db();
            if (!db || at >= db->seasons.size() || role != NameRole) return QVariant();
            return QVariant(db->seasons.at(at).categoryName.value_or(QString()));
        },
        owner);
}
QVariant episodeData(const Episode &e, int role);
template<typename Owner> RowsModel *episodesModel(Owner *owner)
{
    return new RowsModel(
        names(),
        [owner](int at, int role) {
            const DbHelper *db = owner->db();
            return db && at < db->episodes.size() ? episodeData(db->episodes.at(at), role) : QVariant();
        },
        owner);
}
// Shows the seasons and the episodes of one season in two models.
void showSeasons(RowsModel *model, const DbHelper &db);
void showEpisodes(RowsModel *model, const DbHelper &db, int seasonPosition);
} // namespace SeriesRows
