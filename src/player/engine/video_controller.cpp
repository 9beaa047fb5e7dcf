#include "engine/video_controller.h"

#include "engine/mpv_player.h"

VideoController::VideoController(MpvPlayer *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
{
    if (!player) return;
    player->attachVideoController(this);
    connect(player, &MpvPlayer::disposedChanged, this, [this] {
        if (m_renderReady) {
            m_renderReady = false;
            Q_EMIT renderReadyChanged();
        }
        Q_EMIT coreChanged();
    });
    connect(player, &QObject::destroyed, this, &VideoController::coreChanged);
}

std::shared_ptr<MpvCore> VideoController::core() const
{
    return m_player ? m_player->core() : nullptr;
}

void VideoController::renderContextCreated(const MpvCore *core)
{
    // A notice about a core the player no longer has (disposed meanwhile) changes nothing.
    if (!m_player || m_player->core().get() != core || m_renderReady) return;
    m_renderReady = true;
    m_player->setRenderReady(true);
    Q_EMIT renderReadyChanged();
}

void VideoController::renderContextFreed(const MpvCore *core)
{
    if (!m_player || m_player->core().get() != core || !m_renderReady) return;
    m_renderReady = false;
    m_player->setRenderReady(false);
    Q_EMIT renderReadyChanged();
}

void VideoController::newFrameRendered()
{
    Q_EMIT frameRendered();
}

void VideoController::viewGone()
{
    if (!m_renderReady) return;
    m_renderReady = false;
    if (m_player) m_player->setRenderReady(false);
    Q_EMIT renderReadyChanged();
}
