// Recently watched: "RECENT" copies of what was played, at most kRecentLimit per kind and account, newest
// (highest recentlyWatchedId) first; movies keep their resume position on every row of the movie, series
// the last episode watched, and each watched episode its own EPISODE row.
#include "catalogue/copy_rows.h"
#include "state/database_helper.h"
#include "util/values.h"

#include <algorithm>

using namespace CopyRows;
using Values::opt;

namespace {

const QStringList &recentTables()
{
    static const QStringList tables
        = { QStringLiteral("LIVE_CHANNEL"), QStringLiteral("MOVIES"), QStringLiteral("SERIES") };
    return tables;
}

template<typename R> struct RecentAdd
{
    bool added = false;
    R row;
    QList<qint64> dropped;
    int count = 0;
};

// Stores the copy as the item's "RECENT" row unless the item already has one. The check, the limit and
// the insert run in one transaction, so two adds can neither both insert nor share a recentlyWatchedId.
template<typename R> RecentAdd<R> storeRecent(SqliteDb &db, R copy)
{
    using K = Kind<R>;
    const QString account = K::account(copy);
    const QVariant serverId = K::serverId(copy);
    if (!serverId.isValid()) throw DbError("the item has no server id");
    SqlTransaction tx(db);
    categoryRowId(db, K::categories, account, DbHelper::kRecent);
    RecentAdd<R> out;
    if (hasCopy(db, K::items, K::idColumn, account, serverId, DbHelper::kRecent)) return out;
    const qint64 max = maxRecentlyWatchedId(db, K::items, account);
    out.dropped = dropOldestRecent(db, K::items, account);
    copy.id.reset();
    copy.categoryId = DbHelper::kRecent;
    copy.recentlyWatchedId = max + 1;
    // The flag follows the item, whatever the row handed in showed.
    copy.isFav = hasCopy(db, K::items, K::idColumn, account, serverId, DbHelper::kFav) ? 1 : 0;
    copy.id = insertRow(db, K::items, copy.toMap());
    out.count = recount(db, K::items, K::categories, account, DbHelper::kRecent);
    tx.commit();
    out.added = true;
    out.row = copy;
    return out;
}

template<typename R, typename C>
void mirrorRecentAdd(QList<R> &items, QList<C> &categories, const RecentAdd<R> &out)
{
    removeCopies(items, DbHelper::kRecent, out.dropped);
    items.append(out.row);
    setCount(categories, Kind<R>::account(out.row), DbHelper::kRecent, out.count);
}

template<typename R> R withAccount(R copy)
{
    if (Kind<R>::account(copy).isEmpty()) Kind<R>::setAccount(copy, activeAccount());
    return copy;
}

template<typename R> QCoro::Task<std::optional<RecentAdd<R>>> addRecent(DbConnection &connection, R copy)
{
    try {
        // A named job, never a capturing lambda inside the co_await expression: g++ 12 miscompiles that
        // (the captures are read from the wrong place and destroyed twice). The same below.
        auto job = connection.run([copy](SqliteDb &db) { return storeRecent(db, copy); });
        co_return co_await job;
    } catch (const std::exception &e) {
        // Playback goes on; the item is simply not recorded.
        qCDebug(lcLibrary) << "not recorded as watched:" << e.what();
        co_return std::nullopt;
    }
}

struct RecentDelete
{
    int count = 0;
    QString account;
};

// Deletes one "RECENT" row by its id. Only "RECENT" rows are matched: the mark that calls this stands on
// them only, and a stale id must never take a catalogue row with it.
template<typename R, typename C>
QCoro::Task<std::optional<RecentDelete>> deleteRecent(DbConnection &connection, qint64 id)
{
    using K = Kind<R>;
    try {
        auto job = connection.run([id](SqliteDb &db) {
            SqlTransaction tx(db);
            RecentDelete out;
            const QVariant account
                = db.scalar(QStringLiteral("SELECT userid FROM %1 WHERE id=? AND categoryId=?").arg(K::items),
                    { qlonglong(id), DbHelper::kRecent });
            if (!account.isValid()) return out;
            out.account = account.toString();
            db.execute(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(K::items), { qlonglong(id) });
            out.count = recount(db, K::items, K::categories, out.account, DbHelper::kRecent);
            tx.commit();
            return out;
        });
        co_return co_await job;
    } catch (const std::exception &e) {
        qCDebug(lcLibrary) << "recently watched entry not removed:" << e.what();
        co_return std::nullopt;
    }
}

template<typename R, typename C>
void mirrorRecentDelete(QList<R> &items, QList<C> &categories, qint64 id, const RecentDelete &out)
{
    removeCopies(items, DbHelper::kRecent, { id });
    if (!out.account.isEmpty()) setCount(categories, out.account, DbHelper::kRecent, out.count);
}

// The episode fields of a series' "RECENT" row, taken from the episode last watched.
void takeEpisode(SeriesModel &series, const Episode &episode)
{
    series.sesasonId = episode.season;
    series.episodeId = QString::number(episode.episodeId.value_or(0));
    series.episodeName = episode.title;
    series.recentwatched = episode.recentWatched;
    series.episodelength = episode.episodeLength;
}

void writeEpisodeFields(SqliteDb &db, const QString &account, qint64 seriesId, const Episode &episode)
{
    db.execute(
        QStringLiteral(
            "UPDATE SERIES SET recentwatched=?, episodelength=?, episodeName=?, episodeId=?, sesasonId=? "
            "WHERE userid=? AND categoryId=? AND seriesId=?"),
        { episode.recentWatched, episode.episodeLength, episode.title,
            QString::number(episode.episodeId.value_or(0)), qlonglong(episode.season), account,
            DbHelper::kRecent, qlonglong(seriesId) });
}

struct EpisodeAdd
{
    std::optional<Episode> newEpisode;
    std::optional<SeriesModel> newSeries;
    bool seriesMoved = false; // the existing "RECENT" row now names this episode
    QList<qint64> dropped;
    int count = 0;
};

} // namespace

