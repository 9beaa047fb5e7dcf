/*
 * Runs playback of one series' episodes: it works out which episode was handed over, supplies its
 * stream address, writes the watched position back and moves to another episode. The setters may
 * come in any order, since each calls resolve(), which fills m_current once the shared state and
 * both positions lead to an episode. begin() follows before playback starts; next, previous and a
 * choice in the list then go through play(). The position is saved before play() replaces
 * m_current, because savePosition() writes to whichever episode m_current holds.
 */
#include "screens/series/series_player.h"

#include "net/player_api.h"
#include "screens/series/series_rows.h"
#include "session/global_methods_variables.h"

#include <cmath>

SeriesPlayer::SeriesPlayer(QObject *parent)
    : PlaybackSource(parent)
    , m_seasons(SeriesRows::seasonsModel(this))
    , m_episodes(SeriesRows::episodesModel(this))
{
    const auto &g = GlobalMethodsVarialbles::instance();
    // Built once, so streamUrl() only adds the episode's part; an absent user name or password
    // becomes an empty string.
    m_streamBase = PlayerApi::seriesBase(
        g.serverUrl, g.userInfo.username.value_or(QString()), g.userInfo.password.value_or(QString()));
    m_seasons->setLoading(false);
    m_episodes->setLoading(false);
}

SeriesPlayer::~SeriesPlayer() = default;

void SeriesPlayer::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    m_watch.follow(db);
    resolve();
    Q_EMIT dbChanged();
}

void SeriesPlayer::setSeriesCategoryId(const QString &id)
{
    m_seriesCategoryId = id;
    resolve();
}

void SeriesPlayer::setSeriesIdValue(double id)
{
    m_seriesId = qint64(id);
    resolve();
}

void SeriesPlayer::setSeasonPosition(int at)
{
    m_seasonIndex = at;
    // Drops an episode that an earlier resolve() found, perhaps from the default positions 0 and
    // 0. Without this, resolve() would return early and keep it.
    m_current.reset();
    resolve();
}

void SeriesPlayer::setEpisodePosition(int at)
{
    m_currentIndex = at;
    m_current.reset();
    resolve();
}

// Looks the row up afresh at each call, and falls back on the copy kept in m_series when the row
// or the shared state is gone.
std::optional<SeriesModel> SeriesPlayer::seriesRow() const
{
    if (!m_db) return m_series;
    const int at = SeriesRows::find(m_db->allSeries, m_seriesCategoryId, m_seriesId);
    return at >= 0 ? std::optional<SeriesModel>(m_db->allSeries.at(at)) : m_series;
}

// The series and the episode the screen was opened with, once their keys and the shared state are known.
void SeriesPlayer::resolve()
{
    if (!m_db) return;
    if (!m_series) m_series = seriesRow();
    if (m_current) return;
    const QVector<int> rows = SeriesRows::episodesOfSeason(*m_db, m_seasonIndex);
    // The index counts within the season and is translated through rows into a position in
    // db.episodes. Outside the season m_current stays empty, and a later resolve() tries again.
    if (m_currentIndex < 0 || m_currentIndex >= rows.size()) return;
    m_current = m_db->episodes.at(rows.at(m_currentIndex));
    Q_EMIT currentChanged();
}

QString SeriesPlayer::streamUrl(const Episode &e) const
{
    return PlayerApi::episodeStreamUrl(
        m_streamBase, QString::number(e.episodeId.value_or(0)), e.containerExtention);
}

void SeriesPlayer::refresh()
{
    m_watch.settled();
    if (!m_db) return;
    SeriesRows::showSeasons(m_seasons, *m_db);
    SeriesRows::showEpisodes(m_episodes, *m_db, m_seasonIndex);
}

void SeriesPlayer::begin()
{
    // The setters may have run before the episodes were in the shared state, so the lookup is
    // tried once more.
    resolve();
    if (!m_db) return;
    refresh();
    if (m_current) m_db->setChannelName(m_current->title);
}

std::optional<double> SeriesPlayer::resumePosition() const
{
    if (!m_current) return std::nullopt;
    // Drops the fraction: 75.9 resumes at 75.
    return std::trunc(m_current->recentWatched);
}

bool SeriesPlayer::playingRecorded()
{
    // With no episode or shared state there is nothing to record, so the answer is true, as in
    // recordPlaying().
    if (!m_db || !m_current) return true;
    for (const Episode &e : std::as_const(m_db->recentEpisodes))
        if (SeriesRows::sameEpisode(e, *m_current)) return true;
    return false;
}

