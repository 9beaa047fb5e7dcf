// Favourites and recently watched: the statements are catalogue/'s; here they meet the lists, the
// category counts, setFav and the active account.
#include "catalogue/favourites.h"
#include "catalogue/recent.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "state/kind_lists.h"

using Catalogue::ContentKind;

namespace {

QString activeAccount()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

// Records without an account take the active one (the callers' copies normally carry it already).
template<typename Item> Item withAccount(Item copy)
{
    if (ContentKind<Item>::account(copy).isEmpty()) ContentKind<Item>::setAccount(copy, activeAccount());
    return copy;
}

const QString kFavouriteNotSaved = QStringLiteral("Could not save the favourite");
const QString kRecentNotSaved = QStringLiteral("Could not update CONTINUE WATCHING");
const QString kPositionNotSaved = QStringLiteral("Could not save the playback position");

// A write of the user's own data that did not happen: logged and shown on the message bar. Nothing to do
// is no failure: the kind's catalogue was never stored, or the item has no server id.
void writeFailed(const QString &message, const std::exception &e)
{
    if (dynamic_cast<const CopyRows::NotApplicable *>(&e)) {
        qCDebug(lcLibrary).noquote() << message << "(nothing to write):" << e.what();
        return;
    }
    GlobalMethodsVarialbles::instance().reportWriteFailure(message, QString::fromUtf8(e.what()));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Favourites

template<typename Item> QCoro::Task<void> DbHelper::toggleFavourite(Item copy)
{
    copy = withAccount(std::move(copy));
    Favourites::Toggled out;
    try {
        out = co_await Favourites::toggle(db(), copy);
    } catch (const std::exception &e) {
        writeFailed(kFavouriteNotSaved, e);
        co_return;
    }
    Favourites::mirror(KindLists<Item>::items(*this), KindLists<Item>::categories(*this), copy, out);
    KindLists<Item>::changed(*this);
    // A channel has no information screen, so its toggle leaves setFav alone.
    if constexpr (!std::is_same_v<Item, LiveChannel>) m_setFav = out.added ? 1 : 0;
    Q_EMIT notified();
}

QCoro::Task<void> DbHelper::addRemoveFavLive(LiveChannel copy)
{
    return toggleFavourite(std::move(copy));
}

QCoro::Task<void> DbHelper::addRemoveFavMovie(MovieModel copy)
{
    return toggleFavourite(std::move(copy));
}

QCoro::Task<void> DbHelper::addRemoveFavSeries(SeriesModel copy)
{
    return toggleFavourite(std::move(copy));
}

QList<LiveChannel> DbHelper::liveChannelAllFav() const
{
    return Favourites::unlocked(allLiveChannels);
}

QList<MovieModel> DbHelper::moviesAllFav() const
{
    return Favourites::unlocked(allMovies);
}

QList<SeriesModel> DbHelper::seriesAllFav() const
{
    return Favourites::unlocked(allSeries);
}

// ---------------------------------------------------------------------------------------------------
// Recently watched

QCoro::Task<int> DbHelper::getMaxIdRecentWatch(QString table, QString accountKey)
{
    return Recent::maxRecentlyWatchedId(db(), std::move(table), std::move(accountKey));
}

template<typename Item> QCoro::Task<bool> DbHelper::addRecent(Item copy)
{
    Recent::Added<Item> out;
    try {
        out = co_await Recent::add(db(), withAccount(std::move(copy)));
    } catch (const std::exception &e) {
        // Playback goes on; the item is simply not recorded.
        writeFailed(kRecentNotSaved, e);
        co_return true;
    }
    if (out.added) {
        Recent::mirrorAdd(KindLists<Item>::items(*this), KindLists<Item>::categories(*this), out);
        KindLists<Item>::changed(*this);
        Q_EMIT notified();
    }
    co_return true;
}

QCoro::Task<bool> DbHelper::addRecentWatchLive(LiveChannel copy)
{
    return addRecent(std::move(copy));
}

QCoro::Task<bool> DbHelper::addRecentWatchMovie(MovieModel copy)
{
    return addRecent(std::move(copy));
}

QCoro::Task<bool> DbHelper::addRecentWatchEpisode(Episode episode, SeriesModel series)
{
    series = withAccount(std::move(series));
    if (!episode.userid || episode.userid->isEmpty()) episode.userid = series.userid;
    Recent::EpisodeAdded out;
    try {
        out = co_await Recent::addEpisode(db(), episode, series);
    } catch (const std::exception &e) {
        writeFailed(kRecentNotSaved, e);
        co_return true;
    }
    if (!out.changed()) co_return true;
    Recent::mirrorEpisode(recentEpisodes, allSeries, seriesCategories, series, episode, out);
    touchSeries();
    Q_EMIT notified();
    co_return true;
}

QCoro::Task<void> DbHelper::updateRecentMovie(MovieModel movie, double position, double length)
{
    movie = withAccount(std::move(movie));
    // The lists change at once: the information screen the player returns to reads them right away.
    Recent::mirrorMoviePosition(allMovies, movie, position, length);
    touchMovies();
    try {
        co_await Recent::saveMoviePosition(db(), movie.userid, movie.streamId, position, length);
    } catch (const std::exception &e) {
        writeFailed(kPositionNotSaved, e);
    }
}

QCoro::Task<void> DbHelper::updateRecentEpisode(Episode episode)
{
    const QString account
        = (episode.userid && !episode.userid->isEmpty()) ? *episode.userid : activeAccount();
    if (!Recent::mirrorEpisodePosition(recentEpisodes, allSeries, episode, account)) co_return;
    touchSeries();
    auto job = Recent::saveEpisodePosition(db(), episode, account);
    Q_EMIT notified();
    try {
        co_await job;
    } catch (const std::exception &e) {
        writeFailed(kPositionNotSaved, e);
    }
}

QCoro::Task<QList<Episode>> DbHelper::getRecentlyWatchedEpisode(qint64 seriesId)
{
    QList<Episode> list = co_await Recent::episodesOf(db(), activeAccount(), seriesId);
    recentEpisodes = list;
    co_return list;
}

template<typename Item> QCoro::Task<void> DbHelper::deleteRecent(qint64 id)
{
    Recent::Removed out;
    try {
        out = co_await Recent::remove<Item>(db(), id);
    } catch (const std::exception &e) {
        writeFailed(kRecentNotSaved, e);
        co_return;
    }
    Recent::mirrorRemove(KindLists<Item>::items(*this), KindLists<Item>::categories(*this), id, out);
    KindLists<Item>::changed(*this);
    Q_EMIT notified();
}

QCoro::Task<void> DbHelper::deleteRecentMovie(qint64 id)
{
    return deleteRecent<MovieModel>(id);
}

QCoro::Task<void> DbHelper::deleteRecentSeries(qint64 id)
{
    // The series' EPISODE rows stay: played again later, its episodes resume where they were left.
    return deleteRecent<SeriesModel>(id);
}

QCoro::Task<void> DbHelper::deleteRecentLive(qint64 id)
{
    return deleteRecent<LiveChannel>(id);
}
