/*
 * Builds a PlayerCore for a QML screen from a kind, shared state, source and view that may arrive
 * in any order. Once the core exists, a new source or view is passed on to it. release() closes
 * the core but keeps it, and resume() swaps a closed one for a fresh one.
 */
#include "playback/screen_player.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcScreenPlayer, "zentora.player.screen")

ScreenPlayer::ScreenPlayer(QObject *parent)
    : QObject(parent)
{ }

ScreenPlayer::~ScreenPlayer()
{
    release();
}

void ScreenPlayer::classBegin()
{
    // Properties arrive in no set order: the kind may come after the shared state.
    m_building = true;
}

void ScreenPlayer::componentComplete()
{
    m_building = false;
    ensureCore();
}

void ScreenPlayer::ensureCore()
{
    if (m_core || !m_db || m_building) return;
    m_core = new PlayerCore(m_kind, m_db, this);
    m_core->setSource(m_source);
    if (m_view) m_core->setVideoView(m_view);
    Q_EMIT coreChanged();
}

void ScreenPlayer::setKind(PlayerCore::Kind kind)
{
    if (m_kind == kind) return;
    // The core picks its engine subscriptions by kind when it is constructed, so a later change is
    // refused.
    if (m_core) {
        qCWarning(lcScreenPlayer) << "the kind of a player cannot change once it plays";
        return;
    }
    m_kind = kind;
    Q_EMIT kindChanged();
}

void ScreenPlayer::setDb(DbHelper *db)
{
    if (m_db == db) return;
    m_db = db;
    ensureCore();
    Q_EMIT dbChanged();
}

void ScreenPlayer::setSource(PlaybackSource *source)
{
    if (m_source == source) return;
    m_source = source;
    if (m_core) m_core->setSource(source);
    Q_EMIT sourceChanged();
}

// Null while the shared state is unset or QML is still setting properties.
PlayerCore *ScreenPlayer::core()
{
    ensureCore();
    return m_core;
}

void ScreenPlayer::setVideoView(VideoView *view)
{
    if (m_view == view) return;
    m_view = view;
    if (m_core) m_core->setVideoView(view);
    Q_EMIT videoViewChanged();
}

void ScreenPlayer::release()
{
    // close() marks the core as closing, so the destructor does nothing more after an earlier
    // release().
    if (!m_core || m_core->closing()) return;
    try {
        m_core->close();
    } catch (const std::exception &e) {
        qCWarning(lcScreenPlayer) << "the player could not be released:" << e.what();
    }
}

void ScreenPlayer::resume()
{
    if (!m_core || !m_core->closing()) return;
    // A disposed engine player cannot open again: a new core takes the view over, with the title and the
    // volume the old one showed.
    PlayerCore *old = m_core;
    // ensureCore() builds nothing while a core is set, so the pointer is cleared first.
    m_core = nullptr;
    ensureCore();
    m_core->state()->setTitle(old->state()->title());
    m_core->state()->setVolume(old->state()->volume());
    m_core->state()->setMute(old->state()->mute());
    old->deleteLater();
    if (m_source) {
        const QString url = m_source->playbackUrl();
        if (!url.isEmpty()) m_core->open(url);
    }
}
