/*
 * Stores what was watched in the database and brings the loaded lists in step with it. Each store
 * queues a job on the connection that does its reads and writes in one transaction and hands back
 * a small result saying what changed. The caller passes that result to the matching mirror, which
 * replays it on the lists without asking the database again. Episode progress can run the other
 * way round: mirrorEpisodePosition decides whether there is anything to save, and
 * saveEpisodePosition then writes it.
 */
#include "catalogue/recent.h"

#include "db/table_ops.h"
#include "util/values.h"

#include <algorithm>

using namespace Catalogue;
using namespace CopyRows;
using Values::opt;

namespace {

// Rewrites the episode fields of the series' "RECENT" row only; its catalogue and "FAV" rows are
// left alone, and a series without a "RECENT" row changes nothing. It opens no transaction, since
// both callers already hold one. The fields must stay the same as those in takeEpisode, or the
// stored row and the loaded one drift apart.
void writeEpisodeFields(SqliteDb &db, const QString &account, qint64 seriesId, const Episode &episode)
{
    using K = ContentKind<SeriesModel>;
    db.execute(QStringLiteral("UPDATE %1 SET recentwatched=?, episodelength=?, episodeName=?, episodeId=?, "
                              "sesasonId=? WHERE userid=? AND categoryId=? AND %2=?")
                   .arg(K::itemTable, K::idColumn),
        { episode.recentWatched, episode.episodeLength, episode.title,
            QString::number(episode.episodeId.value_or(0)), qlonglong(episode.season), account, kRecent,
            qlonglong(seriesId) });
}

} // namespace

