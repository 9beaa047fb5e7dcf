/*
 * Keeps one live player core in step with a database, a playback source and a video view that may
 * arrive in any order. The core is made as soon as the database is known and handed whatever
 * source and view are already set; later ones are passed on by their setters. Releasing closes the
 * core but keeps it, and resuming swaps a closed core for a new one.
 */
#include "playback/live_player.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLivePlayer, "zentora.live.player")

LivePlayer::LivePlayer(QObject *parent)
    : QObject(parent)
{ }

LivePlayer::~LivePlayer()
{
    release();
}

void LivePlayer::ensureCore()
{
    // Without a database nothing is made, so core() can still return null.
    if (m_core || !m_db) return;
    m_core = new PlayerCore(PlayerCore::Live, m_db, this);
    m_core->setSource(m_source);
    if (m_view) m_core->setVideoView(m_view);
    Q_EMIT coreChanged();
}

void LivePlayer::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    ensureCore();
    Q_EMIT dbChanged();
}

void LivePlayer::setSource(PlaybackSource *source)
{
    if (m_source == source) return;
    m_source = source;
    if (m_core) m_core->setSource(source);
    Q_EMIT sourceChanged();
}

PlayerCore *LivePlayer::core()
{
    ensureCore();
    return m_core;
}

void LivePlayer::setVideoView(VideoView *view)
{
    if (m_view == view) return;
    m_view = view;
    if (m_core) m_core->setVideoView(view);
    Q_EMIT videoViewChanged();
}

void LivePlayer::release()
{
    // The closed core stays in m_core: released() reports from it, and resume() reads its title
    // and volume. A second call finds it closing and does nothing.
    if (!m_core || m_core->closing()) return;
    try {
        m_core->close();
    } catch (const std::exception &e) {
        qCWarning(lcLivePlayer) << "the live player could not be released:" << e.what();
    }
}

void LivePlayer::resume()
{
    if (!m_core || !m_core->closing()) return;
    // A disposed engine player cannot open again: a new core takes the view over, with the title and the
    // volume the old one showed.
    PlayerCore *old = m_core;
    // ensureCore() makes a core only while this pointer is null.
    m_core = nullptr;
    ensureCore();
    m_core->state()->setTitle(old->state()->title());
    m_core->state()->setVolume(old->state()->volume());
    m_core->state()->setMute(old->state()->mute());
    // Deleted from the event loop, after its state has been copied above.
    old->deleteLater();
    if (m_source) {
        const QString url = m_source->playbackUrl();
        if (!url.isEmpty()) m_core->open(url);
    }
}
