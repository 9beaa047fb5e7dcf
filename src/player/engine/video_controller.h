#pragma once

#include "engine/mpv_player.h"

#include <QObject>
#include <QPointer>

#include <memory>

// Feeds a video view from one player: hands the player's core to the view's renderer and tells the player
// when the renderer's context exists, so that loading waits for it.
class VideoController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MpvPlayer *player READ player CONSTANT)
    Q_PROPERTY(bool renderReady READ renderReady NOTIFY renderReadyChanged)

public:
    explicit VideoController(MpvPlayer *player, QObject *parent = nullptr);

    [[nodiscard]] MpvPlayer *player() const { return m_player; }
    // Null once the player is disposed: the renderer then frees its context and lets the core go.
    [[nodiscard]] std::shared_ptr<MpvCore> core() const;
    [[nodiscard]] bool renderReady() const { return m_renderReady; }

    // Called on this object's thread by the renderer (queued from the render thread).
    // `replacement`: the core had a render context before this one.
    void renderContextCreated(const MpvCore *core, bool replacement);
    void renderContextFreed(const MpvCore *core);
    void newFrameRendered();
    // The view showing this controller is gone; its renderer frees the context.
    void viewGone();

Q_SIGNALS:
    void renderReadyChanged();
    // The core changed (the player was disposed): views redraw so that their renderer follows.
    void coreChanged();
    // A new picture of the video (not a redraw) was drawn into the view.
    void frameRendered();

private:
    void setRenderReady(bool ready);

    QPointer<MpvPlayer> m_player;
    int m_contexts = 0;
    bool m_renderReady = false;
};
