#include "screens/movies/movie_player.h"

#include "net/player_api.h"
#include "screens/movies/movie_rows.h"
#include "session/global_methods_variables.h"

#include <QLoggingCategory>

#include <cmath>

MoviePlayer::MoviePlayer(QObject *parent)
    : PlaybackSource(parent)
    , m_categories(MovieRows::categoriesModel(this))
    , m_movies(MovieRows::moviesModel(this))
{
    const auto &g = GlobalMethodsVarialbles::instance();
    // Built once from the session's server and credentials, so later changes to those do not reach
    // this player.
    m_streamBase = PlayerApi::movieBase(
        g.serverUrl, g.userInfo.username.value_or(QString()), g.userInfo.password.value_or(QString()));
    m_categories->setLoading(false);
    m_movies->setLoading(false);
}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    m_watch.follow(db);
    resolve();
    Q_EMIT dbChanged();
}

void MoviePlayer::setMovieCategoryId(const QString &id)
{
    m_movieCategoryId = id;
    resolve();
}

void MoviePlayer::setStreamIdValue(double id)
{
    m_streamId = qint64(id);
    resolve();
}

void MoviePlayer::setCategoryId(const QString &id)
{
    m_categoryId = id;
    Q_EMIT currentChanged();
}

void MoviePlayer::setMoviePosition(int at)
{
    m_currentIndex = at;
    Q_EMIT currentChanged();
}

void MoviePlayer::setCategoryPosition(int at)
{
    m_categoryPosition = at;
    Q_EMIT currentChanged();
}

// The movie the screen was opened with, once its key and the shared state are known.
void MoviePlayer::resolve()
{
    // Tried again from setDb(), both key setters and begin() until a row is found; the first hit
    // is kept, so later list changes do not replace the movie playing.
    if (!m_db || m_current) return;
    const int at = MovieRows::find(m_db->allMovies, m_movieCategoryId, m_streamId);
    if (at < 0) return;
    m_current = m_db->allMovies.at(at);
    Q_EMIT currentChanged();
}

QString MoviePlayer::streamUrl(const MovieModel &m) const
{
    return PlayerApi::movieStreamUrl(m_streamBase, m.streamId, m.containerExtension.value_or(QString()));
}

RowsModel *MoviePlayer::categoriesOnPlayer()
{
    m_watch.flush();
    return m_categories;
}

RowsModel *MoviePlayer::moviesOnPlayer()
{
    m_watch.flush();
    return m_movies;
}

void MoviePlayer::refresh()
{
    m_watch.settled();
    if (!m_db) return;
    const DbHelper &d = *m_db;
    // Two hashes per category: the first tells which category a row is, the second covers its name
    // and count. A count going from 10 to 11 changes only the second.
    const RowIdentityOf categories(
        [&d](int at) { return quint64(qHash(d.movieCategories.at(at).categoryId.value_or(QString()))); },
        [&d](int at) {
            const MovieCategory &c = d.movieCategories.at(at);
            return quint64(qHashMulti(0, c.categoryName.value_or(QString()), c.totalChannel));
        });
    m_categories->setRows(listedCategories(d.movieCategories, d.searchMovieCategory()), categories);
    // Unlike the movies screen's grid, the list ignores the movie search.
    const ListQuery q = MovieRows::gridQuery(QString(), d.selectMovieCatWiseOnPlayer(), d.sort());
    m_movies->setRows(
        m_index.rows(d.allMovies, d.moviesRevision(), d.movieCategories, q, &d.moviesEdit()), m_index);
}

QList<MovieModel> MoviePlayer::shownMoviesOnPlayer()
{
    QList<MovieModel> out;
    for (const int i : moviesOnPlayer()->rows())
        out.append(m_db->allMovies.at(i));
    return out;
}

// Rows of the movies screen's grid, including its search, used when the player's own list is
// empty. The caller must have checked m_db.
QVector<int> MoviePlayer::gridRows()
{
    const DbHelper &d = *m_db;
    const ListQuery q = MovieRows::gridQuery(d.searchMovie(), d.selectMovieCategory(), d.sort());
    return m_index.rows(d.allMovies, d.moviesRevision(), d.movieCategories, q, &d.moviesEdit());
}

void MoviePlayer::begin()
{
    resolve();
    if (!m_db) return;
    m_db->selectedCatIndexOnMoviePlayer(m_categoryPosition);
    if (m_current) m_db->setChannelName(m_current->name.toString());
}

