/*
 * Keeps one volume and mute state, taken from the sound server's default sink while that is known
 * and from the engine's own level otherwise. Server callbacks store what they read in Pulse and
 * queue onPulseState, which announces it on this object's thread. The setters work the other way:
 * they update the stored state, send it to the server or to the attached players, and emit
 * changed.
 */
#include "engine/system_volume.h"

#include "engine/mpv_player.h"
#include "engine/player_engine.h"

#include <QCoreApplication>

#include <algorithm>
#include <mutex>

#ifdef ZENTORA_HAVE_PULSE
#include <pulse/pulseaudio.h>
#endif

// The sound server connection. Its callbacks run on libpulse's own thread; they keep the state below
// under `mutex` and tell the GUI thread through queued calls.
struct SystemVolume::Pulse
{
    mutable std::mutex mutex;
    bool ready = false;
    // Not cleared anywhere once set, so the engine's level stays in use from then on, even if
    // ready turns true later.
    bool failed = false;
    double volume = 1.0;
    bool muted = false;
    int channels = 2;
    SystemVolume *owner = nullptr;
#ifdef ZENTORA_HAVE_PULSE
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;

    static constexpr const char *kSink = "@DEFAULT_SINK@";

    // Only posts an event, so callers may hold the mutex. A direct call to onPulseState would lock
    // it again through systemMixer() and hang.
    void notifyOwner()
    {
        SystemVolume *o = owner;
        QMetaObject::invokeMethod(
            o, [o] { o->onPulseState(); }, Qt::QueuedConnection);
    }

