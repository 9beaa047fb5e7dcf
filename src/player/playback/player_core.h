#pragma once

#include "engine/mpv_player.h"
#include "engine/track.h"
#include "engine/video_controller.h"
#include "engine/video_view.h"
#include "state/playback_source.h"
#include "state/player_state.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

class DbHelper;

// The player of one screen (live TV, movie, series or catch-up): its engine player and video controller,
// its state (what the controls show), the wiring of the engine's events into that state
// (`_playerEvents`), the recording gate, the completion rules, the retry, and the actions of the controls
// overlay.
//
// A screen creates one, configured by its kind, gives it its video view and its playback source: what
// the screen chose to play and the rules that differ between the kinds (the address a retry reopens, the
// resume position, the recording as recently watched). The newest player that was made or opened is the
// active one, whose values the shared state's player fields show.
class PlayerCore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(PlayerState *state READ state CONSTANT)
    Q_PROPERTY(PlaybackSource *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(MpvPlayer *player READ player CONSTANT)
    Q_PROPERTY(VideoController *videoController READ videoController CONSTANT)
    Q_PROPERTY(VideoView *videoView READ videoView WRITE setVideoView NOTIFY videoViewChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool canAddRecent READ canAddRecent NOTIFY stateChanged)
    Q_PROPERTY(bool firstCompletedPending READ firstCompletedPending NOTIFY stateChanged)
    Q_PROPERTY(bool retrying READ retrying NOTIFY stateChanged)
    Q_PROPERTY(bool controlsLocked READ controlsLocked NOTIFY stateChanged)
    Q_PROPERTY(int fitIndex READ fitIndex NOTIFY stateChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationTextChanged)
    Q_PROPERTY(QVariantList videos READ videos NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList audios READ audios NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList subtitles READ subtitles NOTIFY tracksChanged)
    Q_PROPERTY(QString videoTrackId READ videoTrackId NOTIFY trackChanged)
    Q_PROPERTY(QString audioTrackId READ audioTrackId NOTIFY trackChanged)
    Q_PROPERTY(QString subtitleTrackId READ subtitleTrackId NOTIFY trackChanged)

public:
    enum Kind { Live, Movie, Series, Catchup };
    Q_ENUM(Kind)

    static constexpr int kRetryIntervalMs = 5000;
    static constexpr qint64 kSeekStepMs = 10000;

    PlayerCore(Kind kind, DbHelper *db, QObject *parent = nullptr);
    ~PlayerCore() override;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] PlayerState *state() const { return m_state; }
    // The player that owns a state (the shared state knows the active player by its state); null for
    // the shared state's own copy.
    [[nodiscard]] static PlayerCore *owning(const PlayerState *state);
    [[nodiscard]] MpvPlayer *player() const { return m_player; }
    [[nodiscard]] VideoController *videoController() const { return m_videoController; }
    [[nodiscard]] VideoView *videoView() const { return m_view; }
    // The view the screen asks for full screen and fit (its key).
    void setVideoView(VideoView *view);

    // The screen's playback source: its openStream() opens, its releasePlayer() closes; a retry reopens
    // its playbackUrl() (without a source: the last address opened).
    [[nodiscard]] PlaybackSource *source() const { return m_source; }
    void setSource(PlaybackSource *source);
    // For tests: the retry period (5 s otherwise).
    void setRetryInterval(int ms) { m_retryIntervalMs = ms; }

    // ---- Steps ----------------------------------------------------------------------------------------
    // Opens the item's address: a new opening, which records the item once more when it needs it.
    Q_INVOKABLE void open(const QString &url);
    // Start of the movie, series and catch-up players: with a view that is not in full screen, sets the
    // title, shows the controls, enters full screen and opens the address. Returns whether it started.
    // An empty address opens nothing: the player stays black with its controls.
    Q_INVOKABLE bool start(const QString &title, const QString &url);
    // The same with the source's item.
    Q_INVOKABLE bool start(const QString &title);
    // The screen closes: no retry tick opens anything any more.
    Q_INVOKABLE void beginClose();
    [[nodiscard]] bool closing() const { return m_closing; }
    // Disposal of the screen: cancels the retry and disposes the engine player.
    Q_INVOKABLE void close();
    Q_INVOKABLE void retryPlayer();
    [[nodiscard]] bool retrying() const { return m_retryTimer.isActive(); }
    // Show-controls step: toggles the controls; when they appear, restarts the 8-second hide timer. The
    // system volume and mute are read into the state at the same time, so the slider is true.
    Q_INVOKABLE void showControls();
    // The controls shown, and their hide timer started again: while the keyboard works in them.
    Q_INVOKABLE void keepControlsShown();

    // ---- Overlay actions --------------------------------------------------------------------------------
    Q_INVOKABLE void tapVideo();
    Q_INVOKABLE void back();
    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void unlockControls();
    Q_INVOKABLE void cycleFit();
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void rewind();
    Q_INVOKABLE void forward();
    // The end of a drag on the progress bar at value v (ms).
    Q_INVOKABLE void seekFromBar(double v);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void changeVolume(double v);
    // What previous and next mean belongs to the screen (channel, episode, show): these ask it, through
    // previousRequested() / nextRequested(), which the controls overlay hands on as its own signals. The
    // desktop's media keys come in here.
    Q_INVOKABLE void previous() { Q_EMIT previousRequested(); }
    Q_INVOKABLE void next() { Q_EMIT nextRequested(); }
    // Puts the video in full screen or takes it out (a double click on the video); nothing while the
    // controls are locked.
    Q_INVOKABLE void setFullScreen(bool on);
    // Column "audio", "sub" or "video"; id as listed.
    Q_INVOKABLE void selectTrack(const QString &column, const QString &id);
    // The progress bar's value: 0 while the duration is unknown, the duration when the position is
    // beyond it.
    Q_INVOKABLE static double barValue(double positionSlider, double duration);
    // "H:MM:SS.ffffff" (hours without leading zeros), the engine's duration text.
    Q_INVOKABLE static QString durationString(qint64 ms);
    // "H:MM:SS".
    Q_INVOKABLE static QString timeText(qint64 ms);
    Q_INVOKABLE static QString trackLabel(const QVariantMap &track, const QString &noLabel);

    [[nodiscard]] bool hasError() const { return m_hasError; }
    [[nodiscard]] bool canAddRecent() const { return m_canAddRecent; }
    [[nodiscard]] bool firstCompletedPending() const { return m_firstCompletedPending; }
    [[nodiscard]] bool controlsLocked() const { return m_controlsLocked; }
    [[nodiscard]] int fitIndex() const { return m_fitIndex; }
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] QVariantList videos() const { return PlayerTracks::toVariantList(m_tracks.video); }
    [[nodiscard]] QVariantList audios() const { return PlayerTracks::toVariantList(m_tracks.audio); }
    [[nodiscard]] QVariantList subtitles() const { return PlayerTracks::toVariantList(m_tracks.subtitle); }
    [[nodiscard]] PlayerTrackLists trackLists() const { return m_tracks; }
    [[nodiscard]] PlayerTrackSelection trackSelection() const { return m_track; }
    [[nodiscard]] QString videoTrackId() const { return m_track.video.id; }
    [[nodiscard]] QString audioTrackId() const { return m_track.audio.id; }
    [[nodiscard]] QString subtitleTrackId() const { return m_track.subtitle.id; }

    // The completion rules, as the completed event runs them (public so the rules can be tested alone).
    void onCompleted(bool completed);
    // The recording rule, as the buffer event runs it: once per opening, when the source says the playing
    // item needs it.
    void onBuffer(qint64 ms);
    // The finishing rule of movie, series and catch-up players: played to at least 98 %.
    static bool playedToEnd(double positionMs, double durationMs);

