/*
 * Finds things in the shared state's flat lists and fills the season and episode models from them.
 * The episodes of all seasons lie in one list, and episodesOfSeason() cuts out a season's share by
 * adding up the counts before it. The models hold positions in those lists, not copies of the
 * records, so showSeasons() and showEpisodes() have to run again when the lists change.
 */
#include "screens/series/series_rows.h"

#include "screens/common/list_index.h"
#include "screens/common/poster_rows.h"
#include "screens/common/row_identity.h"

namespace SeriesRows {

QHash<int, QByteArray> names()
{
    return { { NameRole, "name" }, { ImageRole, "image" }, { ProgressRole, "progress" } };
}

int find(const QList<SeriesModel> &list, const QString &categoryId, qint64 seriesId)
{
    // The row itself; when it went (a favourite removed, a "CONTINUE WATCHING" row cleared), the series'
    // own row, else any copy of it.
    int own = -1;
    int copy = -1;
    for (int i = 0; i < list.size(); ++i) {
        const SeriesModel &s = list.at(i);
        if (s.seriesId != seriesId) continue;
        const QString category = s.categoryId.value_or(QString());
        // The exact key wins at once. Otherwise the first row outside the copy categories is
        // preferred over the first row of any kind: with a copy at 2 and the series' own row at 9,
        // the answer is 9; with only the copy it is 2.
        if (category == categoryId) return i;
        if (own < 0 && !ListIndexCore::isCopyCategory(category)) own = i;
        if (copy < 0) copy = i;
    }
    return own >= 0 ? own : copy;
}

QVector<int> episodesOfSeason(const DbHelper &db, int seasonPosition)
{
    QVector<int> out;
    if (seasonPosition < 0 || seasonPosition >= db.seasons.size()) return out;
    qsizetype first = 0;
    for (int i = 0; i < seasonPosition; ++i)
        first += qsizetype(db.seasons.at(i).totalChannel);
    // With counts 10, 8 and 6, position 1 gives first 10 and end 18, so rows 10 to 17. If only 15
    // episodes are loaded, end drops to 15, which keeps the positions valid for at().
    const qsizetype end
        = std::min(first + qsizetype(db.seasons.at(seasonPosition).totalChannel), db.episodes.size());
    for (qsizetype i = first; i < end; ++i)
        out.append(int(i));
    return out;
}

int seasonNumber(const SeriesCategory &season, int position)
{
    bool ok = false;
    // " 3 " gives 3 at whatever position; a text key or an absent one fails to parse, so at
    // position 4 it gives 4.
    const int n = season.categoryId.value_or(QString()).trimmed().toInt(&ok);
    return ok ? n : position;
}

double progress(const Episode &e)
{
    return PosterRows::progress(e.recentWatched, e.episodeLength);
}

bool sameEpisode(const Episode &a, const Episode &b)
{
    return a.season == b.season && a.episodeId == b.episodeId;
}

QVariant episodeData(const Episode &e, int role)
{
    switch (role) {
    case NameRole:
        return e.title;
    case ImageRole:
        return e.movieImage.value_or(QString());
    case ProgressRole:
        return progress(e);
    default:
        return {};
    }
}

void showSeasons(RowsModel *model, const DbHelper &db)
{
    QVector<int> rows;
    for (int i = 0; i < db.seasons.size(); ++i)
        rows.append(i);
    const auto &list = db.seasons;
    // The first function hashes what identifies a season, the second the text its tile shows.
    model->setRows(rows,
        RowIdentityOf([&list](int at) { return quint64(qHash(list.at(at).categoryId.value_or(QString()))); },
            [&list](int at) { return quint64(qHash(list.at(at).categoryName.value_or(QString()))); }));
}

void showEpisodes(RowsModel *model, const DbHelper &db, int seasonPosition)
{
    const auto &list = db.episodes;
    model->setRows(episodesOfSeason(db, seasonPosition),
        RowIdentityOf(
            [&list](int at) {
                const Episode &e = list.at(at);
                return quint64(qHashMulti(0, e.season, e.episodeId.value_or(0)));
            },
            [&list](int at) {
                const Episode &e = list.at(at);
                // Covers the values episodeData() draws on. The position and length stand in for
                // the progress bar, so a saved position changes this hash while the identity above
                // stays the same.
                return quint64(qHashMulti(
                    0, e.title, e.movieImage.value_or(QString()), e.recentWatched, e.episodeLength));
            }));
}

} // namespace SeriesRows
