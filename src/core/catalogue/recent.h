#pragma once

// Recently watched: "RECENT" copies of what was played, at most kRecentLimit per kind and account, newest
// (highest recentlyWatchedId) first; movies keep their resume position on every row of the movie, series
// the last episode watched, and each watched episode its own EPISODE row.
//
// The stores run in one transaction each and throw when they fail (CopyRows::NotApplicable when there is
// nothing to record); the mirrors bring the in-memory lists in step after a commit.

#include "catalogue/content_kind.h"
#include "catalogue/copy_rows.h"
#include "db/db_connection.h"

#include <QCoro/QCoroTask>

namespace Recent {

template<typename Item> struct Added
{
    bool added = false; // false: the item already had its "RECENT" row
    Item row;
    QList<qint64> dropped; // rows that made room under the limit
    int count = 0;
};

// Stores the copy (carrying its account) as the item's "RECENT" row unless the item already has one. The
// check, the limit and the insert run in one transaction, so two adds can neither both insert nor share a
// recentlyWatchedId.
template<typename Item> QCoro::Task<Added<Item>> add(DbConnection &connection, Item copy);

template<typename Item, typename Category>
void mirrorAdd(QList<Item> &items, QList<Category> &categories, const Added<Item> &out)
{
    CopyRows::removeCopies(items, Catalogue::kRecent, out.dropped);
    items.append(out.row);
    CopyRows::setCount(
        categories, Catalogue::ContentKind<Item>::account(out.row), Catalogue::kRecent, out.count);
}

struct Removed
{
    int count = 0;
    QString account; // empty: there was no such "RECENT" row
};

// Deletes one "RECENT" row by its id. Only "RECENT" rows are matched: the mark that calls this stands on
// them only, and a stale id must never take a catalogue row with it.
template<typename Item> QCoro::Task<Removed> remove(DbConnection &connection, qint64 id);

template<typename Item, typename Category>
void mirrorRemove(QList<Item> &items, QList<Category> &categories, qint64 id, const Removed &out)
{
    CopyRows::removeCopies(items, Catalogue::kRecent, { id });
    if (!out.account.isEmpty()) CopyRows::setCount(categories, out.account, Catalogue::kRecent, out.count);
}

// The episode fields of a series' "RECENT" row, taken from the episode last watched.
void takeEpisode(SeriesModel &series, const Episode &episode);

struct EpisodeAdded
{
    std::optional<Episode> newEpisode;
    std::optional<SeriesModel> newSeries;
    bool seriesMoved = false; // the existing "RECENT" row now names this episode
    QList<qint64> dropped;
    int count = 0;
    [[nodiscard]] bool changed() const { return newEpisode || newSeries || seriesMoved; }
};

// Records the episode (its position and length set; episode and series carry the account) and points
// the series' "RECENT" row at it, adding that row when the series has none.
QCoro::Task<EpisodeAdded> addEpisode(DbConnection &connection, Episode episode, SeriesModel series);
void mirrorEpisode(QList<Episode> &recentEpisodes, QList<SeriesModel> &series,
    QList<SeriesCategory> &categories, const SeriesModel &played, const Episode &episode,
    const EpisodeAdded &out);

// Writes the resume position and length into every row of the movie (by its stream id in its account).
QCoro::Task<void> saveMoviePosition(
    DbConnection &connection, QString account, qint64 streamId, double position, double length);
void mirrorMoviePosition(QList<MovieModel> &movies, const MovieModel &movie, double position, double length);

// The episode's position and length into its EPISODE row and into the series' "RECENT" row, in memory
// first: false when the episode or its series is not listed (nothing to save).
bool mirrorEpisodePosition(QList<Episode> &recentEpisodes, QList<SeriesModel> &series, const Episode &episode,
    const QString &account);
// The same in the file; queued at once, so the caller may notify before it waits.
DbJob<void> saveEpisodePosition(DbConnection &connection, Episode episode, QString account);

// The largest recentlyWatchedId of the account's "RECENT" rows in LIVE_CHANNEL, MOVIES or SERIES; 0 when
// there is none.
// The account's EPISODE rows of a series, in stored order.
QCoro::Task<QList<Episode>> episodesOf(DbConnection &connection, QString account, qint64 seriesId);
QCoro::Task<int> maxRecentlyWatchedId(DbConnection &connection, QString table, QString account);

} // namespace Recent
