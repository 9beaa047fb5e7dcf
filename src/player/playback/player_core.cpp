#include "playback/player_core.h"

#include "engine/mpv_player.h"
#include "engine/player_engine.h"
#include "engine/system_volume.h"
#include "engine/video_controller.h"
#include "state/database_helper.h"

#include <cmath>

PlayerCore::PlayerCore(Kind kind, DbHelper *db, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_db(db)
    , m_state(new PlayerState(this))
{
    activate();
    m_player = new MpvPlayer(this);
    m_videoController = new VideoController(m_player, this);
    m_tracks = m_player->tracks();
    m_track = m_player->track();
    SystemVolume::instance().attachPlayer(m_player);
    connect(&m_retryTimer, &QTimer::timeout, this, &PlayerCore::onRetryTick);
    connect(m_player, &MpvPlayer::durationChanged, this, &PlayerCore::durationTextChanged);
    playerEvents();
}

PlayerCore::~PlayerCore()
{
    m_retryTimer.stop();
    if (m_db) m_db->releasePlayerState(m_state);
}

PlayerCore *PlayerCore::owning(const PlayerState *state)
{
    return state ? qobject_cast<PlayerCore *>(state->parent()) : nullptr;
}

void PlayerCore::activate()
{
    if (m_db) m_db->activatePlayerState(m_state);
}

void PlayerCore::setVideoView(VideoView *view)
{
    if (m_view == view) return;
    if (m_view) disconnect(m_view, &VideoView::fullScreenChanged, this, nullptr);
    m_view = view;
    if (view) {
        view->setController(m_videoController);
        // The live preview leaves full screen without its controls, however it leaves (the back key, a
        // double click, F11 or the window manager).
        connect(view, &VideoView::fullScreenChanged, this, [this] {
            if (m_kind == Live && m_view && !m_view->isFullScreen()) m_state->setControlsShown(false);
        });
    }
    Q_EMIT videoViewChanged();
}

void PlayerCore::setSource(PlaybackSource *source)
{
    if (m_source == source) return;
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &PlaybackSource::openStream, this, [this](const QString &url) {
            if (!m_closing) open(url);
        });
        connect(source, &PlaybackSource::releasePlayer, this, &PlayerCore::close);
    }
    Q_EMIT sourceChanged();
}

// The subscriptions of the screen's kind; they last as long as the engine player.
void PlayerCore::playerEvents()
{
    if (m_subscribed) return;
    m_subscribed = true;
    MpvPlayer *p = m_player;
    connect(p, &MpvPlayer::error, this, [this](const QString &) {
        m_hasError = true;
        Q_EMIT stateChanged();
    });
    connect(p, &MpvPlayer::bufferingChanged, this, [this](bool b) {
        m_state->setBuffering(b);
        m_hasError = false;
        Q_EMIT stateChanged();
    });
    connect(p, &MpvPlayer::playingChanged, m_state, &PlayerState::setPlaying);
    if (m_kind != Live) {
        connect(p, &MpvPlayer::positionChanged, this, [this](qint64 ms) {
            m_state->setPositionText(timeText(ms));
            m_state->setPosition(double(ms));
        });
        connect(p, &MpvPlayer::durationChanged, this, [this](qint64 ms) {
            m_state->setDuration(double(ms));
            // Every duration event (so also after each reopen) starts the item at its stored position,
            // except the reopen of a stream that broke off: a drop at minute 50 would otherwise throw the
            // viewer back to the last save. It resumes where the picture stopped.
            // An item that starts at its beginning is not sought: a seek to 0 restarts the playback
            // and holds back its first picture.
            if (const std::optional<double> at = m_source ? m_source->resumePosition() : std::nullopt) {
                const auto target = static_cast<qint64>(m_resumeAfterBreak.value_or(*at));
                if (target > 0) m_player->seek(target);
                m_resumeAfterBreak.reset();
            }
        });
    }
    connect(p, &MpvPlayer::completedChanged, this, &PlayerCore::onCompleted);
    if (m_kind != Catchup) connect(p, &MpvPlayer::bufferChanged, this, &PlayerCore::onBuffer);
    connect(p, &MpvPlayer::tracksChanged, this, [this](const PlayerTrackLists &lists) {
        m_tracks = lists;
        Q_EMIT tracksChanged();
    });
    connect(p, &MpvPlayer::trackChanged, this, [this](const PlayerTrackSelection &sel) {
        m_track = sel;
        Q_EMIT trackChanged();
    });
}

