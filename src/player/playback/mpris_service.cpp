/*
 * Connects the desktop's media player interface to the player core that owns the shared state.
 * Calls from the bus enter through the two adaptors, reach the service and act on the active core,
 * which is looked up anew for each call. In the other direction, change signals queue one refresh,
 * which follows the owning core, compares the current values with those last recorded and sends
 * the differences. Seeks are announced separately, through a signal that the player adaptor passes
 * on.
 */
#include "playback/mpris_service.h"

#include "engine/mpv_player.h"
#include "engine/system_volume.h"
#include "playback/player_core.h"
#include "state/database_helper.h"
#include "state/player_state.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cmath>

Q_LOGGING_CATEGORY(lcMpris, "zentora.mpris", QtInfoMsg)

namespace {
// PropertiesChanged belongs to this standard interface. refresh() builds the signal by hand, since
// Qt's adaptors do not send it when a property changes.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

MprisService::MprisService(DbHelper *db, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_bus(bus)
{
    // Adaptors are children of the service, which owns them, and have to exist before
    // registerObject() exports them.
    new MprisRootAdaptor(this);
    auto *player = new MprisPlayerAdaptor(this);
    connect(this, &MprisService::seeked, player, &MprisPlayerAdaptor::Seeked);
    if (db) connect(db, &DbHelper::playerChanged, this, &MprisService::scheduleRefresh);
    connect(&SystemVolume::instance(), &SystemVolume::changed, this, &MprisService::scheduleRefresh);
    // The starting values count as sent, so the first refresh reports only what differs from them.
    m_sent = playerValues();

    if (!m_bus.isConnected()) {
        qCInfo(lcMpris) << "no session bus: the desktop's media keys do not reach the player";
        return;
    }
    // The object is registered before the name, so a client that sees the name appear can already
    // read the player.
    if (!m_bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcMpris) << "the media player object could not be published:"
                           << m_bus.lastError().message();
        return;
    }
    // One name per running program: a second instance is still a player of its own.
    for (const QString &name : { kServiceName,
             kServiceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()) }) {
        if (m_bus.registerService(name)) {
            m_serviceName = name;
            break;
        }
    }
    if (m_serviceName.isEmpty()) {
        qCWarning(lcMpris) << "no media player name on the session bus:" << m_bus.lastError().message();
        m_bus.unregisterObject(kObjectPath);
    }
}

MprisService::~MprisService()
{
    // An empty name means that the object was never registered or was withdrawn again in the
    // constructor.
    if (m_serviceName.isEmpty()) return;
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(kObjectPath);
}

PlayerCore *MprisService::activeCore() const
{
    if (!m_db) return nullptr;
    PlayerCore *core = PlayerCore::owning(m_db->playerState());
    // A core that is closing, or whose engine player is disposed, counts as no player: the status
    // becomes "Stopped" and the controls do nothing.
    return core && !core->closing() && !core->player()->disposed() ? core : nullptr;
}

QString MprisService::playbackStatus() const
{
    const PlayerCore *core = activeCore();
    if (!core) return QStringLiteral("Stopped");
    const MpvPlayer *p = core->player();
    if (p->playing()) return QStringLiteral("Playing");
    // Not playing is a pause only while an item is loaded and has not run to its end.
    if (p->lastUrl().isEmpty() || p->completed()) return QStringLiteral("Stopped");
    return QStringLiteral("Paused");
}

QVariantMap MprisService::metadata() const
{
    PlayerCore *core = activeCore();
    if (!core) return {};
    const PlayerState *state = core->state();
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(core)));
    m.insert(QStringLiteral("xesam:title"), state->title());
    // The state counts in milliseconds, the bus in microseconds: 90500 becomes 90500000. A length
    // of 0 is left out.
    if (state->duration() > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(std::llround(state->duration() * 1000.0)));
    if (const PlaybackSource *source = core->source()) {
        // Only an absolute address is passed on, as the desktop has no base to resolve a relative
        // one against.
        const QUrl art(source->artworkUrl());
        if (art.isValid() && !art.isRelative()) m.insert(QStringLiteral("mpris:artUrl"), art.toString());
    }
    return m;
}

QDBusObjectPath MprisService::trackId(PlayerCore *core) const
{
    // The first item gets number 1 and a new title 2; going back to the first title gives 3, not 1
    // again. The remembered core is a QPointer, so a new core at a deleted one's address still
    // counts as another.
    if (core != m_trackCore || core->state()->title() != m_trackTitle) {
        m_trackCore = core;
        m_trackTitle = core->state()->title();
        ++m_trackNumber;
    }
    return QDBusObjectPath(QStringLiteral("/app/zentora/zentora/track/%1").arg(m_trackNumber));
}

double MprisService::volume() const
{
    // The volume the player's slider sets, read where it lives (the player's copy is only refreshed
    // when its controls show).
    const SystemVolume &sv = SystemVolume::instance();
    // Muted is reported as 0, because the interface has no separate value for it.
    return sv.muted() ? 0.0 : sv.volume();
}

void MprisService::setVolume(double v)
{
    // Out-of-range requests are brought to the nearest end: 1.4 becomes 1.0 and -0.2 becomes 0.0.
    // Without an active player the system volume is set directly.
    const double to = std::clamp(v, 0.0, 1.0);
    if (PlayerCore *core = activeCore())
        core->changeVolume(to);
    else
        SystemVolume::instance().setVolume(to);
}

