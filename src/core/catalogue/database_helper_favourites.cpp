// Favourites: a favourite is an extra "FAV" copy of the item's row, and every other row of the item
// carries the flag isFav while that copy exists.
#include "catalogue/copy_rows.h"
#include "state/database_helper.h"

using namespace CopyRows;

namespace {

struct FavOutcome
{
    bool added = false;
    qint64 newId = 0;
    int count = 0;
};

// One transaction on the connection's worker. The choice between adding and removing is taken here, from
// the stored rows, and not from the flag of the caller's copy: the connection runs its jobs in the order
// they were issued, so a toggle issued while another is still running decides from the state that one
// left, and quick taps on one heart alternate instead of making two favourite rows. With a copy that
// shows the present state this is the same choice as its flag.
template<typename R> QCoro::Task<std::optional<FavOutcome>> toggleStored(DbConnection &connection, R copy)
{
    using K = Kind<R>;
    try {
        // A named job, never a capturing lambda inside the co_await expression: g++ 12 miscompiles that (the
        // captures are read from the wrong place and destroyed twice).
        auto job = connection.run([copy](SqliteDb &db) mutable {
            const QString account = K::account(copy);
            const QVariant serverId = K::serverId(copy);
            if (!serverId.isValid()) throw DbError("the item has no server id");
            SqlTransaction tx(db);
            categoryRowId(db, K::categories, account, DbHelper::kFav);
            FavOutcome out;
            out.added = !hasCopy(db, K::items, K::idColumn, account, serverId, DbHelper::kFav);
            if (out.added) {
                copy.id.reset();
                copy.isFav = 1;
                copy.categoryId = DbHelper::kFav;
                out.newId = insertRow(db, K::items, copy.toMap());
                db.execute(QStringLiteral("UPDATE %1 SET isFav=1 WHERE userid=? AND %2=? AND id<>?")
                               .arg(K::items, K::idColumn),
                    { account, serverId, qlonglong(out.newId) });
            } else {
                // Every favourite row of the item goes, so that no stray duplicate (left by an older
                // installation) keeps the item a favourite while its flags say otherwise.
                db.execute(QStringLiteral("DELETE FROM %1 WHERE userid=? AND categoryId=? AND %2=?")
                               .arg(K::items, K::idColumn),
                    { account, DbHelper::kFav, serverId });
                db.execute(QStringLiteral("UPDATE %1 SET isFav=0 WHERE userid=? AND %2=?")
                               .arg(K::items, K::idColumn),
                    { account, serverId });
            }
            out.count = recount(db, K::items, K::categories, account, DbHelper::kFav);
            tx.commit();
            return out;
        });
        co_return co_await job;
    } catch (const std::exception &e) {
        qCDebug(lcLibrary) << "favourite not changed:" << e.what();
        co_return std::nullopt;
    }
}

// Mirrors a committed toggle into the lists. Memory changes only after the commit, so a failed toggle
// leaves the lists as they were, in step with the file.
template<typename R, typename C>
void mirrorToggle(QList<R> &items, QList<C> &categories, R copy, const FavOutcome &out)
{
    if (out.added) {
        for (R &row : items) {
            if (sameItem(row, copy)) row.isFav = 1;
        }
        copy.id = out.newId;
        copy.isFav = 1;
        copy.categoryId = DbHelper::kFav;
        items.append(copy);
    } else {
        items.removeIf(
            [&](const R &row) { return sameItem(row, copy) && Kind<R>::category(row) == DbHelper::kFav; });
        for (R &row : items) {
            if (sameItem(row, copy)) row.isFav = 0;
        }
    }
    setCount(categories, Kind<R>::account(copy), DbHelper::kFav, out.count);
}

template<typename R> QList<R> unlockedFavourites(const QList<R> &items)
{
    QList<R> out;
    for (const R &r : items) {
        if (Kind<R>::category(r) == DbHelper::kFav && r.isLocked == 0) out.append(r);
    }
    return out;
}

template<typename R> R withAccount(R copy)
{
    if (Kind<R>::account(copy).isEmpty()) Kind<R>::setAccount(copy, activeAccount());
    return copy;
}

} // namespace

QCoro::Task<void> DbHelper::addRemoveFavLive(LiveChannel copy)
{
    copy = withAccount(std::move(copy));
    const auto out = co_await toggleStored(db(), copy);
    if (!out) co_return;
    mirrorToggle(allLiveChannels, liveCategories, copy, *out);
    touchLiveChannels();
    // A channel has no information screen, so its toggle leaves setFav alone.
    Q_EMIT notified();
}

QCoro::Task<void> DbHelper::addRemoveFavMovie(MovieModel copy)
{
    copy = withAccount(std::move(copy));
    const auto out = co_await toggleStored(db(), copy);
    if (!out) co_return;
    mirrorToggle(allMovies, movieCategories, copy, *out);
    m_setFav = out->added ? 1 : 0;
    Q_EMIT notified();
}

QCoro::Task<void> DbHelper::addRemoveFavSeries(SeriesModel copy)
{
    copy = withAccount(std::move(copy));
    const auto out = co_await toggleStored(db(), copy);
    if (!out) co_return;
    mirrorToggle(allSeries, seriesCategories, copy, *out);
    m_setFav = out->added ? 1 : 0;
    Q_EMIT notified();
}

QList<LiveChannel> DbHelper::liveChannelAllFav() const
{
    return unlockedFavourites(allLiveChannels);
}

QList<MovieModel> DbHelper::moviesAllFav() const
{
    return unlockedFavourites(allMovies);
}

QList<SeriesModel> DbHelper::seriesAllFav() const
{
    return unlockedFavourites(allSeries);
}
