#include "screens/movies/movie_information_screen.h"

#include "net/http_client.h"
#include "net/player_api.h"
#include "screens/common/navigator.h"
#include "screens/movies/movie_rows.h"
#include "session/global_methods_variables.h"
#include "util/redact.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMovieInfo, "zentora.movies.information")

MovieInformationScreen::MovieInformationScreen(QObject *parent)
    : QObject(parent)
{ }

MovieInformationScreen::~MovieInformationScreen() = default;

void MovieInformationScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    if (m_dbConnection) disconnect(m_dbConnection);
    m_db = db;
    // The buttons follow the shared state: a heart set elsewhere, a position saved by the player.
    if (db) m_dbConnection = connect(db, &DbHelper::notified, this, &MovieInformationScreen::movieChanged);
    Q_EMIT dbChanged();
    Q_EMIT movieChanged();
}

void MovieInformationScreen::setMovieCategoryId(const QString &id)
{
    if (m_categoryId == id) return;
    m_categoryId = id;
    Q_EMIT movieChanged();
}

void MovieInformationScreen::setStreamId(qint64 id)
{
    if (m_streamId == id) return;
    m_streamId = id;
    Q_EMIT movieChanged();
}

std::optional<MovieModel> MovieInformationScreen::movie() const
{
    if (!m_db) return std::nullopt;
    const int at = MovieRows::find(m_db->allMovies, m_categoryId, m_streamId);
    if (at < 0) return std::nullopt;
    return m_db->allMovies.at(at);
}

QString MovieInformationScreen::name() const
{
    const auto m = movie();
    return m ? m->name.toString() : QString();
}

bool MovieInformationScreen::resumable() const
{
    const auto m = movie();
    return m && m->recentlyWatched > 0;
}

void MovieInformationScreen::start()
{
    if (m_started) return;
    m_started = true;
    QCoro::connect(fetch(), this, [] {});
}

QCoro::Task<void> MovieInformationScreen::fetch()
{
    m_started = true;
    QPointer<MovieInformationScreen> self = this;
    const auto &g = GlobalMethodsVarialbles::instance();
    const QUrl url = PlayerApi::vodInfoUrl(g.serverUrl, g.userInfo.username.value_or(QString()),
        g.userInfo.password.value_or(QString()), m_streamId);
    m_loading = true;
    Q_EMIT detailsChanged();
    Navigator::instance().showLoader();
    HttpResponse reply;
    try {
        reply = co_await Http::get(url);
    } catch (const std::exception &e) {
        reply.error = QString::fromUtf8(e.what());
    }
    // The loader belongs to this request: it closes whatever became of the screen.
    Navigator::instance().closeLoader();
    if (!self || m_left) co_return;
    m_loading = false;
    if (reply.ok() && !reply.body.isEmpty()) m_details = VodInfoReader::read(reply.body);
    // An empty reply or details of an unknown id are an answer; what is not an answer (no connection, a
    // time-out, another status, a body that is not details) says so, without the address's password.
    m_failed = !reply.ok() || (!reply.body.isEmpty() && !m_details.readable);
    if (m_failed) {
        const QString why
            = reply.error.isEmpty() ? QStringLiteral("status %1").arg(reply.status) : reply.error;
        qCWarning(lcMovieInfo).noquote()
            << "movie details not loaded from" << Redact::url(url) << ":" << Redact::text(why);
        GlobalMethodsVarialbles::instance().showSnackBar(kDetailsFailed);
    }
    Q_EMIT detailsChanged();
}

void MovieInformationScreen::play()
{
    if (!m_db) return;
    m_db->positionSlider(0);
    Q_EMIT playRequested();
}

void MovieInformationScreen::toggleFavourite()
{
    QCoro::connect(toggleFavouriteTask(), this, [] {});
}

QCoro::Task<void> MovieInformationScreen::toggleFavouriteTask()
{
    QPointer<DbHelper> db = m_db;
    const auto m = movie();
    if (!db || !m) co_return;
    co_await db->addRemoveFavMovie(*m);
    if (!db) co_return;
    // The row's flag follows what the button shows now (the other rows of the movie were set with it).
    const int at = MovieRows::find(db->allMovies, m->categoryId.toString(), m->streamId);
    if (at >= 0 && db->allMovies.at(at).isFav != db->setFav()) {
        db->allMovies[at].isFav = db->setFav();
        db->touchMovies();
    }
    db->notifyListeners();
}

void MovieInformationScreen::leave()
{
    m_left = true;
}