QCoro::Task<int> DbHelper::getMaxIdRecentWatch(QString table, QString accountKey)
{
    if (!recentTables().contains(table)) throw DbError("no recently watched rows in that table");
    auto job
        = db().run([table, accountKey](SqliteDb &db) { return maxRecentlyWatchedId(db, table, accountKey); });
    co_return int(co_await job);
}

QCoro::Task<bool> DbHelper::addRecentWatchLive(LiveChannel copy)
{
    auto task = addRecent(db(), withAccount(std::move(copy)));
    const auto out = co_await task;
    if (out && out->added) {
        mirrorRecentAdd(allLiveChannels, liveCategories, *out);
        touchLiveChannels();
        Q_EMIT notified();
    }
    co_return true;
}

QCoro::Task<bool> DbHelper::addRecentWatchMovie(MovieModel copy)
{
    auto task = addRecent(db(), withAccount(std::move(copy)));
    const auto out = co_await task;
    if (out && out->added) {
        mirrorRecentAdd(allMovies, movieCategories, *out);
        Q_EMIT notified();
    }
    co_return true;
}

QCoro::Task<bool> DbHelper::addRecentWatchEpisode(Episode episode, SeriesModel series)
{
    series = withAccount(std::move(series));
    const QString account = series.userid;
    if (!episode.userid || episode.userid->isEmpty()) episode.userid = account;
    std::optional<EpisodeAdd> result;
    try {
        auto job = db().run([episode, series, account](SqliteDb &db) mutable {
            SqlTransaction tx(db);
            categoryRowId(db, QStringLiteral("SERIES_CATEGORY"), account, kRecent);
            EpisodeAdd out;
            const bool known
                = db.scalar(QStringLiteral(
                                "SELECT COUNT(*) FROM EPISODE WHERE userid=? AND season=? AND episodeId=?"),
                        { *episode.userid, qlonglong(episode.season), opt(episode.episodeId) })
                      .toLongLong()
                > 0;
            if (!known) {
                episode.id.reset();
                episode.id = insertRow(db, QStringLiteral("EPISODE"), episode.toMap());
                out.newEpisode = episode;
            }
            const QVariant seriesId = qlonglong(series.seriesId);
            if (!hasCopy(
                    db, QStringLiteral("SERIES"), QStringLiteral("seriesId"), account, seriesId, kRecent)) {
                // Also when the episode was known: a series removed from "CONTINUE WATCHING" and played
                // again comes back, rather than staying out with its progress no longer saved.
                const qint64 max = maxRecentlyWatchedId(db, QStringLiteral("SERIES"), account);
                out.dropped = dropOldestRecent(db, QStringLiteral("SERIES"), account);
                series.id.reset();
                series.categoryId = kRecent;
                series.recentlyWatchedId = max + 1;
                series.isFav = hasCopy(db, QStringLiteral("SERIES"), QStringLiteral("seriesId"), account,
                                   seriesId, kFav)
                    ? 1
                    : 0;
                takeEpisode(series, episode);
                series.id = insertRow(db, QStringLiteral("SERIES"), series.toMap());
                out.newSeries = series;
                out.count = recount(
                    db, QStringLiteral("SERIES"), QStringLiteral("SERIES_CATEGORY"), account, kRecent);
            } else if (!known) {
                // A new episode of a series already listed: the row follows it and keeps its place.
                writeEpisodeFields(db, account, series.seriesId, episode);
                out.seriesMoved = true;
            }
            tx.commit();
            return out;
        });
        result = co_await job;
    } catch (const std::exception &e) {
        qCDebug(lcLibrary) << "episode not recorded as watched:" << e.what();
    }
    if (!result || (!result->newEpisode && !result->newSeries && !result->seriesMoved)) co_return true;
    if (result->newEpisode) recentEpisodes.append(*result->newEpisode);
    if (result->newSeries) {
        removeCopies(allSeries, kRecent, result->dropped);
        allSeries.append(*result->newSeries);
        setCount(seriesCategories, account, kRecent, result->count);
    } else if (result->seriesMoved) {
        for (SeriesModel &s : allSeries) {
            if (s.seriesId == series.seriesId && s.userid == account && s.categoryId == kRecent)
                takeEpisode(s, episode);
        }
    }
    Q_EMIT notified();
    co_return true;
}

