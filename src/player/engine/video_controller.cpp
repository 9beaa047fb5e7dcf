#include "engine/video_controller.h"

#include "engine/mpv_player.h"

VideoController::VideoController(MpvPlayer *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
{
    if (!player) return;
    player->attachVideoController(this);
    connect(player, &MpvPlayer::disposedChanged, this, [this] {
        // The disposed core's contexts no longer count; the player knows it has none.
        m_contexts = 0;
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

void VideoController::renderContextCreated(const MpvCore *core, bool replacement)
{
    // A notice about a core the player no longer has (disposed meanwhile) changes nothing.
    if (!m_player || m_player->core().get() != core) return;
    if (replacement) m_player->renderContextReplaced();
    // When the view moves to another window, its new renderer's context may be reported before the old
    // one's end: contexts are counted, not toggled.
    if (m_contexts++ > 0) return;
    setRenderReady(true);
}

void VideoController::renderContextFreed(const MpvCore *core)
{
    if (!m_player || m_player->core().get() != core || m_contexts == 0) return;
    if (--m_contexts > 0) return;
    setRenderReady(false);
}

void VideoController::setRenderReady(bool ready)
{
    if (ready == m_renderReady) return;
    m_renderReady = ready;
    if (m_player) m_player->setRenderReady(ready);
    Q_EMIT renderReadyChanged();
}

void VideoController::newFrameRendered()
{
    Q_EMIT frameRendered();
}

void VideoController::viewGone()
{
    m_contexts = 0;
    setRenderReady(false);
}