Q_SIGNALS:
    void videoViewChanged();
    void sourceChanged();
    void stateChanged();
    void tracksChanged();
    void trackChanged();
    void durationTextChanged();
    // The screen should close (pop): the back button, or the item played to its end.
    void closeRequested();
    // A tap on the video of the live screen, before it enters full screen (the screen refreshes its guide
    // lines here).
    void videoTapped();
    // A retry tick reopened the stream.
    void retried();
    void previousRequested();
    void nextRequested();

private:
    void playerEvents();
    void onRetryTick();
    void exitFullScreenThenClose();
    void readSystemVolume();
    // Makes this player the one whose values the shared state shows.
    void activate();

    Kind m_kind;
    QPointer<DbHelper> m_db;
    PlayerState *m_state = nullptr;
    QPointer<PlaybackSource> m_source;
    MpvPlayer *m_player = nullptr;
    VideoController *m_videoController = nullptr;
    QPointer<VideoView> m_view;
    QTimer m_retryTimer;
    int m_retryIntervalMs = kRetryIntervalMs;
    bool m_subscribed = false;
    bool m_closing = false;
    bool m_hasError = false;
    bool m_canAddRecent = true;
    bool m_openingRecorded = false;
    bool m_firstCompletedPending = true;
    // Where a stream that broke off was: the retry's reopen resumes there, not at the stored position.
    std::optional<double> m_resumeAfterBreak;
    bool m_controlsLocked = false;
    int m_fitIndex = 0;
    QString m_lastUrl;
    PlayerTrackLists m_tracks;
    PlayerTrackSelection m_track;
};
