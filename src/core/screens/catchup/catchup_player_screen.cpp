/*
 * Holds the channel, day and show being played and works out the title and stream address from
 * them at each call. The setters fill these parts independently; playNextPrevious() then moves
 * through the showList of the DbHelper, replaces the show and asks for the new stream with
 * openStream. After leave() the source reports itself as no longer shown.
 */
#include "screens/catchup/catchup_player_screen.h"

#include "guide/archive_listing.h"
#include "net/player_api.h"
#include "screens/catchup/catchup_models.h"
#include "session/global_methods_variables.h"

CatchupPlayerScreen::CatchupPlayerScreen(QObject *parent)
    : PlaybackSource(parent)
{ }

CatchupPlayerScreen::~CatchupPlayerScreen() = default;

void CatchupPlayerScreen::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    Q_EMIT dbChanged();
}

QVariantMap CatchupPlayerScreen::channel() const
{
    return m_channel ? CatchupRecords::channelMap(*m_channel) : QVariantMap();
}

void CatchupPlayerScreen::setChannel(const QVariantMap &channel)
{
    // A map that cannot be converted clears the channel, and catchupVideoUrl() then gives "".
    m_channel = CatchupRecords::channelOf(channel);
    Q_EMIT argumentsChanged();
}

QVariantMap CatchupPlayerScreen::dateEntry() const
{
    return m_dateEntry ? CatchupRecords::categoryMap(*m_dateEntry) : QVariantMap();
}

void CatchupPlayerScreen::setDateEntry(const QVariantMap &entry)
{
    m_dateEntry = CatchupRecords::categoryOf(entry);
    Q_EMIT argumentsChanged();
    // The title contains the day and is notified by showChanged, so a new day has to emit it too.
    Q_EMIT showChanged();
}

QVariantMap CatchupPlayerScreen::show() const
{
    return CatchupRecords::showMap(m_currentShow);
}

void CatchupPlayerScreen::setShow(const QVariantMap &show)
{
    m_currentShow = CatchupRecords::showOf(show);
    Q_EMIT showChanged();
}

void CatchupPlayerScreen::setDayIndex(int index)
{
    m_dayIndex = index;
    Q_EMIT argumentsChanged();
}

void CatchupPlayerScreen::setShowIndex(int index)
{
    // Moves only the index; the show itself comes from setShow(). The range is checked later, in
    // playNextPrevious().
    m_currentIndex = index;
    Q_EMIT showChanged();
}

QString CatchupPlayerScreen::title() const
{
    const QString day = m_dateEntry ? m_dateEntry->categoryName.value_or(QString()) : QString();
    return day + QStringLiteral(" - ") + m_currentShow.title;
}

QString CatchupPlayerScreen::catchupVideoUrl() const
{
    if (!m_channel || !m_channel->streamId) return {};
    const auto pieces = ArchiveListing::timeshift(m_currentShow.start, m_currentShow.end);
    if (!pieces) return {};
    const auto &g = GlobalMethodsVarialbles::instance();
    return PlayerApi::timeshiftUrl(g.serverUrl, g.userInfo.username.value_or(QString()),
        g.userInfo.password.value_or(QString()), pieces->minutes, pieces->startText, *m_channel->streamId);
}

void CatchupPlayerScreen::playNextPrevious(bool forward)
{
    if (!m_db) return;
    const QList<Show> &list = m_db->showList;
    int at = m_currentIndex;
    // With 3 shows and index 2, forward fails on 3 < 3 and falls through to the second branch,
    // giving 1. A list of one show leaves index 0 as it is. The second bound keeps an index left
    // from a longer list from reaching past the end.
    if (forward && at + 1 >= 0 && at + 1 < list.size())
        ++at;
    else if (at > 0 && at - 1 < list.size())
        --at;
    // An unchanged index keeps the current show, and the code below opens it again.
    if (at != m_currentIndex) {
        m_currentIndex = at;
        m_currentShow = list.at(at);
    }
    Q_EMIT showChanged();
    m_db->setChannelName(title());
    // A show whose times cannot be read opens nothing; the player keeps its controls.
    const QString url = catchupVideoUrl();
    if (!url.isEmpty()) Q_EMIT openStream(url);
}

void CatchupPlayerScreen::leave()
{
    if (m_leaving) return;
    m_leaving = true;
    if (m_db) m_db->positionSlider(0);
}
