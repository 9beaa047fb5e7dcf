#include "engine/mpv_player.h"

#include "engine/player_engine.h"
#include "engine/video_controller.h"
#include "util/redact.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {
enum Property : quint64 {
    PropPause = 1,
    PropCoreIdle,
    PropPausedForCache,
    PropTimePos,
    PropDuration,
    PropCacheTime,
    PropTrackList,
    PropVid,
    PropAid,
    PropSid,
    PropDWidth,
    PropDHeight,
};

qint64 toMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return static_cast<qint64>(seconds * 1000.0);
}

QString nodeText(const mpv_node *n)
{
    return n && n->format == MPV_FORMAT_STRING ? QString::fromUtf8(n->u.string) : QString();
}

const mpv_node *mapValue(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP) return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0) return &map.u.list->values[i];
    }
    return nullptr;
}

PlayerTrackLists parseTrackList(const mpv_node *node)
{
    PlayerTrackLists lists;
    if (!node || node->format != MPV_FORMAT_NODE_ARRAY) return lists;
    for (int i = 0; i < node->u.list->num; ++i) {
        const mpv_node &entry = node->u.list->values[i];
        PlayerTrack t;
        const mpv_node *id = mapValue(entry, "id");
        if (!id || id->format != MPV_FORMAT_INT64) continue;
        t.id = QString::number(id->u.int64);
        t.type = nodeText(mapValue(entry, "type"));
        t.title = nodeText(mapValue(entry, "title"));
        t.language = nodeText(mapValue(entry, "lang"));
        t.codec = nodeText(mapValue(entry, "codec"));
        if (t.type == QLatin1String("video"))
            lists.video.append(t);
        else if (t.type == QLatin1String("audio"))
            lists.audio.append(t);
        else if (t.type == QLatin1String("sub"))
            lists.subtitle.append(t);
    }
    return lists;
}

PlayerTrack findTrack(const QList<PlayerTrack> &list, const QString &id, const QString &type)
{
    for (const PlayerTrack &t : list) {
        if (t.id == id) return t;
    }
    PlayerTrack t;
    t.id = id.isEmpty() ? QStringLiteral("auto") : id;
    t.type = type;
    return t;
}
// Makes a core with the engine's settings and starts it; nullptr when mpv cannot.
mpv_handle *makeCore(bool video)
{
    mpv_handle *h = mpv_create();
    if (!h) {
        qCWarning(lcPlayer) << "mpv_create failed";
        return nullptr;
    }
    auto opt = [h](const char *name, const char *value) {
        if (mpv_set_option_string(h, name, value) < 0) qCWarning(lcPlayer) << "mpv rejected option" << name;
    };
    // An embedded engine: no user configuration, scripts, key bindings or on-screen controller.
    opt("config", "no");
    opt("load-scripts", "no");
    opt("load-stats-overlay", "no");
    opt("load-osd-console", "no");
    opt("load-auto-profiles", "no");
    opt("osc", "no");
    // Our overlay shows the state; mpv's own on-screen messages and seek bar would be drawn into the
    // picture (subtitles stay).
    opt("osd-level", "0");
    opt("ytdl", "no");
    opt("input-default-bindings", "no");
    opt("input-vo-keyboard", "no");
    opt("terminal", "no");
    opt("input-terminal", "no");
    opt("idle", "yes");
    opt("keep-open", "no");
    opt("audio-client-name", "Zentora");
    // We keep the screen awake ourselves, over D-Bus, and only while playing.
    opt("stop-screensaver", "no");
    opt("vo", video ? "libmpv" : "null");
    if (!video) opt("vid", "no");
    if (PlayerEngine::headless()) {
        opt("ao", "null");
        opt("hwdec", "no");
        opt("gpu-hwdec-interop", "no");
    }
    // The view: black fill, picture centred, cheap (bilinear) scaling.
    opt("background", "#FF000000");
    opt("video-align-x", "0");
    opt("video-align-y", "0");
    opt("vd-lavc-threads", QByteArray::number(MpvPlayer::decoderThreads()).constData());
    opt("scale", "bilinear");
    opt("dscale", "bilinear");
    opt("cscale", "bilinear");
    // Subtitles: white, size 32, normal weight, on a translucent black band, centred, 16 from the sides
    // and 24 from the bottom. A non-transparent back colour makes libass draw a box behind each line; mpv
    // has no line-height setting, so the extra 0.4 of a line is added as line spacing. The view keeps
    // these sizes independent of its height (VideoView::applySubtitleSize).
    opt("sub-font-size", "32");
    opt("sub-color", "#FFFFFFFF");
    opt("sub-bold", "no");
    opt("sub-back-color", "#AA000000");
    opt("sub-border-size", "0");
    opt("sub-shadow-offset", "0");
    opt("sub-ass-line-spacing", "12.8");
    opt("sub-align-x", "center");
    opt("sub-align-y", "bottom");
    opt("sub-justify", "center");
    opt("sub-margin-x", "16");
    opt("sub-margin-y", "24");
    opt("sub-use-margins", "yes");

    mpv_observe_property(h, PropPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropCoreIdle, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, PropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, PropTrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, PropVid, "vid", MPV_FORMAT_STRING);
    mpv_observe_property(h, PropAid, "aid", MPV_FORMAT_STRING);
    mpv_observe_property(h, PropSid, "sid", MPV_FORMAT_STRING);
    mpv_observe_property(h, PropDWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(h, PropDHeight, "dheight", MPV_FORMAT_INT64);
    mpv_request_log_messages(h, "warn");

    const int rc = mpv_initialize(h);
    if (rc < 0) {
        qCWarning(lcPlayer) << "mpv_initialize failed:" << mpv_error_string(rc);
        mpv_terminate_destroy(h);
        return nullptr;
    }
    return h;
}

// A core with video made ahead of need, on a worker, for the next player: making one takes 10 to 25 ms,
// which the first frame of the screen that asks for a player would otherwise wait for. Never destroyed:
// a worker may still be making the core at exit.
struct Spare
{
    std::mutex mutex;
    mpv_handle *handle = nullptr;
    bool making = false;
};

Spare &spare()
{
    static auto *s = new Spare;
    return *s;
}

mpv_handle *takeSpare()
{
    Spare &s = spare();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.handle, nullptr);
}