void PlayerCore::onBuffer(qint64 ms)
{
    // At most one add runs at a time, and one per opening: whether the item is recorded is not always
    // visible to the source (the live screen sees only the rows it shows), and asking the database at
    // every buffer event would write once a second.
    if (ms <= 0 || !m_state->playing() || !m_canAddRecent || m_openingRecorded || !m_source) return;
    if (m_source->playingRecorded()) return;
    m_canAddRecent = false;
    m_openingRecorded = true;
    Q_EMIT stateChanged();
    QCoro::connect(m_source->recordPlaying(), this, [this](bool gate) {
        m_canAddRecent = gate;
        Q_EMIT stateChanged();
    });
}

bool PlayerCore::playedToEnd(double positionMs, double durationMs)
{
    // position >= 0.98 x duration, scaled to whole numbers so that exactly 98 % never depends on rounding.
    return positionMs * 100.0 >= durationMs * 98.0;
}

void PlayerCore::onCompleted(bool completed)
{
    if (m_kind == Live) {
        // Every completed event after the screen's first one is a broken stream.
        if (m_db) m_db->completed();
        if (!m_firstCompletedPending && !m_retryTimer.isActive()) retryPlayer();
        m_firstCompletedPending = false;
        Q_EMIT stateChanged();
        return;
    }
    if (m_db) m_db->completed();
    if (!completed) return;
    if (playedToEnd(m_state->position(), m_state->duration())) {
        m_state->setPosition(0);
        exitFullScreenThenClose();
    } else {
        // A reopen that broke again before showing anything keeps the first place.
        if (m_state->position() > 0) m_resumeAfterBreak = m_state->position();
        if (!m_retryTimer.isActive()) retryPlayer();
    }
}

void PlayerCore::retryPlayer()
{
    m_retryTimer.stop();
    m_retryTimer.setSingleShot(false);
    m_retryTimer.start(m_retryIntervalMs);
    Q_EMIT stateChanged();
}

void PlayerCore::onRetryTick()
{
    if (!m_hasError && !m_player->completed() && m_player->playing()) {
        if (m_player->buffering()) {
            // Still opening: counting that as healthy would end the retry for good if the open then
            // fails (an error alone starts none), and reopening would cut off a slow server every 5 s.
            // The next tick sees how it went.
            return;
        }
        m_retryTimer.stop();
        Q_EMIT stateChanged();
        return;
    }
    if (m_closing || (m_source && !m_source->playbackShown())) return;
    const QString url = m_source ? m_source->playbackUrl() : m_lastUrl;
    if (url.isEmpty()) return;
    m_lastUrl = url;
    m_player->open(url);
    Q_EMIT retried();
}

void PlayerCore::open(const QString &url)
{
    activate();
    m_lastUrl = url;
    m_openingRecorded = false;
    m_resumeAfterBreak.reset();
    m_player->open(url);
}

bool PlayerCore::start(const QString &title, const QString &url)
{
    if (!m_view || m_view->isFullScreen()) return false;
    activate();
    m_state->setTitle(title);
    showControls();
    m_view->enterFullScreen();
    if (!url.isEmpty()) open(url);
    return true;
}

bool PlayerCore::start(const QString &title)
{
    return start(title, m_source ? m_source->playbackUrl() : QString());
}

void PlayerCore::beginClose()
{
    m_closing = true;
    m_retryTimer.stop();
    Q_EMIT stateChanged();
}

void PlayerCore::close()
{
    beginClose();
    m_player->dispose();
}

void PlayerCore::readSystemVolume()
{
    SystemVolume &sv = SystemVolume::instance();
    m_state->setVolume(sv.volume());
    m_state->setMute(sv.muted());
}

void PlayerCore::showControls()
{
    m_state->setControlsShown(!m_state->controlsShown());
    if (m_state->controlsShown()) {
        // One hide timer for the program: it hides the active player's controls.
        activate();
        if (m_db) {
            m_db->playerControlTimer(nullptr);
            m_db->hidePlayerControls();
        }
        readSystemVolume();
    }
}

void PlayerCore::keepControlsShown()
{
    if (!m_state->controlsShown()) {
        showControls();
        return;
    }
    if (m_db) m_db->hidePlayerControls();
}

void PlayerCore::tapVideo()
{
    if (m_controlsLocked) return;
    if (m_kind == Live) {
        if (m_source) m_source->videoTapped();
        Q_EMIT videoTapped();
        if (m_view && !m_view->isFullScreen()) m_view->enterFullScreen();
        showControls();
        return;
    }
    showControls();
}