qlonglong MprisService::position() const
{
    const PlayerCore *core = activeCore();
    return core ? qlonglong(std::llround(core->state()->position() * 1000.0)) : 0;
}

bool MprisService::canSeek() const
{
    const PlayerCore *core = activeCore();
    // A true result also guarantees an active core, which seek() and setPosition() rely on when
    // they use the pointer unchecked.
    return core && core->kind() != PlayerCore::Live && core->state()->duration() > 0;
}

void MprisService::play()
{
    // The core offers a toggle, so the playing state is checked first: a repeated play must not
    // pause. pause() does the reverse.
    if (PlayerCore *core = activeCore(); core && !core->player()->playing()) core->playOrPause();
}

void MprisService::pause()
{
    if (PlayerCore *core = activeCore(); core && core->player()->playing()) core->playOrPause();
}

void MprisService::playPause()
{
    if (PlayerCore *core = activeCore()) core->playOrPause();
}

void MprisService::next()
{
    if (PlayerCore *core = activeCore()) core->next();
}

void MprisService::previous()
{
    if (PlayerCore *core = activeCore()) core->previous();
}

void MprisService::seek(qlonglong offset)
{
    if (!canSeek()) return;
    PlayerCore *core = activeCore();
    // The offset may be negative and the result stops at the start: at 4000 ms, an offset of
    // -10000000 gives 4000 - 10000 = -6000, so 0.
    const qint64 to = std::max<qint64>(0, core->player()->position() + offset / 1000);
    core->player()->seek(to);
    // Position is not among the values refresh() sends, so clients learn of a jump from this
    // signal, in microseconds.
    Q_EMIT seeked(to * 1000);
}

void MprisService::setPosition(const QDBusObjectPath &track, qlonglong position)
{
    // A request for a track that is no longer the current one is stale: ignored.
    if (!canSeek() || position < 0) return;
    PlayerCore *core = activeCore();
    if (track != trackId(core)) return;
    // With a length of 60000 ms, a request for 60000000 is carried out and one for 61000000 is
    // ignored rather than shortened.
    if (position / 1000 > qint64(core->state()->duration())) return;
    core->player()->seek(position / 1000);
    Q_EMIT seeked(position);
}

QVariantMap MprisService::playerValues() const
{
    const bool player = hasPlayer();
    // The keys have to equal the adaptor's property names, since refresh() puts them into the
    // signal as they are.
    return {
        { QStringLiteral("PlaybackStatus"), playbackStatus() },
        { QStringLiteral("Metadata"), metadata() },
        { QStringLiteral("Volume"), volume() },
        { QStringLiteral("CanGoNext"), player },
        { QStringLiteral("CanGoPrevious"), player },
        { QStringLiteral("CanPlay"), player },
        { QStringLiteral("CanPause"), player },
        { QStringLiteral("CanSeek"), canSeek() },
    };
}

void MprisService::scheduleRefresh()
{
    // A burst of changes (a new player, its title, its state) makes one message.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    // Runs on a later pass of the event loop, when the changes made in the current one are
    // complete. With the service as context, the call is dropped if the service is destroyed
    // first.
    QTimer::singleShot(0, this, &MprisService::refresh);
}

void MprisService::follow(PlayerCore *core)
{
    if (m_followed == core) return;
    // The signals come from two senders, the core and its engine player, so both are disconnected.
    // A core that was destroyed has already cleared the QPointer.
    if (m_followed) disconnect(m_followed, nullptr, this, nullptr);
    if (m_followed) disconnect(m_followed->player(), nullptr, this, nullptr);
    m_followed = core;
    if (!core) return;
    // What the shared state does not carry: closing, the end of an item, the engine's own pause.
    connect(core, &PlayerCore::stateChanged, this, &MprisService::scheduleRefresh);
    connect(core, &PlayerCore::sourceChanged, this, &MprisService::scheduleRefresh);
    const MpvPlayer *p = core->player();
    connect(p, &MpvPlayer::playingChanged, this, &MprisService::scheduleRefresh);
    connect(p, &MpvPlayer::completedChanged, this, &MprisService::scheduleRefresh);
    connect(p, &MpvPlayer::disposedChanged, this, &MprisService::scheduleRefresh);
}

void MprisService::refresh()
{
    // Cleared first, so that a change signalled from here on queues a new refresh.
    m_refreshQueued = false;
    // The owning core is followed even while it is closing, unlike in activeCore(), so its later
    // signals still arrive.
    follow(m_db ? PlayerCore::owning(m_db->playerState()) : nullptr);
    const QVariantMap now = playerValues();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A pause, for example, normally changes only PlaybackStatus, and the message then holds
        // that one entry.
        if (m_sent.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    }
    m_sent = now;
    if (changed.isEmpty() || m_serviceName.isEmpty()) return;
    QDBusMessage signal
        = QDBusMessage::createSignal(kObjectPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"));
    // The last argument lists properties announced without a value. It is empty because the new
    // values are sent along.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
{ }

void MprisRootAdaptor::Raise()
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        // Hidden windows and those belonging to another window, such as dialogs, are passed over;
        // the first one left is brought to the front.
        if (!w->isVisible() || w->transientParent()) continue;
        if (w->visibility() == QWindow::Minimized) w->showNormal();
        w->raise();
        w->requestActivate();
        return;
    }
}

void MprisRootAdaptor::Quit()
{
    QCoreApplication::quit();
}

// The plain pointer stays valid because the service is also the parent and deletes the adaptor
// with itself.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{ }
