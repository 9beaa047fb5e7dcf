/*
 * Loads one series from the server, puts its seasons and episodes into the shared DbHelper and
 * shows them through two row models. start() runs fetch() once; fetch() gets the reply and the
 * watching records side by side and hands both to take(), which matches them, fills the shared
 * lists and selects a season. The coroutines hold guarded pointers, since the screen or the helper
 * may go while they wait.
 */
#include "screens/series/series_information_screen.h"

#include "net/http_client.h"
#include "net/player_api.h"
#include "screens/common/navigator.h"
#include "screens/series/series_rows.h"
#include "session/global_methods_variables.h"
#include "util/redact.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSeriesInfo, "zentora.series.information")

SeriesInformationScreen::SeriesInformationScreen(QObject *parent)
    : QObject(parent)
    , m_seasons(SeriesRows::seasonsModel(this))
    , m_episodes(SeriesRows::episodesModel(this))
{
    m_seasons->setLoading(false);
    m_episodes->setLoading(false);
}

SeriesInformationScreen::~SeriesInformationScreen() = default;

void SeriesInformationScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    // The strip follows the shared state: the player writes the episodes' positions while this screen
    // waits under it; the details follow the series row.
    m_watch.follow(db);
    Q_EMIT dbChanged();
    // The name, cover and other details are looked up through m_db, so a new helper can change
    // them all.
    Q_EMIT seriesChanged();
}

void SeriesInformationScreen::setSeriesCategoryId(const QString &id)
{
    if (m_categoryId == id) return;
    m_categoryId = id;
    Q_EMIT seriesChanged();
}

void SeriesInformationScreen::setSeriesIdValue(double id)
{
    // The fraction is cut before comparing: after 42, a value of 42.7 counts as the same id and
    // emits nothing.
    if (m_seriesId == qint64(id)) return;
    m_seriesId = qint64(id);
    Q_EMIT seriesChanged();
}

std::optional<SeriesModel> SeriesInformationScreen::series() const
{
    if (!m_db) return std::nullopt;
    const int at = SeriesRows::find(m_db->allSeries, m_categoryId, m_seriesId);
    if (at < 0) return std::nullopt;
    // A copy is returned, so the caller's row stays valid when the shared list is rewritten.
    return m_db->allSeries.at(at);
}

namespace {
// The member pointer picks the field; a missing row and an unset field both give an empty string.
template<typename Text> QString textOf(const std::optional<SeriesModel> &s, const Text SeriesModel::*field)
{
    return s ? ((*s).*field).value_or(QString()) : QString();
}
} // namespace

QString SeriesInformationScreen::name() const
{
    const auto s = series();
    return s ? s->name.toString() : QString();
}

QString SeriesInformationScreen::cover() const
{
    return textOf(series(), &SeriesModel::cover);
}

QString SeriesInformationScreen::director() const
{
    return textOf(series(), &SeriesModel::director);
}

QString SeriesInformationScreen::releaseDate() const
{
    return textOf(series(), &SeriesModel::releaseDate);
}

QString SeriesInformationScreen::genre() const
{
    return textOf(series(), &SeriesModel::genre);
}

QString SeriesInformationScreen::cast() const
{
    return textOf(series(), &SeriesModel::cast);
}

QString SeriesInformationScreen::rating() const
{
    return textOf(series(), &SeriesModel::rating);
}

QString SeriesInformationScreen::plot() const
{
    return textOf(series(), &SeriesModel::plot);
}

void SeriesInformationScreen::refresh()
{
    m_watch.settled();
    if (!m_db) return;
    SeriesRows::showSeasons(m_seasons, *m_db);
    SeriesRows::showEpisodes(m_episodes, *m_db, m_selectedSeason);
}

void SeriesInformationScreen::start()
{
    if (m_started) return;
    m_started = true;
    QCoro::connect(fetch(), this, [] {});
}

QCoro::Task<void> SeriesInformationScreen::fetch()
{
    // Set here too, so that a direct call also keeps a later start() from loading again.
    m_started = true;
    // The coroutine can resume after the screen is deleted; a QPointer is null then, while "this"
    // would dangle.
    QPointer<SeriesInformationScreen> self = this;
    QPointer<DbHelper> db = m_db;
    if (!db) co_return;
    // Nothing of a series opened earlier shows.
    db->seasons.clear();
    db->episodes.clear();
    // Position -1 lies outside the season bar: no season is chosen until take() selects one.
    m_selectedSeason = -1;
    refresh();
    // The watching records are read while the request is on its way.
    auto recordsTask = db->getRecentlyWatchedEpisode(m_seriesId);
    const auto &g = GlobalMethodsVarialbles::instance();
    const QUrl url = PlayerApi::seriesInfoUrl(g.serverUrl, g.userInfo.username.value_or(QString()),
        g.userInfo.password.value_or(QString()), m_seriesId);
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
    QList<Episode> records;
    try {
        // A failed read leaves the list empty, and the series still opens, only without its
        // watched marks.
        records = co_await recordsTask;
    } catch (const std::exception &e) {
        qCWarning(lcSeriesInfo) << "the watching records could not be read:" << e.what();
    }
    // A screen left during the request stops here, so even a failed reply shows no message and
    // does not ask the view to go back.
    if (!self || m_left || !db) co_return;
    const bool ok = reply.ok() && !reply.body.isEmpty() && co_await take(reply.body, records);
    if (!self) co_return;
    m_loading = false;
    Q_EMIT detailsChanged();
    // The logged reason is the error text if there is one, "not a series" for a successful reply
    // that take() refused or that had no body, and otherwise the status, such as "status 404".
    if (!ok) {
        // Back to the grid, and saying why rather than leaving the user to guess. The address's password
        // stays out of the log.
        const QString why = !reply.error.isEmpty() ? reply.error
            : reply.ok()                           ? QStringLiteral("not a series")
                                                   : QStringLiteral("status %1").arg(reply.status);
        qCWarning(lcSeriesInfo).noquote()
            << "series not loaded from" << Redact::url(url) << ":" << Redact::text(why);
        GlobalMethodsVarialbles::instance().showSnackBar(kSeriesFailed);
        Q_EMIT closeRequested();
    }
}