void PlayerCore::back()
{
    if (m_controlsLocked) return;
    if (m_kind == Live) {
        // The live screen stays; only its preview leaves full screen.
        if (!m_view || m_view->isFullScreen()) {
            m_state->setControlsShown(false);
            if (m_view) m_view->exitFullScreen();
        }
        return;
    }
    m_state->setControlsShown(false);
    exitFullScreenThenClose();
}

void PlayerCore::setFullScreen(bool on)
{
    if (m_controlsLocked || !m_view || m_view->isFullScreen() == on) return;
    if (on)
        m_view->enterFullScreen();
    else
        m_view->exitFullScreen();
}

void PlayerCore::exitFullScreenThenClose()
{
    if (!m_view) {
        Q_EMIT closeRequested();
        return;
    }
    QPointer<PlayerCore> self = this;
    m_view->exitFullScreen([self] {
        if (self) Q_EMIT self->closeRequested();
    });
}

void PlayerCore::toggleLock()
{
    m_controlsLocked = !m_controlsLocked;
    m_state->setControlsShown(false);
    Q_EMIT stateChanged();
}

void PlayerCore::unlockControls()
{
    m_state->setControlsShown(true);
    activate();
    if (m_db) {
        m_db->playerControlTimer(nullptr);
        m_db->hidePlayerControls();
    }
    m_controlsLocked = false;
    Q_EMIT stateChanged();
}

void PlayerCore::cycleFit()
{
    static const VideoView::Fit cycle[] = { VideoView::Fill, VideoView::Contain, VideoView::Cover,
        VideoView::FitWidth, VideoView::FitHeight, VideoView::None, VideoView::ScaleDown };
    if (m_fitIndex >= 6) m_fitIndex = 0;
    if (m_view) m_view->setFit(cycle[m_fitIndex]);
    ++m_fitIndex;
    Q_EMIT stateChanged();
}

void PlayerCore::playOrPause()
{
    // While the engine buffers a press would only confuse its state: ignored.
    if (m_state->buffering()) return;
    m_player->playOrPause();
}

void PlayerCore::rewind()
{
    m_player->seek(m_player->position() - kSeekStepMs);
}

void PlayerCore::forward()
{
    m_player->seek(m_player->position() + kSeekStepMs);
}

void PlayerCore::seekFromBar(double v)
{
    m_player->seek(std::llround(v));
}

void PlayerCore::toggleMute()
{
    SystemVolume &sv = SystemVolume::instance();
    sv.toggleMute();
    m_state->setMute(sv.muted());
}

void PlayerCore::changeVolume(double v)
{
    m_state->setVolume(v);
    SystemVolume::instance().setVolume(v);
    m_state->setMute(v <= 0);
}

void PlayerCore::selectTrack(const QString &column, const QString &id)
{
    auto pick = [&id](const QList<PlayerTrack> &list, const QString &type) {
        for (const PlayerTrack &t : list) {
            if (t.id == id) return t;
        }
        PlayerTrack t;
        t.id = id;
        t.type = type;
        return t;
    };
    // The choice shows at once; the engine's next track event replaces it with what it really uses.
    if (column == QLatin1String("audio")) {
        m_track.audio = pick(m_tracks.audio, column);
        m_player->setAudioTrack(m_track.audio);
    } else if (column == QLatin1String("sub")) {
        m_track.subtitle = pick(m_tracks.subtitle, column);
        m_player->setSubtitleTrack(m_track.subtitle);
    } else if (column == QLatin1String("video")) {
        m_track.video = pick(m_tracks.video, column);
        m_player->setVideoTrack(m_track.video);
    } else {
        return;
    }
    Q_EMIT trackChanged();
}

double PlayerCore::barValue(double positionSlider, double duration)
{
    if (!(duration > 0)) return 0;
    return std::clamp(positionSlider, 0.0, duration);
}

QString PlayerCore::durationString(qint64 ms)
{
    if (ms < 0) ms = 0;
    const qint64 hours = ms / 3600000;
    const int minutes = int(ms / 60000 % 60);
    const int seconds = int(ms / 1000 % 60);
    const int micros = int(ms % 1000) * 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

QString PlayerCore::timeText(qint64 ms)
{
    const QString full = durationString(ms);
    return full.left(full.indexOf(QLatin1Char('.')));
}

QString PlayerCore::durationText() const
{
    return timeText(m_player->duration());
}

QString PlayerCore::trackLabel(const QVariantMap &track, const QString &noLabel)
{
    PlayerTrack t;
    t.id = track.value(QStringLiteral("id")).toString();
    t.title = track.value(QStringLiteral("title")).toString();
    t.language = track.value(QStringLiteral("language")).toString();
    return PlayerTracks::label(t, noLabel);
}
