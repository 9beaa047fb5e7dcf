#include "screens/movies/movies_screen.h"

#include "screens/movies/movie_rows.h"
#include "session/global_methods_variables.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMovies, "zentora.movies")

MoviesScreen::MoviesScreen(QObject *parent)
    : QObject(parent)
    , m_categories(MovieRows::categoriesModel(this))
    , m_movies(MovieRows::moviesModel(this))
{ }

MoviesScreen::~MoviesScreen() = default;

void MoviesScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    if (m_dbConnection) disconnect(m_dbConnection);
    m_db = db;
    m_categories->clear();
    m_movies->clear();
    if (db) m_dbConnection = connect(db, &DbHelper::notified, this, &MoviesScreen::scheduleRefresh);
    Q_EMIT dbChanged();
}

void MoviesScreen::setStartMode(int v)
{
    if (m_startMode == v) return;
    m_startMode = v;
    Q_EMIT startModeChanged();
}

RowsModel *MoviesScreen::moviesCategories()
{
    if (m_refreshPending) refresh();
    return m_categories;
}

RowsModel *MoviesScreen::movies()
{
    if (m_refreshPending) refresh();
    return m_movies;
}

// The shared state notifies several times in one step (and a playing player on each of its events);
// the lists are worked out once, after the step.
void MoviesScreen::scheduleRefresh()
{
    if (m_refreshPending) return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshPending) refresh();
        },
        Qt::QueuedConnection);
}

void MoviesScreen::refresh()
{
    m_refreshPending = false;
    if (!m_db) return;
    const DbHelper &d = *m_db;
    // The lists show what the shared state holds; the spinners say whether this screen's loads ended.
    {
        const RowIdentityOf categories(
            [&d](int at) { return quint64(qHash(d.movieCategories.at(at).categoryId.value_or(QString()))); },
            [&d](int at) {
                const MovieCategory &c = d.movieCategories.at(at);
                return quint64(qHashMulti(0, c.categoryName.value_or(QString()), c.totalChannel));
            });
        m_categories->setRows(listedCategories(d.movieCategories, d.searchMovieCategory()), categories);
    }
    {
        const ListQuery q = MovieRows::gridQuery(d.searchMovie(), d.selectMovieCategory(), d.sort());
        m_movies->setRows(m_index.rows(d.allMovies, d.moviesRevision(), d.movieCategories, q), m_index);
    }
    m_categories->setLoading(!m_categoriesLoaded);
    m_movies->setLoading(!m_moviesLoaded);
}

QList<MovieModel> MoviesScreen::shownMovies()
{
    QList<MovieModel> out;
    for (const int i : movies()->rows())
        out.append(m_db->allMovies.at(i));
    return out;
}

QList<MovieCategory> MoviesScreen::shownCategories()
{
    QList<MovieCategory> out;
    for (const int i : moviesCategories()->rows())
        out.append(m_db->movieCategories.at(i));
    return out;
}

void MoviesScreen::start()
{
    if (m_started) return;
    m_started = true;
    QCoro::connect(open(), this, [] {});
}

QCoro::Task<void> MoviesScreen::open()
{
    m_started = true;
    QPointer<MoviesScreen> self = this;
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    db->searchMovie(QString());
    db->searchMovieCategory(QString());
    db->movieSelectedCatIndex(m_startMode == kFavouritesMode ? 2 : 0);

    // Started together so that the connection runs them in this order: the category to open on is
    // settled before the movies are listed.
    auto categoriesTask = db->getAllCategoriesMovie();
    auto moviesTask = db->getAllMovies();
    try {
        const QList<MovieCategory> categories = co_await categoriesTask;
        if (!self || !db) co_return;
        if (!categories.isEmpty()) {
            m_selectedCatIndex = db->movieSelectedCatIndex();
            m_selectedCategory = categories.value(m_selectedCatIndex);
        }
        m_categoriesLoaded = true;
        refresh();
        Q_EMIT selectionChanged();
    } catch (const std::exception &e) {
        qCWarning(lcMovies) << "movie categories could not be loaded:" << e.what();
    }
    try {
        co_await moviesTask;
        if (!self || !db) co_return;
        m_moviesLoaded = true;
        refresh();
        db->notifyListeners();
    } catch (const std::exception &e) {
        qCWarning(lcMovies) << "movies could not be loaded:" << e.what();
    }
}

void MoviesScreen::chooseCategory(int row)
{
    if (!m_db) return;
    const QVector<int> rows = moviesCategories()->rows();
    if (row < 0 || row >= rows.size()) return;
    if (!m_db->searchMovie().isEmpty()) m_db->searchMovie(QString());
    const MovieCategory c = m_db->movieCategories.at(rows.at(row));
    m_selectedCategory = c;
    m_selectedCatIndex = row;
    Q_EMIT selectionChanged();
    m_db->selectMovieCategory(c.categoryId.value_or(QString()));
    refresh();
    Q_EMIT moviesToTop();
}

QVariantMap MoviesScreen::informationProperties(int row)
{
    const QVector<int> rows = movies()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return {};
    const MovieModel &m = m_db->allMovies.at(rows.at(row));
    return { { QStringLiteral("movieCategoryId"), m.categoryId },
        { QStringLiteral("streamId"), double(m.streamId) },
        { QStringLiteral("categoryId"),
            m_selectedCategory ? m_selectedCategory->categoryId.value_or(QString())
                               : m_db->selectMovieCategory() },
        { QStringLiteral("moviePosition"), row },
        { QStringLiteral("categoryPosition"), m_selectedCatIndex } };
}

void MoviesScreen::chooseMovie(int row)
{
    const QVariantMap properties = informationProperties(row);
    if (properties.isEmpty()) return;
    m_db->setFav(int(m_db->allMovies.at(movies()->rows().at(row)).isFav));
    Q_EMIT informationRequested(properties);
}

void MoviesScreen::toggleFavourite(int row)
{
    const QVector<int> rows = movies()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    QCoro::connect(m_db->addRemoveFavMovie(m_db->allMovies.at(rows.at(row))), this, [] {});
}

void MoviesScreen::clearRecent(int row)
{
    const QVector<int> rows = movies()->rows();
    if (!m_db || row < 0 || row >= rows.size()) return;
    const MovieModel &m = m_db->allMovies.at(rows.at(row));
    if (m.categoryId != DbHelper::kRecent || !m.id) return;
    QCoro::connect(m_db->deleteRecentMovie(*m.id), this, [] {});
}

void MoviesScreen::setSortValue(int sort)
{
    if (!m_db || sort < 0 || sort > 3) return;
    m_db->sort(sort);
    GlobalMethodsVarialbles::instance().savePreference(Pref::SortMovie, sort);
}

int MoviesScreen::sortValue() const
{
    return GlobalMethodsVarialbles::instance().movieSortValue;
}

void MoviesScreen::leave()
{
    if (!m_db) return;
    m_db->searchMovie(QString());
    m_db->searchMovieCategory(QString());
}
