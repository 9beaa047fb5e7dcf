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

// A heart changes the lists at once and is written after, on the connection's worker: with a big
// catalogue the write (finding the item's rows, the flags, the count) takes hundreds of milliseconds,
// which the user would otherwise wait for. The write still decides from the stored rows (so quick taps
// alternate even when the copy handed in is stale); when the last write of the item has ended, the lists
// are brought to what the file holds: a failed write takes the change back and says so.
template<typename Item> QCoro::Task<void> DbHelper::toggleFavourite(Item copy)
{
    using K = ContentKind<Item>;
    copy = withAccount(std::move(copy));
    const auto identity = K::identity(copy);
    if (!identity) {
        qCDebug(lcLibrary).noquote() << kFavouriteNotSaved << "(nothing to write): the item has no server id";
        co_return;
    }
    auto &items = KindLists<Item>::items(*this);
    auto &categories = KindLists<Item>::categories(*this);
    const QString key
        = K::itemTable + QLatin1Char('/') + K::account(copy) + QLatin1Char('/') + QString::number(*identity);
    // The item's rows, found in the list's identity column (a scan of 200,000 records took milliseconds,
    // paid before the heart could be drawn); one look serves both the decision and the change.
    const auto rowsNow = [this, &items, &copy] {
        return Favourites::rowsOf(items, copy,
            KindLists<Item>::identities(*this).of(
                items, KindLists<Item>::revision(*this), KindLists<Item>::edit(*this)));
    };
    const QList<qsizetype> rows = rowsNow();
    const bool add = !Favourites::isFavourite(items, rows);
    Favourites::KnownRows known;
    const ReadUpTo &read = KindLists<Item>::read(*this);
    if (read.account == K::account(copy)) known = { Favourites::idsOf(items, rows), read.id };
    const int countBefore = Favourites::favouriteCount(categories, copy);
    FavouriteWrites &writes = m_favouriteWrites[key];
    if (writes.pending == 0) {
        // The lists are in step with the file while no write of the item is on its way.
        writes.stored = !add;
        writes.storedCount = countBefore;
    }
    ++writes.pending;
    const int shownCount = countBefore < 0 ? -1 : std::max(0, countBefore + (add ? 1 : -1));
    ListEdit edit;
    const Favourites::TakenRows<Item> taken
        = Favourites::settle(items, categories, copy, rows, add, std::nullopt, shownCount, {}, &edit).first;
    KindLists<Item>::changed(*this, std::move(edit));
    // A channel has no information screen, so its toggle leaves setFav alone.
    if constexpr (!std::is_same_v<Item, LiveChannel>) m_setFav = add ? 1 : 0;
    Q_EMIT notified();

    QPointer<DbHelper> self(this);
    bool failed = false;
    Favourites::Toggled out;
    try {
        out = co_await Favourites::toggle(db(), copy, known);
    } catch (const std::exception &e) {
        failed = true;
        writeFailed(kFavouriteNotSaved, e);
    }
    if (!self) co_return;
    const auto at = m_favouriteWrites.find(key);
    if (at == m_favouriteWrites.end()) co_return;
    if (!failed) {
        at->stored = out.added;
        at->storedCount = out.count;
        at->storedId = out.added ? std::optional<qint64>(out.newId) : std::nullopt;
    }
    // A later toggle of the item is on its way: the lists already show what it will make; it settles.
    if (--at->pending > 0) co_return;
    const FavouriteWrites done = *at;
    m_favouriteWrites.erase(at);
    ListEdit settled;
    const bool shown = Favourites::settle(items, categories, copy, rowsNow(), done.stored, done.storedId,
        done.storedCount, done.stored ? taken : Favourites::TakenRows<Item> {}, &settled)
                           .second;
    if (!shown) co_return;
    KindLists<Item>::changed(*this, std::move(settled));
    if constexpr (!std::is_same_v<Item, LiveChannel>) m_setFav = done.stored ? 1 : 0;
    Q_EMIT notified();
}

QCoro::Task<void> DbHelper::addRemoveFavLive(LiveChannel copy)
{
    return toggleFavourite(std::move(copy));
}

void DbHelper::adoptLiveIdentities(Favourites::IdentityColumn column)
{
    if (column.matches(allLiveChannels, liveChannelsRevision())) m_liveIdentities = std::move(column);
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
        co_await Recent::saveMoviePosition(db(), movie.userid.toString(), movie.streamId, position, length);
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