QCoro::Task<bool> SeriesPlayer::recordPlaying()
{
    // Pointer, series and episode are taken into locals before the wait, so nothing of this object
    // is touched after it.
    QPointer<DbHelper> db = m_db;
    const auto series = seriesRow();
    if (!db || !m_current || !series) co_return true;
    Episode episode = *m_current;
    episode.recentWatched = db->positionSlider();
    episode.episodeLength = db->duration();
    const bool gate = co_await db->addRecentWatchEpisode(episode, *series);
    co_return gate;
}

void SeriesPlayer::savePosition()
{
    if (!m_db || !m_current) return;
    const double position = m_db->positionSlider();
    // Written this way round, the test also stops a NaN.
    if (!(position > 0)) return;
    m_current->recentWatched = position;
    m_current->episodeLength = m_db->duration();
    // The episode list changes at once (the strips show its progress, and the episode resumes there
    // when it is chosen again); the records follow.
    for (Episode &e : m_db->episodes) {
        if (!SeriesRows::sameEpisode(e, *m_current)) continue;
        e.recentWatched = m_current->recentWatched;
        e.episodeLength = m_current->episodeLength;
    }
    // The write is not waited for; listeners hear of the change in memory at once.
    QCoro::connect(m_db->updateRecentEpisode(*m_current), this, [] {});
    m_db->notifyListeners();
}

void SeriesPlayer::play(const Episode &e, int index)
{
    m_current = e;
    m_currentIndex = index;
    Q_EMIT currentChanged();
    m_db->setChannelName(e.title);
    Q_EMIT openStream(streamUrl(e));
}

void SeriesPlayer::playNextPrevious(bool forward)
{
    if (!m_db || !m_current) return;
    savePosition();
    // The season walked is the one playing (or the one last chosen in the list), never a season number
    // left over from another series.
    const QVector<int> rows = SeriesRows::episodesOfSeason(*m_db, m_seasonIndex);
    int at = m_currentIndex;
    // With three episodes, next at index 2 fails the first test (3 < 3) and falls through to index
    // 1. With one episode neither branch applies and the index stays 0.
    if (forward && at + 1 < rows.size())
        ++at;
    else if (at > 0 && at - 1 < rows.size())
        --at;
    // When the index did not move, m_current is replayed with the position savePosition() has just
    // put in it.
    const Episode next = at != m_currentIndex ? m_db->episodes.at(rows.at(at)) : *m_current;
    play(next, at);
}

void SeriesPlayer::openList()
{
    if (!m_db || m_seasonIndex < 0 || m_seasonIndex >= m_db->seasons.size()) return;
    m_db->episodesSeasonWiseOnPlayer(
        SeriesRows::seasonNumber(m_db->seasons.at(m_seasonIndex), m_seasonIndex));
    refresh();
}

void SeriesPlayer::chooseSeasonOnPlayer(int row)
{
    if (!m_db || row < 0 || row >= m_db->seasons.size()) return;
    m_currentIndex = 0;
    // m_current is left alone, so the old episode plays on. savePosition() still reaches its
    // entry, because it matches by season and id and not by these indexes.
    m_seasonIndex = row;
    m_db->episodesSeasonWiseOnPlayer(SeriesRows::seasonNumber(m_db->seasons.at(row), row));
    refresh();
    Q_EMIT currentChanged();
}

void SeriesPlayer::chooseEpisodeOnPlayer(int row)
{
    if (!m_db) return;
    const QVector<int> rows = SeriesRows::episodesOfSeason(*m_db, m_seasonIndex);
    if (row < 0 || row >= rows.size()) return;
    const Episode chosen = m_db->episodes.at(rows.at(row));
    m_db->position(QStringLiteral("0:00:00"));
    savePosition();
    // Must follow savePosition(), which reads this slider. At 0, a save made before the new
    // episode advances writes nothing.
    m_db->positionSlider(0);
    play(chosen, row);
    Q_EMIT listDone();
}

void SeriesPlayer::closing()
{
    if (m_closed) return;
    // Set before the shared state is checked, so playbackShown() turns false even without one, and
    // a second call does nothing.
    m_closed = true;
    if (!m_db) return;
    savePosition();
    m_db->positionSlider(0);
}