    static void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Pulse *>(userdata);
        // libpulse calls this with eol 0 for a sink, above 0 at the end of the list and below 0 on
        // an error.
        if (eol != 0 || !info) {
            if (eol < 0) {
                std::lock_guard lock(self->mutex);
                self->failed = true;
                self->notifyOwner();
            }
            return;
        }
        {
            std::lock_guard lock(self->mutex);
            // The channels are averaged and PA_VOLUME_NORM counts as 1.0; a sink boosted to 1.5
            // times that reads as 1.0.
            self->volume
                = std::clamp(double(pa_cvolume_avg(&info->volume)) / double(PA_VOLUME_NORM), 0.0, 1.0);
            self->muted = info->mute != 0;
            self->channels = std::max<int>(1, info->volume.channels);
            self->ready = true;
        }
        self->notifyOwner();
    }

    void requestSinkInfo()
    {
        // Runs only from libpulse callbacks, where the loop's lock is already held. The unref
        // drops our reference and does not cancel the request.
        if (pa_operation *op = pa_context_get_sink_info_by_name(context, kSink, onSinkInfo, this))
            pa_operation_unref(op);
    }

    static void onSubscription(pa_context *, pa_subscription_event_type_t, uint32_t, void *userdata)
    {
        // The default output or its level changed (also from other programs): read it again.
        static_cast<Pulse *>(userdata)->requestSinkInfo();
    }

    static void onState(pa_context *c, void *userdata)
    {
        auto *self = static_cast<Pulse *>(userdata);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            // Subscribed before the first read, so a change right after that read still triggers
            // another one.
            pa_context_set_subscribe_callback(c, onSubscription, self);
            if (pa_operation *op = pa_context_subscribe(c,
                    pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
                    nullptr))
                pa_operation_unref(op);
            self->requestSinkInfo();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            std::lock_guard lock(self->mutex);
            self->failed = true;
            self->ready = false;
            self->notifyOwner();
            break;
        }
        default:
            break;
        }
    }

    bool start()
    {
        loop = pa_threaded_mainloop_new();
        if (!loop) return false;
        pa_proplist *props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Zentora");
        context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "Zentora", props);
        pa_proplist_free(props);
        if (!context) return false;
        pa_context_set_state_callback(context, onState, this);
        // Never start a sound server just to read its volume.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        // The thread starts only here, so the setup above needs no loop lock. Success means that
        // connecting has begun; ready follows with the first sink info.
        return pa_threaded_mainloop_start(loop) >= 0;
    }

    void stop()
    {
        // The thread ends first, so no callback runs during the cleanup and no lock is needed. The
        // pointers are reset, which makes a second stop() harmless.
        if (loop) pa_threaded_mainloop_stop(loop);
        if (context) {
            // Disconnecting changes the context's state, which would otherwise call onState and
            // notify the owner during the shutdown.
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        if (loop) {
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
        }
    }

    void sendVolume(double v, int channelCount)
    {
        pa_cvolume cv;
        // Each channel gets the same level: 0.5 with two channels sends half of PA_VOLUME_NORM for
        // both.
        pa_cvolume_set(&cv, unsigned(channelCount), pa_volume_t(v * PA_VOLUME_NORM));
        pa_threaded_mainloop_lock(loop);
        if (pa_operation *op = pa_context_set_sink_volume_by_name(context, kSink, &cv, nullptr, nullptr))
            pa_operation_unref(op);
        pa_threaded_mainloop_unlock(loop);
    }

    void sendMute(bool m)
    {
        pa_threaded_mainloop_lock(loop);
        if (pa_operation *op = pa_context_set_sink_mute_by_name(context, kSink, m ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
        pa_threaded_mainloop_unlock(loop);
    }
#else
    // Without libpulse the start fails, so the constructor sets failed and the setters take the
    // engine path.
    bool start()
    {
        return false;
    }
    void stop() { }
    void sendVolume(double, int) { }
    void sendMute(bool) { }
#endif
};

SystemVolume &SystemVolume::instance()
{
    static SystemVolume *volume = new SystemVolume;
    return *volume;
}

SystemVolume::SystemVolume()
    : m_pulse(std::make_unique<Pulse>())
{
    // The first caller may be on another thread; queued onPulseState calls must arrive on the
    // application's thread.
    if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
    // Set before start(), because callbacks use owner as soon as they run.
    m_pulse->owner = this;
    if (!m_pulse->start()) {
        m_pulse->stop();
        m_pulse->failed = true;
        qCInfo(lcPlayer) << "no sound server: the volume controls act on the players";
    }
}

SystemVolume::~SystemVolume()
{
    m_pulse->stop();
}

bool SystemVolume::systemMixer() const
{
    std::lock_guard lock(m_pulse->mutex);
    return m_pulse->ready && !m_pulse->failed;
}

double SystemVolume::volume() const
{
    std::lock_guard lock(m_pulse->mutex);
    return m_pulse->ready && !m_pulse->failed ? m_pulse->volume : m_engineVolume;
}

bool SystemVolume::muted() const
{
    std::lock_guard lock(m_pulse->mutex);
    return m_pulse->ready && !m_pulse->failed ? m_pulse->muted : m_engineMuted;
}

void SystemVolume::setVolume(double volume)
{
    const double v = std::clamp(volume, 0.0, 1.0);
    // Asked before the mutex is taken below, as muted() locks it too. At level 0 a mute stays.
    const bool unmute = v > 0 && muted();
    if (systemMixer()) {
        int channels;
        {
            std::lock_guard lock(m_pulse->mutex);
            m_pulse->volume = v;
            channels = m_pulse->channels;
            if (unmute) m_pulse->muted = false;
        }
        // Sent after the mutex is released: callbacks hold the loop's lock while they take the
        // mutex, so taking the two in the opposite order here could deadlock.
        m_pulse->sendVolume(v, channels);
        if (unmute) m_pulse->sendMute(false);
    } else {
        m_engineVolume = v;
        if (unmute) m_engineMuted = false;
        applyToPlayers();
    }
    Q_EMIT changed();
}

void SystemVolume::setMuted(bool muted)
{
    if (systemMixer()) {
        {
            std::lock_guard lock(m_pulse->mutex);
            m_pulse->muted = muted;
        }
        m_pulse->sendMute(muted);
    } else {
        m_engineMuted = muted;
        applyToPlayers();
    }
    Q_EMIT changed();
}

void SystemVolume::toggleMute()
{
    setMuted(!muted());
}

void SystemVolume::attachPlayer(MpvPlayer *player)
{
    // A QPointer turns null when its player is deleted; such entries are dropped here.
    m_players.removeAll(nullptr);
    m_players.append(player);
    if (!systemMixer()) {
        player->setEngineVolume(m_engineVolume);
        player->setEngineMute(m_engineMuted);
    }
}

void SystemVolume::useEngineVolumeOnly()
{
    // Stopped before the flags change, so no callback can set ready again afterwards.
    m_pulse->stop();
    {
        std::lock_guard lock(m_pulse->mutex);
        m_pulse->failed = true;
        m_pulse->ready = false;
    }
    applyToPlayers();
    Q_EMIT changed();
}

void SystemVolume::applyToPlayers()
{
    m_players.removeAll(nullptr);
    for (const QPointer<MpvPlayer> &p : std::as_const(m_players)) {
        p->setEngineVolume(m_engineVolume);
        p->setEngineMute(m_engineMuted);
    }
}

void SystemVolume::onPulseState()
{
    // Where the sound server went away, the players take over the level they had.
    if (!systemMixer()) applyToPlayers();
    // Also reached when the server reports back a change made here, so one setVolume may emit
    // changed more than once.
    Q_EMIT changed();
}