QCoro::Task<bool> SeriesInformationScreen::take(QByteArray body, QList<Episode> records)
{
    QPointer<SeriesInformationScreen> self = this;
    QPointer<DbHelper> db = m_db;
    if (!db) co_return false;
    const auto &g = GlobalMethodsVarialbles::instance();
    SeriesInfo info = SeriesInfoReader::read(body, m_seriesId, g.userInfo.recordid.value_or(QString()));
    // Returning before the shared lists are written leaves them as they were.
    if (!info.readable) co_return false;

    // Each watching record shows on its episode (same id and season). A record whose episode the server no
    // longer lists goes, unless episodes were left out as unreadable: it may be one of them.
    QList<Episode> kept;
    QList<qint64> gone;
    for (const Episode &r : std::as_const(records)) {
        // With episodes 1 and 2 from the server and records for 2 and 3 in the same season,
        // episode 2 takes over its record's values and that record is kept; record 3 is marked for
        // deletion if no episode was skipped.
        auto it = std::find_if(info.episodes.begin(), info.episodes.end(),
            [&r](const Episode &e) { return SeriesRows::sameEpisode(e, r); });
        if (it != info.episodes.end()) {
            it->recentWatched = r.recentWatched;
            it->episodeLength = r.episodeLength;
            kept.append(r);
        } else if (info.skipped == 0 && r.id) {
            gone.append(*r.id);
        } else {
            kept.append(r);
        }
    }
    for (const qint64 id : std::as_const(gone)) {
        try {
            co_await db->deleteFav(QStringLiteral("EPISODE"), id);
        } catch (const std::exception &e) {
            qCWarning(lcSeriesInfo) << "a watching record could not be deleted:" << e.what();
        }
        // The helper may have gone during the deletion, and the next round would call it again.
        if (!db) co_return false;
    }
    // The result is true although nothing is stored: false would make fetch() report a failure for
    // a screen that was merely left.
    if (!self || m_left) co_return true;
    // No co_await follows, so the lists and the selection that indexes them are replaced in one
    // go.
    db->recentEpisodes = kept;
    m_backdrop = info.backdrop;
    db->seasons = info.seasons;
    db->episodes = info.episodes;
    Q_EMIT detailsChanged();
    // A series without seasons still counts as loaded. select() ignores positions outside the
    // list, so the models are refreshed directly.
    if (db->seasons.isEmpty()) {
        refresh();
        db->notifyListeners();
        co_return true;
    }

    // A series with a last-watched episode goes straight on with it.
    const auto s = series();
    int season = -1;
    if (s && !s->episodeName.isEmpty() && s->sesasonId) {
        // Seasons are matched by key, not by place: a stored 3 finds the season whose categoryId
        // is "3" wherever it stands in the bar.
        const QString key = QString::number(*s->sesasonId);
        for (int i = 0; i < db->seasons.size() && season < 0; ++i)
            if (db->seasons.at(i).categoryId.value_or(QString()) == key) season = i;
    }
    if (season < 0) {
        select(0);
        db->notifyListeners();
        co_return true;
    }
    // This must come before playerProperties(), which reads the selected season.
    select(season);
    db->positionSlider(0);
    const qint64 episodeId = s->episodeId.value_or(QString()).trimmed().toLongLong();
    // The list holds positions in db->episodes, while row counts within the season: if the first
    // season has 10 episodes and the second 8, the second covers 10 to 17 and the episode at 12 is
    // row 2.
    const QVector<int> rows = SeriesRows::episodesOfSeason(*db, season);
    int row = -1;
    for (int i = 0; i < rows.size() && row < 0; ++i)
        if (db->episodes.at(rows.at(i)).episodeId.value_or(0) == episodeId) row = i;
    db->notifyListeners();
    if (row >= 0) {
        Q_EMIT episodeShown(row);
        Q_EMIT playRequested(playerProperties(row));
    }
    co_return true;
}

void SeriesInformationScreen::select(int position)
{
    if (!m_db || position < 0 || position >= m_db->seasons.size()) return;
    // Set before refresh(), which shows the episodes of this season.
    m_selectedSeason = position;
    m_db->selectEpisodesSeasonWise(SeriesRows::seasonNumber(m_db->seasons.at(position), position));
    refresh();
    Q_EMIT selectionChanged();
}

void SeriesInformationScreen::chooseSeason(int position)
{
    select(position);
}

QVariantMap SeriesInformationScreen::playerProperties(int row) const
{
    return { { QStringLiteral("seriesCategoryId"), m_categoryId },
        { QStringLiteral("seriesId"), double(m_seriesId) },
        { QStringLiteral("seasonPosition"), m_selectedSeason }, { QStringLiteral("episodePosition"), row } };
}

void SeriesInformationScreen::chooseEpisode(int row)
{
    // Without a selected season the list is empty, so every row is refused.
    if (!m_db || row < 0 || row >= SeriesRows::episodesOfSeason(*m_db, m_selectedSeason).size()) return;
    m_db->positionSlider(0);
    Q_EMIT playRequested(playerProperties(row));
}

void SeriesInformationScreen::leave()
{
    // The request is not cancelled; fetch() and take() look at this flag after their waits.
    m_left = true;
}
