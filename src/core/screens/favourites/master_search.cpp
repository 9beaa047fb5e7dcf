/*
 * Keeps three strips of favourites in step with the shared database state. load() waits for the
 * three full lists and marks each as loaded; refresh(), run after each load and at each
 * notification, copies the favourites of a loaded list that has moved and gives their row numbers
 * to the strip's model. The models hold positions only and read names, icons and ratings from
 * those copies, so a copy has to be replaced before its rows are set. The database must be set
 * before start(), since load() ends at once without one.
 */
#include "screens/favourites/master_search.h"

#include "screens/common/list_traits.h"
#include "session/global_methods_variables.h"

#include <QLoggingCategory>

#include <numeric>

Q_LOGGING_CATEGORY(lcFavourites, "zentora.favourites")

namespace {
const QHash<int, QByteArray> kRoles { { MasterSearch::NameRole, "name" }, { MasterSearch::IconRole, "icon" },
    { MasterSearch::RatingRole, "rating" } };

// The strip rows: every favourite in order, known by its server id.
template<typename Item> void show(RowsModel *model, const QList<Item> &items)
{
    QVector<int> rows(items.size());
    std::iota(rows.begin(), rows.end(), 0);
    const RowIdentityOf identity(
        [&](int i) { return quint64(Catalogue::ContentKind<Item>::identity(items.at(i)).value_or(-1 - i)); },
        [](int) { return quint64(0); });
    model->setRows(std::move(rows), identity);
}
} // namespace

MasterSearch::MasterSearch(QObject *parent)
    : QObject(parent)
    , m_liveModel(new RowsModel(
          kRoles,
          [this](int at, int role) -> QVariant {
              // QList::at() needs a valid index, so the model's rows must belong to the current
              // m_live. Channels have no rating here; that role gets an empty QVariant.
              const LiveChannel &c = m_live.at(at);
              if (role == NameRole) return c.name.value_or(QString());
              if (role == IconRole) return c.streamIcon.value_or(QString());
              return {};
          },
          this))
    , m_movieModel(new RowsModel(
          kRoles,
          [this](int at, int role) -> QVariant {
              const MovieModel &m = m_movies.at(at);
              if (role == NameRole) return m.name.toString();
              if (role == IconRole) return m.streamIcon.value_or(QString());
              if (role == RatingRole) return m.rating.value_or(QString());
              return {};
          },
          this))
    , m_seriesModel(new RowsModel(
          kRoles,
          [this](int at, int role) -> QVariant {
              const SeriesModel &s = m_series.at(at);
              if (role == NameRole) return s.name.toString();
              if (role == IconRole) return s.cover.value_or(QString());
              if (role == RatingRole) return s.rating.value_or(QString());
              return {};
          },
          this))
{ }

void MasterSearch::setDb(DbHelper *db)
{
    if (m_db == db) return;
    // Without this the previous database would go on calling refresh().
    disconnect(m_notified);
    m_db = db;
    // Rebuilt when the shared state notifies; only a moved list makes the strips again.
    if (db) m_notified = connect(db, &DbHelper::notified, this, &MasterSearch::refresh);
    Q_EMIT dbChanged();
}

void MasterSearch::start()
{
    // The task is not awaited: load() runs to its first wait, start() returns, and the rest
    // follows as the results arrive.
    load();
}

QCoro::Task<void> MasterSearch::load()
{
    // The screen or the database may be destroyed during a wait, so both are checked after each
    // co_await before a member is touched.
    QPointer<MasterSearch> self(this);
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    const QString account = GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
    // Started together: the connection runs them one after the other.
    auto channels = db->getAllChannels(account);
    auto movies = db->getAllMovies();
    auto series = db->getAllSeries();
    // The flag comes first because refresh() skips lists that are not loaded; the spinner goes
    // last, when the rows are in place.
    const auto settle = [&](bool &loaded, RowsModel *model) {
        loaded = true;
        refresh();
        model->setLoading(false);
    };
    // Each list has its own try, so a failed load leaves its flag false and the next list is still
    // awaited.
    try {
        co_await channels;
        if (!self || !db) co_return;
        db->touchLiveChannels();
        settle(m_liveLoaded, m_liveModel);
    } catch (const std::exception &e) {
        qCWarning(lcFavourites) << "channels could not be loaded:" << e.what();
    }
    try {
        co_await movies;
        if (!self || !db) co_return;
        settle(m_moviesLoaded, m_movieModel);
    } catch (const std::exception &e) {
        qCWarning(lcFavourites) << "movies could not be loaded:" << e.what();
    }
    try {
        co_await series;
        if (!self || !db) co_return;
        settle(m_seriesLoaded, m_seriesModel);
    } catch (const std::exception &e) {
        qCWarning(lcFavourites) << "series could not be loaded:" << e.what();
    }
}

void MasterSearch::refresh()
{
    if (!m_db) return;
    const DbHelper &d = *m_db;
    // A list counts as moved when its storage, length or revision differs. The initial size of -1
    // matches no real list, so even an empty one is shown once after loading.
    const Seen live { d.allLiveChannels.constData(), d.allLiveChannels.size(), d.liveChannelsRevision() };
    if (m_liveLoaded && live != m_seenLive) {
        m_seenLive = live;
        m_live = d.liveChannelAllFav();
        show(m_liveModel, m_live);
    }
    const Seen movies { d.allMovies.constData(), d.allMovies.size(), d.moviesRevision() };
    if (m_moviesLoaded && movies != m_seenMovies) {
        m_seenMovies = movies;
        m_movies = d.moviesAllFav();
        show(m_movieModel, m_movies);
    }
    const Seen series { d.allSeries.constData(), d.allSeries.size(), d.seriesRevision() };
    if (m_seriesLoaded && series != m_seenSeries) {
        m_seenSeries = series;
        m_series = d.seriesAllFav();
        show(m_seriesModel, m_series);
    }
}

int MasterSearch::liveStartIndex(int row) const
{
    if (!m_db || row < 0 || row >= m_live.size()) return -1;
    const DbHelper &d = *m_db;
    // The strip and the live screen may order channels differently, so the channel is found by
    // identity. If the strip shows A, B, C and the live order is C, B, A, row 0 gives 2.
    const std::optional<qint64> wanted = Catalogue::ContentKind<LiveChannel>::identity(m_live.at(row));
    // The live screen's own question: FAVOURITES in the live sort order.
    ListIndex<LiveChannel> index;
    const ListQuery favourites { QString(), Catalogue::kFav,
        GlobalMethodsVarialbles::instance().liveSortValue };
    const QVector<int> rows
        = index.rows(d.allLiveChannels, d.liveChannelsRevision(), d.liveCategories, favourites);
    for (int i = 0; i < rows.size(); ++i) {
        if (Catalogue::ContentKind<LiveChannel>::identity(d.allLiveChannels.at(rows.at(i))) == wanted)
            return i;
    }
    // A channel absent from that listing gives back its strip row, not -1.
    return row;
}

void MasterSearch::removeLive(int row)
{
    // A row that no longer exists is ignored. The strip itself is not edited here; its rows change
    // in refresh().
    if (m_db && row >= 0 && row < m_live.size()) m_db->addRemoveFavLive(m_live.at(row));
}

void MasterSearch::removeMovie(int row)
{
    // The row counts within m_movies, the strip's copy, not within the database's full list.
    if (m_db && row >= 0 && row < m_movies.size()) m_db->addRemoveFavMovie(m_movies.at(row));
}

void MasterSearch::removeSeries(int row)
{
    if (m_db && row >= 0 && row < m_series.size()) m_db->addRemoveFavSeries(m_series.at(row));
}