QCoro::Task<void> DbHelper::updateRecentMovie(MovieModel movie, double position, double length)
{
    movie = withAccount(std::move(movie));
    // The lists change at once: the information screen the player returns to reads them right away.
    for (MovieModel &m : allMovies) {
        if (sameItem(m, movie)) {
            m.recentlyWatched = position;
            m.movielength = length;
        }
    }
    try {
        auto job
            = db().run([account = movie.userid, streamId = movie.streamId, position, length](SqliteDb &db) {
                  SqlTransaction tx(db);
                  db.execute(
                      QStringLiteral(
                          "UPDATE MOVIES SET recentlyWatched=?, movielength=? WHERE userid=? AND streamId=?"),
                      { position, length, account, qlonglong(streamId) });
                  tx.commit();
              });
        co_await job;
    } catch (const std::exception &e) {
        qCDebug(lcLibrary) << "resume position not saved:" << e.what();
    }
}

QCoro::Task<void> DbHelper::updateRecentEpisode(Episode episode)
{
    const QString account
        = (episode.userid && !episode.userid->isEmpty()) ? *episode.userid : activeAccount();
    const auto sameEpisode
        = [&](const Episode &e) { return e.season == episode.season && e.episodeId == episode.episodeId; };
    const auto seriesRow = [&](const SeriesModel &s) {
        return s.categoryId == kRecent && s.userid == account && s.seriesId == episode.seriesId.value_or(0);
    };
    if (std::none_of(recentEpisodes.cbegin(), recentEpisodes.cend(), sameEpisode)
        || std::none_of(allSeries.cbegin(), allSeries.cend(), seriesRow))
        co_return;
    for (Episode &e : recentEpisodes) {
        if (sameEpisode(e)) {
            e.recentWatched = episode.recentWatched;
            e.episodeLength = episode.episodeLength;
        }
    }
    for (SeriesModel &s : allSeries) {
        if (seriesRow(s)) takeEpisode(s, episode);
    }
    auto job = db().run([episode, account](SqliteDb &db) {
        SqlTransaction tx(db);
        db.execute(QStringLiteral("UPDATE EPISODE SET recentWatched=?, episodeLength=? WHERE userid=? AND "
                                  "season=? AND episodeId=?"),
            { episode.recentWatched, episode.episodeLength, account, qlonglong(episode.season),
                opt(episode.episodeId) });
        writeEpisodeFields(db, account, episode.seriesId.value_or(0), episode);
        tx.commit();
    });
    Q_EMIT notified();
    try {
        co_await job;
    } catch (const std::exception &e) {
        qCDebug(lcLibrary) << "episode position not saved:" << e.what();
    }
}

QCoro::Task<void> DbHelper::deleteRecentMovie(qint64 id)
{
    const auto out = co_await deleteRecent<MovieModel, MovieCategory>(db(), id);
    if (!out) co_return;
    mirrorRecentDelete(allMovies, movieCategories, id, *out);
    Q_EMIT notified();
}

QCoro::Task<void> DbHelper::deleteRecentSeries(qint64 id)
{
    // The series' EPISODE rows stay: played again later, its episodes resume where they were left.
    const auto out = co_await deleteRecent<SeriesModel, SeriesCategory>(db(), id);
    if (!out) co_return;
    mirrorRecentDelete(allSeries, seriesCategories, id, *out);
    Q_EMIT notified();
}

QCoro::Task<void> DbHelper::deleteRecentLive(qint64 id)
{
    const auto out = co_await deleteRecent<LiveChannel, LiveCategory>(db(), id);
    if (!out) co_return;
    mirrorRecentDelete(allLiveChannels, liveCategories, id, *out);
    touchLiveChannels();
    Q_EMIT notified();
}
