#include "playback/live_player.h"

#include "screens/live/live_tv_screen.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLivePlayer, "zentora.live.player")

LivePlayer::LivePlayer(QObject *parent)
    : QObject(parent)
{ }

LivePlayer::~LivePlayer()
{
    release();
}

// The core needs the screen's shared state, so it is made when the screen is known.
void LivePlayer::ensureCore()
{
    if (m_core || !m_screen || !m_screen->db()) return;
    m_core = new PlayerCore(PlayerCore::Live, m_screen->db(), this);
    QPointer<LiveTVScreen> screen = m_screen;
    m_core->setRecorder([screen] { return !screen || screen->currentShownAsRecent(); },
        [screen]() -> QCoro::Task<bool> {
            if (!screen) co_return true;
            co_return co_await screen->recordCurrent();
        });
    m_core->setShownCheck([this] { return !m_released && m_screen; });
    connect(m_core, &PlayerCore::videoTapped, m_screen, &LiveTVScreen::refreshGuide);
    if (m_view) m_core->setVideoView(m_view);
}

void LivePlayer::setScreen(LiveTVScreen *screen)
{
    if (m_screen == screen) return;
    if (m_screen) disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen) {
        // Held by the screen's db, which QML may set after the screen: wait for it.
        connect(screen, &LiveTVScreen::dbChanged, this, [this] {
            ensureCore();
            Q_EMIT screenChanged();
        });
        connect(screen, &LiveTVScreen::openStream, this, [this](const QString &url) {
            ensureCore();
            if (m_core && !m_released) m_core->open(url);
        });
        connect(screen, &LiveTVScreen::releasePlayer, this, &LivePlayer::release);
    }
    ensureCore();
    Q_EMIT screenChanged();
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
    if (m_released) return;
    m_released = true;
    if (!m_core) return;
    try {
        m_core->close();
    } catch (const std::exception &e) {
        qCWarning(lcLivePlayer) << "the live player could not be released:" << e.what();
    }
}