// At the application object's end (tests; the program itself leaves without it): an idle core is shut
// down rather than left running while the process exits.
void releaseSpare()
{
    PlayerEngine::waitForTeardowns();
    if (mpv_handle *h = takeSpare()) mpv_terminate_destroy(h);
}

// After a player took the spare, the next one is made once the new player's stream has had the machine;
// after a player is let go, soon (the screen it played in is being left).
constexpr int kRemakeSpareMs = 3000;
constexpr int kSpareAfterDisposeMs = 100;

} // namespace

MpvCore::~MpvCore()
{
    PlayerEngine::runTeardown([](void *h) { mpv_terminate_destroy(static_cast<mpv_handle *>(h)); }, m_handle);
}

MpvPlayer::MpvPlayer(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    m_positionTimer.setSingleShot(true);
    connect(&m_positionTimer, &QTimer::timeout, this, [this] { reportPosition(true); });
    create();
}

MpvPlayer::~MpvPlayer()
{
    dispose();
}

int MpvPlayer::decoderThreads()
{
    return std::clamp(QThread::idealThreadCount() + 1, 1, 4);
}

void MpvPlayer::prepareSpare()
{
    if (!PlayerEngine::initialized()) return;
    Spare &s = spare();
    {
        std::lock_guard lock(s.mutex);
        if (s.handle || s.making) return;
        s.making = true;
    }
    static const bool cleanup = [] {
        qAddPostRoutine(releaseSpare);
        return true;
    }();
    Q_UNUSED(cleanup);
    PlayerEngine::runInBackground([] {
        mpv_handle *h = makeCore(true);
        Spare &s = spare();
        std::lock_guard lock(s.mutex);
        s.making = false;
        s.handle = h;
    });
}

bool MpvPlayer::spareReady()
{
    Spare &s = spare();
    std::lock_guard lock(s.mutex);
    return s.handle != nullptr;
}

