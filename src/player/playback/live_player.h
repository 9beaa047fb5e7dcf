#pragma once

#include "playback/player_core.h"

#include <QObject>
#include <QPointer>

#include "screens/live/live_tv_screen.h"

// The preview player of the live TV screen: one live PlayerCore, fed by the screen's openStream() and
// released by its releasePlayer(). It plugs the screen's recording rule into the core, so a channel that
// really plays is recorded as recently watched once, at its first buffered data.
class LivePlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LiveTVScreen *screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(PlayerCore *core READ core NOTIFY screenChanged)
    Q_PROPERTY(VideoView *videoView READ videoView WRITE setVideoView NOTIFY videoViewChanged)

public:
    explicit LivePlayer(QObject *parent = nullptr);
    ~LivePlayer() override;

    [[nodiscard]] LiveTVScreen *screen() const { return m_screen; }
    void setScreen(LiveTVScreen *screen);
    [[nodiscard]] PlayerCore *core();
    [[nodiscard]] VideoView *videoView() const { return m_view; }
    void setVideoView(VideoView *view);

    // Leaving the screen: the retry stops and the engine player is disposed (a failure only logged).
    Q_INVOKABLE void release();

Q_SIGNALS:
    void screenChanged();
    void videoViewChanged();

private:
    void ensureCore();

    QPointer<LiveTVScreen> m_screen;
    QPointer<VideoView> m_view;
    PlayerCore *m_core = nullptr;
    bool m_released = false;
};
