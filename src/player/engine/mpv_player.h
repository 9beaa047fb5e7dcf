#pragma once

#include "engine/track.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_event;
class VideoController;

// One mpv core, shared by the player and the video renderer. The renderer keeps its reference until it
// has freed its render context, so the core is always destroyed after the render context; the
// destruction itself runs on the engine's teardown worker because it waits for mpv's threads.
class MpvCore
{
public:
    explicit MpvCore(mpv_handle *handle)
        : m_handle(handle)
    { }
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    [[nodiscard]] mpv_handle *handle() const { return m_handle; }
    // Render contexts made for this core so far (each view's renderer makes one per window it is in).
    std::atomic<int> renderContextsMade { 0 };

private:
    mpv_handle *m_handle;
};

// The engine player: one mpv core, its operations and its event streams.
//
// Operations never wait for mpv (they use its asynchronous calls), and the state is read from the values
// the core last reported. Each event stream delivers only changes; the first value of an item (its start,
// its first position and duration) counts as a change, so every opened item reports its state anew.
// The error stream delivers every error.
class MpvPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(qint64 buffer READ buffer NOTIFY bufferChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(bool disposed READ disposed NOTIFY disposedChanged)

public:
    struct Options
    {
        // Without video the core decodes no picture (for players that never get a view).
        bool video = true;
        // Minimum spacing of position events: the shared state rebuilds the screens on each one.
        int positionIntervalMs = 100;
    };

    explicit MpvPlayer(QObject *parent = nullptr)
        : MpvPlayer(Options(), parent)
    { }
    explicit MpvPlayer(const Options &options, QObject *parent = nullptr);
    ~MpvPlayer() override;

    // Makes a core in the background for the next player with video to take, unless one is ready or being
    // made.
    static void prepareSpare();
    // Whether a made core waits for the next player (for tests).
    [[nodiscard]] static bool spareReady();
    // The decoder's threads: one more than the processor's cores, as mpv chooses, but at most four. Each
    // frame thread holds pictures of its own, some 4 MB at 720p: mpv's choice on a 15-core machine held
    // 50 MB more than four threads do, which keep up with the 1080p H.264 of live channels and films.
    [[nodiscard]] static int decoderThreads();

    // False when the engine was not initialised or mpv could not be created.
    [[nodiscard]] bool isValid() const { return m_core != nullptr; }

    // Stops the current item, loads the URL and starts playing it. With a video controller, the load waits
    // until the view's render context exists.
    Q_INVOKABLE void open(const QString &url);
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void play();
    // Whole milliseconds, clamped to 0 and (once known) the duration.
    Q_INVOKABLE void seek(qint64 ms);
    void setVideoTrack(const PlayerTrack &track);
    void setAudioTrack(const PlayerTrack &track);
    void setSubtitleTrack(const PlayerTrack &track);
    // Releases the core; the event streams end. Safe to call more than once.
    Q_INVOKABLE void dispose();

    // The engine's own volume (0 to 1) and mute, used where no system mixer answers.
    void setEngineVolume(double volume);
    void setEngineMute(bool mute);

    // Sets an mpv property without waiting (for the view's fit and similar settings).
    void setMpvProperty(const char *name, const QString &value);

    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool completed() const { return m_completed; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] qint64 position() const { return m_position; }
    [[nodiscard]] qint64 duration() const { return m_duration; }
    [[nodiscard]] qint64 buffer() const { return m_buffer; }
    [[nodiscard]] QSize videoSize() const { return m_videoSize; }
    [[nodiscard]] bool disposed() const { return m_disposed; }
    [[nodiscard]] PlayerTrackLists tracks() const { return m_tracks; }
    [[nodiscard]] PlayerTrackSelection track() const { return m_track; }
    // The address last handed to the engine (never log it as it is: it carries the password).
    [[nodiscard]] QString lastUrl() const { return m_lastUrl; }

    // For the video controller and its renderer.
    [[nodiscard]] std::shared_ptr<MpvCore> core() const { return m_core; }
    void attachVideoController(VideoController *controller);
    void setRenderReady(bool ready);
    // A render context was made after an earlier one of the same core was freed.
    void renderContextReplaced();
    [[nodiscard]] bool renderReady() const { return m_renderReady; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void bufferingChanged(bool buffering);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void bufferChanged(qint64 ms);
    void trackChanged(const PlayerTrackSelection &track);
    void tracksChanged(const PlayerTrackLists &tracks);
    void error(const QString &message);
    void videoSizeChanged(QSize size);
    void disposedChanged();
    // The first picture (or sound) after an open or a seek is ready.
    void playbackRestarted();
    // An item has started loading (after open and after every reopen).
    void itemStarted();

private:
    static void wakeupCallback(void *ctx);
    void create();
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleProperty(quint64 id, const void *data, int format);
    void loadNow(QString url);
    void command(std::initializer_list<const char *> args);
    void updateDerived();
    void setCompleted(bool value);
    void reportPosition(bool force);
    void resolveSelection();

    Options m_options;
    std::shared_ptr<MpvCore> m_core;
    QPointer<VideoController> m_videoController;
    std::atomic<bool> m_drainQueued { false };
    bool m_renderReady = false;
    // The video track mpv showed last, and whether the user chose no video.
    QString m_shownVideoTrack;
    bool m_videoTurnedOff = false;
    bool m_disposed = false;
    QString m_pendingUrl;
    QString m_lastUrl;

    // What mpv last reported.
    bool m_pause = false;
    bool m_coreIdle = true;
    bool m_pausedForCache = false;
    bool m_fileActive = false;
    QString m_vid, m_aid, m_sid;

    // The event streams' current values.
    bool m_playing = false;
    bool m_completed = false;
    bool m_completedReported = false;
    bool m_buffering = false;
    qint64 m_position = 0;
    qint64 m_pendingPosition = 0;
    bool m_pendingPositionValid = false;
    bool m_positionKnown = false;
    qint64 m_duration = 0;
    bool m_durationKnown = false;
    qint64 m_buffer = 0;
    QSize m_videoSize;
    PlayerTrackLists m_tracks;
    PlayerTrackSelection m_track;
    QElapsedTimer m_sinceLastPosition;
    QTimer m_positionTimer;
};