void MpvPlayer::create()
{
    if (!PlayerEngine::initialized()) {
        qCWarning(lcPlayer) << "the video engine is not initialised; no player created";
        return;
    }
    mpv_handle *h = m_options.video ? takeSpare() : nullptr;
    const bool spareTaken = h != nullptr;
    if (!h) h = makeCore(m_options.video);
    if (!h) return;
    m_core = std::make_shared<MpvCore>(h);
    mpv_set_wakeup_callback(h, &MpvPlayer::wakeupCallback, this);
    // The spare's first events (the observed properties' values) wait in its queue.
    if (spareTaken) wakeupCallback(this);
    if (m_options.video) QTimer::singleShot(kRemakeSpareMs, qApp, &MpvPlayer::prepareSpare);
}

void MpvPlayer::wakeupCallback(void *ctx)
{
    // Called on one of mpv's threads: hand the draining of the event queue to the player's thread, once
    // per batch. dispose() removes this callback before the player can go away.
    auto *player = static_cast<MpvPlayer *>(ctx);
    if (!player->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(
            player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents()
{
    m_drainQueued = false;
    if (!m_core) return;
    mpv_handle *h = m_core->handle();
    while (m_core) {
        mpv_event *event = mpv_wait_event(h, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *p = static_cast<const mpv_event_property *>(event.data);
        handleProperty(event.reply_userdata, p->data, p->format);
        break;
    }
    case MPV_EVENT_START_FILE:
        m_fileActive = true;
        // A new item: its first position and duration are reported even when equal to the last ones.
        m_positionKnown = false;
        m_pendingPositionValid = false;
        m_durationKnown = false;
        setCompleted(false);
        updateDerived();
        Q_EMIT itemStarted();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        reportPosition(true);
        Q_EMIT playbackRestarted();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        reportPosition(true);
        m_fileActive = false;
        updateDerived();
        if (end->reason == MPV_END_FILE_REASON_EOF) {
            setCompleted(true);
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString message = QString::fromUtf8(mpv_error_string(end->error));
            qCInfo(lcPlayer) << "stream failed:" << message;
            Q_EMIT error(message);
        }
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        if (event.error < 0) {
            const QString message = QString::fromUtf8(mpv_error_string(event.error));
            qCDebug(lcPlayer) << "command failed:" << message;
            if (event.reply_userdata == 1) Q_EMIT error(message);
        }
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event.data);
        // mpv's messages may quote the stream address, which carries the password.
        const QString line = Redact::text(QStringLiteral("[%1] %2").arg(
            QString::fromUtf8(msg->prefix), QString::fromUtf8(msg->text).trimmed()));
        if (msg->log_level <= MPV_LOG_LEVEL_ERROR)
            qCWarning(lcPlayer).noquote() << line;
        else
            qCInfo(lcPlayer).noquote() << line;
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        qCDebug(lcPlayer) << "mpv core shut down";
        break;
    default:
        break;
    }
}

void MpvPlayer::handleProperty(quint64 id, const void *data, int format)
{
    const bool none = format == MPV_FORMAT_NONE || !data;
    switch (static_cast<Property>(id)) {
    case PropPause: {
        const bool pause = !none && *static_cast<const int *>(data);
        if (pause != m_pause) {
            m_pause = pause;
            reportPosition(true);
            updateDerived();
        }
        break;
    }
    case PropCoreIdle:
        m_coreIdle = none || *static_cast<const int *>(data);
        updateDerived();
        break;
    case PropPausedForCache:
        m_pausedForCache = !none && *static_cast<const int *>(data);
        updateDerived();
        break;
    case PropTimePos:
        if (!none && m_fileActive) {
            m_pendingPosition = toMs(*static_cast<const double *>(data));
            m_pendingPositionValid = true;
            reportPosition(false);
        }
        break;
    case PropDuration:
        if (!none && m_fileActive) {
            const qint64 d = toMs(*static_cast<const double *>(data));
            if (!m_durationKnown || d != m_duration) {
                m_durationKnown = true;
                m_duration = d;
                Q_EMIT durationChanged(d);
            }
        }
        break;
    case PropCacheTime: {
        const qint64 b = none ? 0 : toMs(*static_cast<const double *>(data));
        if (b != m_buffer) {
            m_buffer = b;
            Q_EMIT bufferChanged(b);
        }
        break;
    }
    case PropTrackList: {
        PlayerTrackLists lists = parseTrackList(none ? nullptr : static_cast<const mpv_node *>(data));
        if (lists != m_tracks) {
            m_tracks = lists;
            Q_EMIT tracksChanged(m_tracks);
        }
        resolveSelection();
        break;
    }
    case PropVid:
    case PropAid:
    case PropSid: {
        const QString value
            = none ? QStringLiteral("auto") : QString::fromUtf8(*static_cast<char *const *>(data));
        (id == PropVid ? m_vid : id == PropAid ? m_aid : m_sid) = value;
        if (id == PropVid && value != QLatin1String("no") && value != QLatin1String("auto"))
            m_shownVideoTrack = value;
        resolveSelection();
        break;
    }
    case PropDWidth:
    case PropDHeight: {
        const int v = none ? 0 : int(*static_cast<const int64_t *>(data));
        QSize s = m_videoSize;
        if (id == PropDWidth)
            s.setWidth(v);
        else
            s.setHeight(v);
        if (s != m_videoSize) {
            m_videoSize = s;
            Q_EMIT videoSizeChanged(s);
        }
        break;
    }
    }
}

void MpvPlayer::resolveSelection()
{
    PlayerTrackSelection sel;
    sel.video = findTrack(m_tracks.video, m_vid, QStringLiteral("video"));
    sel.audio = findTrack(m_tracks.audio, m_aid, QStringLiteral("audio"));
    sel.subtitle = findTrack(m_tracks.subtitle, m_sid, QStringLiteral("sub"));
    if (sel != m_track) {
        m_track = sel;
        Q_EMIT trackChanged(m_track);
    }
}

void MpvPlayer::updateDerived()
{
    const bool playing = m_fileActive && !m_pause;
    // Playback wanted but the core waits: opening, seeking, or refilling its cache.
    const bool buffering = playing && (m_coreIdle || m_pausedForCache);
    if (playing != m_playing) {
        m_playing = playing;
        Q_EMIT playingChanged(playing);
    }
    if (buffering != m_buffering) {
        m_buffering = buffering;
        Q_EMIT bufferingChanged(buffering);
    }
}

void MpvPlayer::setCompleted(bool value)
{
    // The first item's start reports "not completed" once, so a listener sees the stream begin.
    if (m_completedReported && value == m_completed) return;
    m_completedReported = true;
    m_completed = value;
    Q_EMIT completedChanged(value);
}

void MpvPlayer::reportPosition(bool force)
{
    if (!m_pendingPositionValid || (m_positionKnown && m_pendingPosition == m_position)) {
        m_positionTimer.stop();
        return;
    }
    if (!force && m_positionKnown && m_sinceLastPosition.elapsed() < m_options.positionIntervalMs) {
        if (!m_positionTimer.isActive())
            m_positionTimer.start(int(m_options.positionIntervalMs - m_sinceLastPosition.elapsed()));
        return;
    }
    m_positionTimer.stop();
    m_positionKnown = true;
    m_position = m_pendingPosition;
    m_sinceLastPosition.start();
    Q_EMIT positionChanged(m_position);
}

void MpvPlayer::command(std::initializer_list<const char *> args)
{
    if (!m_core) return;
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    mpv_command_async(m_core->handle(), 0, argv.data());
}

void MpvPlayer::open(const QString &url)
{
    if (!m_core) {
        qCWarning(lcPlayer) << "open ignored: no player";
        return;
    }
    m_lastUrl = url;
    if (m_options.video && m_videoController && !m_renderReady) {
        // mpv reports "No render context set" and drops the picture if a file loads before the view's
        // render context exists; the load runs as soon as it does.
        m_pendingUrl = url;
        return;
    }
    loadNow(url);
}

void MpvPlayer::loadNow(QString url)
{
    m_pendingUrl.clear();
    qCInfo(lcPlayer).noquote() << "open" << Redact::text(url);
    // open starts playback by itself, also after a pause.
    int no = 0;
    mpv_set_property_async(m_core->handle(), 0, "pause", MPV_FORMAT_FLAG, &no);
    const QByteArray u = url.toUtf8();
    const char *argv[] = { "loadfile", u.constData(), "replace", nullptr };
    mpv_command_async(m_core->handle(), 1, argv);
}

void MpvPlayer::playOrPause()
{
    command({ "cycle", "pause" });
}

void MpvPlayer::pause()
{
    if (!m_core) return;
    int yes = 1;
    mpv_set_property_async(m_core->handle(), 0, "pause", MPV_FORMAT_FLAG, &yes);
}

void MpvPlayer::play()
{
    if (!m_core) return;
    int no = 0;
    mpv_set_property_async(m_core->handle(), 0, "pause", MPV_FORMAT_FLAG, &no);
}

void MpvPlayer::seek(qint64 ms)
{
    if (!m_core) return;
    qint64 target = std::max<qint64>(0, ms);
    if (m_durationKnown && m_duration > 0) target = std::min(target, m_duration);
    const QByteArray seconds = QByteArray::number(double(target) / 1000.0, 'f', 3);
    command({ "seek", seconds.constData(), "absolute+exact" });
}

void MpvPlayer::setVideoTrack(const PlayerTrack &track)
{
    m_videoTurnedOff = track.isNo();
    setMpvProperty("vid", track.id);
}

void MpvPlayer::setAudioTrack(const PlayerTrack &track)
{
    setMpvProperty("aid", track.id);
}

void MpvPlayer::setSubtitleTrack(const PlayerTrack &track)
{
    setMpvProperty("sid", track.id);
}

void MpvPlayer::setEngineVolume(double volume)
{
    if (!m_core) return;
    double v = std::clamp(volume, 0.0, 1.0) * 100.0;
    mpv_set_property_async(m_core->handle(), 0, "volume", MPV_FORMAT_DOUBLE, &v);
}

void MpvPlayer::setEngineMute(bool mute)
{
    if (!m_core) return;
    int m = mute ? 1 : 0;
    mpv_set_property_async(m_core->handle(), 0, "mute", MPV_FORMAT_FLAG, &m);
}

void MpvPlayer::setMpvProperty(const char *name, const QString &value)
{
    if (!m_core) return;
    const QByteArray v = value.toUtf8();
    const char *data = v.constData();
    mpv_set_property_async(m_core->handle(), 0, name, MPV_FORMAT_STRING, &data);
}

void MpvPlayer::attachVideoController(VideoController *controller)
{
    m_videoController = controller;
}

void MpvPlayer::setRenderReady(bool ready)
{
    m_renderReady = ready;
    if (ready && !m_pendingUrl.isEmpty()) loadNow(m_pendingUrl);
}

void MpvPlayer::renderContextReplaced()
{
    // The view moved to another window: mpv gave the picture up with the old render context, and takes
    // the same track up again with the new one (the sound played on meanwhile). A picture the user turned
    // off stays off.
    if (m_videoTurnedOff) return;
    // mpv reports no change of "vid" when a new file shows the same track number as the one before: the
    // track shown last is taken if the open file has it, else its first video track.
    QString track;
    for (const PlayerTrack &t : std::as_const(m_tracks.video)) {
        if (t.isAuto() || t.isNo()) continue;
        if (track.isEmpty() || t.id == m_shownVideoTrack) track = t.id;
    }
    if (!track.isEmpty()) setMpvProperty("vid", track);
}

void MpvPlayer::dispose()
{
    if (m_disposed) return;
    m_disposed = true;
    m_positionTimer.stop();
    if (m_core) {
        mpv_handle *h = m_core->handle();
        // After this returns no callback can reach this object any more.
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        // Silence and stop the network at once; the core itself goes when the renderer lets go of it.
        const char *stop[] = { "stop", nullptr };
        mpv_command_async(h, 0, stop);
        m_core.reset();
        // The screen is being left: the next one may want a player soon.
        if (m_options.video) QTimer::singleShot(kSpareAfterDisposeMs, qApp, &MpvPlayer::prepareSpare);
    }
    m_pendingUrl.clear();
    Q_EMIT disposedChanged();
}