std::optional<double> MoviePlayer::resumePosition() const
{
    if (!m_current) return std::nullopt;
    // Drops the fraction: 83.7 resumes at 83. A movie without a stored position gives 0, while no
    // movie at all gives nullopt.
    return std::trunc(m_current->recentlyWatched);
}

bool MoviePlayer::playingRecorded()
{
    // With nothing to record the answer is true, so the player is not told that a recording is
    // still needed.
    if (!m_db || !m_current) return true;
    for (const MovieModel &m : std::as_const(m_db->allMovies)) {
        if (m.categoryId == DbHelper::kRecent && m.num == m_current->num) return true;
    }
    return false;
}

QCoro::Task<bool> MoviePlayer::recordPlaying()
{
    QPointer<DbHelper> db = m_db;
    if (!db || !m_current) co_return true;
    const bool gate = co_await db->addRecentWatchMovie(*m_current);
    co_return gate;
}

void MoviePlayer::savePosition()
{
    if (!m_db || !m_current) return;
    const double position = m_db->positionSlider();
    // Written as a negation so that NaN is refused along with 0 and negative values.
    if (!(position > 0)) return;
    const double length = m_db->duration();
    // The copy is updated too, so reopening the same movie resumes from here.
    m_current->recentlyWatched = position;
    m_current->movielength = length;
    // The loaded rows change at once (the information screen below reads them); the write follows.
    QCoro::connect(m_db->updateRecentMovie(*m_current, position, length), this, [] {});
    m_db->notifyListeners();
}

void MoviePlayer::play(const MovieModel &m, int index)
{
    m_current = m;
    m_currentIndex = index;
    Q_EMIT currentChanged();
    m_db->setChannelName(m.name.toString());
    Q_EMIT openStream(streamUrl(m));
}

void MoviePlayer::playNextPrevious(bool forward)
{
    if (!m_db || !m_current) return;
    // Must precede the reset of the slider, which is where savePosition() reads the position from.
    savePosition();
    m_db->positionSlider(0);
    m_db->position(QStringLiteral("0:00:00"));
    QVector<int> rows = moviesOnPlayer()->rows();
    if (rows.isEmpty()) rows = gridRows();
    int at = m_currentIndex;
    // With 5 rows, forward from 3 gives 4; forward from 4 fails the first test and falls through
    // to 3. A single row, or an index far beyond a list that has shrunk, such as 9 of 5, leaves
    // the index alone.
    if (forward && at + 1 >= 0 && at + 1 < rows.size())
        ++at;
    else if (at > 0 && at - 1 < rows.size())
        --at;
    // An unmoved index replays m_current rather than the row at that index, which may hold another
    // movie or not exist.
    const MovieModel next = at != m_currentIndex ? m_db->allMovies.at(rows.at(at)) : *m_current;
    play(next, at);
}

void MoviePlayer::openList()
{
    if (!m_db) return;
    m_db->selectMovieCatWiseOnPlayer(m_categoryId);
    refresh();
}

void MoviePlayer::chooseCategoryOnPlayer(int row)
{
    if (!m_db) return;
    const QVector<int> rows = categoriesOnPlayer()->rows();
    if (row < 0 || row >= rows.size()) return;
    const MovieCategory c = m_db->movieCategories.at(rows.at(row));
    // The old index counted rows of the previous category's list, so it starts over.
    m_currentIndex = 0;
    m_db->selectedCatIndexOnMoviePlayer(row);
    m_categoryId = c.categoryId.value_or(QString());
    m_categoryPosition = row;
    m_db->selectMovieCatWiseOnPlayer(m_categoryId);
    refresh();
    Q_EMIT currentChanged();
}

void MoviePlayer::chooseMovieOnPlayer(int row)
{
    if (!m_db) return;
    const QVector<int> rows = moviesOnPlayer()->rows();
    if (row < 0 || row >= rows.size()) return;
    const MovieModel chosen = m_db->allMovies.at(rows.at(row));
    m_db->position(QStringLiteral("0:00:00"));
    // Has to run while m_current is still the old movie and the slider still holds its position;
    // the reset and play() follow.
    savePosition();
    m_db->positionSlider(0);
    m_db->setFav(int(chosen.isFav));
    play(chosen, row);
    Q_EMIT listDone();
}

void MoviePlayer::closing()
{
    if (m_closed) return;
    // Set before anything else, so a second call does nothing and playbackShown() is already false
    // while the position is being saved.
    m_closed = true;
    if (!m_db) return;
    m_db->selectedCatIndexOnMoviePlayer(0);
    savePosition();
}
