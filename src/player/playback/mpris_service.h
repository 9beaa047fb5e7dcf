#pragma once

#include "engine/session_bus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class DbHelper;
class PlayerCore;

// The program as a media player of the desktop (MPRIS): the media keys, the panel's media applet and
// the lock screen see what plays and drive it. It follows the active player, the one whose values the
// shared state shows: play, pause, stop, previous and next act on it (previous and next mean what that
// player's screen makes them mean: the channel before or after for live TV), and its title, picture and
// length are the track's.
//
// Published on the session bus as org.mpris.MediaPlayer2.zentora (a second instance adds
// ".instance<pid>"), object /org/mpris/MediaPlayer2. Without a session bus nothing is published and
// the program works as before.
class MprisService : public QObject
{
    Q_OBJECT

public:
    static inline const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.zentora");
    static inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
    static inline const QString kDesktopEntry = QStringLiteral("app.zentora.zentora");

    explicit MprisService(
        DbHelper *db, const QDBusConnection &bus = SessionBus::ifAny(), QObject *parent = nullptr);
    ~MprisService() override;

    // The name taken on the bus; empty when nothing was published.
    [[nodiscard]] QString serviceName() const { return m_serviceName; }

    // The active player, unless there is none or it is closing (its screen was left).
    [[nodiscard]] PlayerCore *activeCore() const;

    // ---- The player interface's values --------------------------------------------------------------
    // "Playing", "Paused" or "Stopped".
    [[nodiscard]] QString playbackStatus() const;
    // mpris:trackid, xesam:title, and where known mpris:artUrl and mpris:length (microseconds); empty
    // without a player.
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] double volume() const;
    void setVolume(double volume);
    // Microseconds.
    [[nodiscard]] qlonglong position() const;
    [[nodiscard]] bool hasPlayer() const { return activeCore() != nullptr; }
    [[nodiscard]] bool canSeek() const;

    // ---- Its methods --------------------------------------------------------------------------------
    void play();
    void pause();
    void playPause();
    // A stream has no start to go back to, and the position of a movie is the user's: stopping pauses.
    void stop() { pause(); }
    void next();
    void previous();
    // Offsets and positions in microseconds.
    void seek(qlonglong offset);
    void setPosition(const QDBusObjectPath &track, qlonglong position);

Q_SIGNALS:
    void seeked(qlonglong position);

private:
    // Every value the desktop is told about when it changes (the position is not: it is asked for).
    [[nodiscard]] QVariantMap playerValues() const;
    void scheduleRefresh();
    void refresh();
    void follow(PlayerCore *core);

    QPointer<DbHelper> m_db;
    QDBusConnection m_bus;
    QString m_serviceName;
    QPointer<PlayerCore> m_followed;
    QVariantMap m_sent;
    bool m_refreshQueued = false;
    // The track id changes with each new item (a new title or another player); it is worked out when
    // asked for, so a read between a change and its refresh is already right.
    [[nodiscard]] QDBusObjectPath trackId(PlayerCore *core) const;
    mutable QPointer<PlayerCore> m_trackCore;
    mutable QString m_trackTitle;
    mutable int m_trackNumber = 0;
};

// org.mpris.MediaPlayer2: who the player is.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisService *service);

    [[nodiscard]] bool canQuit() const { return true; }
    [[nodiscard]] bool canRaise() const { return true; }
    [[nodiscard]] bool hasTrackList() const { return false; }
    [[nodiscard]] QString identity() const { return QStringLiteral("Zentora"); }
    [[nodiscard]] QString desktopEntry() const { return MprisService::kDesktopEntry; }
    [[nodiscard]] QStringList supportedUriSchemes() const { return {}; }
    [[nodiscard]] QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit();
};

// org.mpris.MediaPlayer2.Player: what plays and the keys that drive it.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ hasPlayer)
    Q_PROPERTY(bool CanGoPrevious READ hasPlayer)
    Q_PROPERTY(bool CanPlay READ hasPlayer)
    Q_PROPERTY(bool CanPause READ hasPlayer)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayerAdaptor(MprisService *service);

    [[nodiscard]] QString playbackStatus() const { return m_service->playbackStatus(); }
    // One speed only.
    [[nodiscard]] double rate() const { return 1.0; }
    void setRate(double) { }
    [[nodiscard]] QVariantMap metadata() const { return m_service->metadata(); }
    [[nodiscard]] double volume() const { return m_service->volume(); }
    void setVolume(double v) { m_service->setVolume(v); }
    [[nodiscard]] qlonglong position() const { return m_service->position(); }
    [[nodiscard]] bool hasPlayer() const { return m_service->hasPlayer(); }
    [[nodiscard]] bool canSeek() const { return m_service->canSeek(); }
    [[nodiscard]] bool canControl() const { return true; }

public Q_SLOTS:
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }
    void Pause() { m_service->pause(); }
    void PlayPause() { m_service->playPause(); }
    void Stop() { m_service->stop(); }
    void Play() { m_service->play(); }
    void Seek(qlonglong offset) { m_service->seek(offset); }
    void SetPosition(const QDBusObjectPath &track, qlonglong position)
    {
        m_service->setPosition(track, position);
    }
    // Addresses are chosen in the program's own lists.
    void OpenUri(const QString &) { }

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    MprisService *m_service;
};