namespace Recent {

// The copy is turned into the "RECENT" row inside the job: it loses its old id and takes the
// "RECENT" category and the next place in the order.
template<typename Item> QCoro::Task<Added<Item>> add(DbConnection &connection, Item copy)
{
    using K = ContentKind<Item>;
    // A named job, never a capturing lambda inside the co_await expression: g++ 12 miscompiles that (the
    // captures are read from the wrong place and destroyed twice). The same below.
    auto job = connection.run([copy](SqliteDb &db) mutable {
        const QString account = K::account(copy);
        const QVariant serverId = identityValue(copy);
        if (!serverId.isValid()) throw NotApplicable("the item has no server id");
        SqlTransaction tx(db);
        categoryRowId(db, K::categoryTable, account, kRecent);
        Added<Item> out;
        // Leaves before anything is dropped, so playing a listed item again neither pushes out
        // another row nor moves the item up. The result then says added false with nothing
        // dropped.
        if (hasCopy(db, K::itemTable, K::idColumn, account, serverId, kRecent)) return out;
        // Read before the oldest rows go, so the new number is above every number in use, dropped
        // rows included: with a highest of 7 the new row gets 8, with no rows it gets 1.
        const qint64 max = CopyRows::maxRecentlyWatchedId(db, K::itemTable, account);
        out.dropped = dropOldestRecent(db, K::itemTable, account);
        // The copy came from a row that stays in the table, so the new row needs an id of its own.
        copy.id.reset();
        K::setCategory(copy, kRecent);
        copy.recentlyWatchedId = max + 1;
        // The flag follows the item, whatever the row handed in showed.
        copy.isFav = hasCopy(db, K::itemTable, K::idColumn, account, serverId, kFav) ? 1 : 0;
        copy.id = TableOps::insertRow(db, K::itemTable, copy.toMap());
        // Counted after both the drop and the insert, so that the one number covers both.
        out.count = recount(db, K::itemTable, K::categoryTable, account, kRecent);
        tx.commit();
        out.added = true;
        out.row = copy;
        return out;
    });
    co_return co_await job;
}

// The template bodies are in this source file and the header only declares them, so another item
// type links only once it is instantiated here too.
template QCoro::Task<Added<LiveChannel>> add<LiveChannel>(DbConnection &, LiveChannel);
template QCoro::Task<Added<MovieModel>> add<MovieModel>(DbConnection &, MovieModel);
template QCoro::Task<Added<SeriesModel>> add<SeriesModel>(DbConnection &, SeriesModel);

template<typename Item> QCoro::Task<Removed> remove(DbConnection &connection, qint64 id)
{
    using K = ContentKind<Item>;
    auto job = connection.run([id](SqliteDb &db) {
        SqlTransaction tx(db);
        Removed out;
        // Looks the row up by id and category together, which yields the account for the recount
        // and proves that the row is a "RECENT" one. The delete below goes by id alone and relies
        // on this check.
        const QVariant account
            = db.scalar(QStringLiteral("SELECT userid FROM %1 WHERE id=? AND categoryId=?").arg(K::itemTable),
                { qlonglong(id), kRecent });
        // The empty account tells mirrorRemove to leave the category count as it is.
        if (!account.isValid()) return out;
        out.account = account.toString();
        TableOps::deleteById(db, K::itemTable, id);
        out.count = recount(db, K::itemTable, K::categoryTable, out.account, kRecent);
        tx.commit();
        return out;
    });
    co_return co_await job;
}

template QCoro::Task<Removed> remove<LiveChannel>(DbConnection &, qint64);
template QCoro::Task<Removed> remove<MovieModel>(DbConnection &, qint64);
template QCoro::Task<Removed> remove<SeriesModel>(DbConnection &, qint64);

// A missing episode id becomes the text "0", as in writeEpisodeFields. The series' place in the
// list, recentlyWatchedId, is not touched.
void takeEpisode(SeriesModel &series, const Episode &episode)
{
    series.sesasonId = episode.season;
    series.episodeId = QString::number(episode.episodeId.value_or(0));
    series.episodeName = episode.title;
    series.recentwatched = episode.recentWatched;
    series.episodelength = episode.episodeLength;
}

// Whether the episode is stored and whether the series is listed are decided separately. A new
// episode is always inserted; an unlisted series always gets a row; a listed one is rewritten only
// for a new episode. A known episode of a listed series writes neither, and changed() is then
// false.
QCoro::Task<EpisodeAdded> addEpisode(DbConnection &connection, Episode episode, SeriesModel series)
{
    using K = ContentKind<SeriesModel>;
    auto job = connection.run([episode, series](SqliteDb &db) mutable {
        const QString account = series.userid.toString();
        SqlTransaction tx(db);
        categoryRowId(db, K::categoryTable, account, kRecent);
        EpisodeAdded out;
        const bool known
            = db.scalar(QStringLiteral(
                            "SELECT COUNT(*) FROM EPISODE WHERE userid=? AND season=? AND episodeId=?"),
                    { episode.userid.value_or(account), qlonglong(episode.season), opt(episode.episodeId) })
                  .toLongLong()
            > 0;
        if (!known) {
            episode.id.reset();
            episode.id = TableOps::insertRow(db, QStringLiteral("EPISODE"), episode.toMap());
            out.newEpisode = episode;
        }
        const QVariant seriesId = qlonglong(series.seriesId);
        if (!hasCopy(db, K::itemTable, K::idColumn, account, seriesId, kRecent)) {
            // Also when the episode was known: a series removed from "CONTINUE WATCHING" and played again
            // comes back, rather than staying out with its progress no longer saved.
            const qint64 max = CopyRows::maxRecentlyWatchedId(db, K::itemTable, account);
            out.dropped = dropOldestRecent(db, K::itemTable, account);
            series.id.reset();
            series.categoryId = kRecent;
            series.recentlyWatchedId = max + 1;
            series.isFav = hasCopy(db, K::itemTable, K::idColumn, account, seriesId, kFav) ? 1 : 0;
            // Must come before the insert, which writes the row from the series' fields as they
            // stand.
            takeEpisode(series, episode);
            series.id = TableOps::insertRow(db, K::itemTable, series.toMap());
            out.newSeries = series;
            out.count = recount(db, K::itemTable, K::categoryTable, account, kRecent);
        } else if (!known) {
            // A new episode of a series already listed: the row follows it and keeps its place.
            writeEpisodeFields(db, account, series.seriesId, episode);
            // The count stays 0 here because no row came or went; mirrorEpisode does not read it
            // in this case.
            out.seriesMoved = true;
        }
        tx.commit();
        return out;
    });
    co_return co_await job;
}

// The new episode is handled on its own, while a new series row and a moved one exclude each
// other. The dropped rows leave the list before the new one is appended, as in the table.
void mirrorEpisode(QList<Episode> &recentEpisodes, QList<SeriesModel> &series,
    QList<SeriesCategory> &categories, const SeriesModel &played, const Episode &episode,
    const EpisodeAdded &out)
{
    if (out.newEpisode) recentEpisodes.append(*out.newEpisode);
    if (out.newSeries) {
        removeCopies(series, kRecent, out.dropped);
        series.append(*out.newSeries);
        setCount(categories, played.userid.toString(), kRecent, out.count);
    } else if (out.seriesMoved) {
        for (SeriesModel &s : series) {
            if (s.seriesId == played.seriesId && s.userid == played.userid && s.categoryId == kRecent)
                takeEpisode(s, episode);
        }
    }
}

QCoro::Task<void> saveMoviePosition(
    DbConnection &connection, QString account, qint64 streamId, double position, double length)
{
    using K = ContentKind<MovieModel>;
    auto job = connection.run([account, streamId, position, length](SqliteDb &db) {
        SqlTransaction tx(db);
        // No category in the condition, so the catalogue row and its copies all resume at the same
        // position.
        db.execute(QStringLiteral("UPDATE %1 SET recentlyWatched=?, movielength=? WHERE userid=? AND %2=?")
                       .arg(K::itemTable, K::idColumn),
            { position, length, account, qlonglong(streamId) });
        tx.commit();
    });
    co_await job;
}

void mirrorMoviePosition(QList<MovieModel> &movies, const MovieModel &movie, double position, double length)
{
    for (MovieModel &m : movies) {
        if (sameItem(m, movie)) {
            m.recentlyWatched = position;
            m.movielength = length;
        }
    }
}

bool mirrorEpisodePosition(QList<Episode> &recentEpisodes, QList<SeriesModel> &series, const Episode &episode,
    const QString &account)
{
    const auto sameEpisode
        = [&](const Episode &e) { return e.season == episode.season && e.episodeId == episode.episodeId; };
    const auto seriesRow = [&](const SeriesModel &s) {
        return s.categoryId == kRecent && s.userid == account && s.seriesId == episode.seriesId.value_or(0);
    };
    // Both lists are checked before either is written, so a false result leaves them untouched and
    // the episode and series never show different progress.
    if (std::none_of(recentEpisodes.cbegin(), recentEpisodes.cend(), sameEpisode)
        || std::none_of(series.cbegin(), series.cend(), seriesRow))
        return false;
    for (Episode &e : recentEpisodes) {
        if (sameEpisode(e)) {
            e.recentWatched = episode.recentWatched;
            e.episodeLength = episode.episodeLength;
        }
    }
    for (SeriesModel &s : series) {
        if (seriesRow(s)) takeEpisode(s, episode);
    }
    return true;
}

// The job holds its own copies of the episode and account, so the caller's may change or go away
// while it waits in the queue.
DbJob<void> saveEpisodePosition(DbConnection &connection, Episode episode, QString account)
{
    return connection.run([episode, account](SqliteDb &db) {
        SqlTransaction tx(db);
        db.execute(QStringLiteral("UPDATE EPISODE SET recentWatched=?, episodeLength=? WHERE userid=? AND "
                                  "season=? AND episodeId=?"),
            { episode.recentWatched, episode.episodeLength, account, qlonglong(episode.season),
                opt(episode.episodeId) });
        // Same transaction as the EPISODE row, so the two positions are stored together or not at
        // all.
        writeEpisodeFields(db, account, episode.seriesId.value_or(0), episode);
        tx.commit();
    });
}

QCoro::Task<QList<Episode>> episodesOf(DbConnection &connection, QString account, qint64 seriesId)
{
    auto job = connection.run([account, seriesId](SqliteDb &db) {
        SqlTransaction tx(db);
        QList<Episode> out;
        for (const SqlRow &row :
            db.query(QStringLiteral("SELECT * FROM EPISODE WHERE userid=? AND seriesId=?"),
                { account, qlonglong(seriesId) }))
            out.append(Episode::fromMap(row));
        tx.commit();
        return out;
    });
    co_return co_await job;
}

QCoro::Task<int> maxRecentlyWatchedId(DbConnection &connection, QString table, QString account)
{
    // The table arrives as a plain string, so only the three content tables are let through;
    // EPISODE, for one, is refused. As this is a coroutine, the caller meets the error when it
    // awaits the task.
    if (table != ContentKind<LiveChannel>::itemTable && table != ContentKind<MovieModel>::itemTable
        && table != ContentKind<SeriesModel>::itemTable)
        throw DbError("no recently watched rows in that table");
    auto job = connection.run(
        [table, account](SqliteDb &db) { return CopyRows::maxRecentlyWatchedId(db, table, account); });
    co_return int(co_await job);
}

} // namespace Recent
