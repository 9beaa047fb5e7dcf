// The desktop's media keys and media applet on live TV: the shipped window plays a channel of the demo
// server with the real engine, and a stand-in for the desktop, on a private session bus, reads the
// player's properties and calls its methods the way a media applet does.
#include "demo_server.h"
#include "engine/mpv_player.h"
#include "engine/session_bus.h"
#include "engine/system_volume.h"
#include "platform/preferences.h"
#include "playback/mpris_service.h"
#include "screens/common/navigator.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "ui_harness.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {
const QString kDesktop = QStringLiteral("desktop");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

// A property's value as the applet gets it; a dictionary (a{sv}) comes back as a QVariantMap.
QVariant plain(const QVariant &v)
{
    if (v.canConvert<QDBusVariant>()) return plain(v.value<QDBusVariant>().variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    return v;
}
} // namespace

class TestLiveMediaKeys : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    QTemporaryDir m_dir;
    std::unique_ptr<DemoServer> m_server;
    std::unique_ptr<MprisService> m_service;
    UiHarness ui;
    DbHelper *m_db = nullptr;
    QList<QVariantMap> m_changes; // PropertiesChanged of the player interface, in order

    QDBusConnection desktop() const { return QDBusConnection(kDesktop); }

    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {}) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            MprisService::kServiceName, MprisService::kObjectPath, interface, method);
        m.setArguments(args);
        // The player answers from the event loop this test spins: never block on it.
        QDBusPendingCall pending = desktop().asyncCall(m);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000)) return {};
        return pending.reply();
    }
    QVariant property(const QString &interface, const QString &name) const
    {
        const QDBusMessage reply = call(
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), { interface, name });
        return reply.arguments().isEmpty() ? QVariant() : plain(reply.arguments().constFirst());
    }
    QVariant playerProperty(const QString &name) const
    {
        return property(MprisService::kPlayerInterface, name);
    }
    QVariantMap metadata() const { return playerProperty(QStringLiteral("Metadata")).toMap(); }
    QString title() const { return metadata().value(QStringLiteral("xesam:title")).toString(); }
    // The last value a PropertiesChanged signal gave for a property.
    QVariant lastChange(const QString &name) const
    {
        for (auto it = m_changes.crbegin(); it != m_changes.crend(); ++it) {
            if (it->contains(name)) return plain(it->value(name));
        }
        return {};
    }

    bool openLiveTv()
    {
        if (!ui.waitForPage(QStringLiteral("dashboardScreen"))) return false;
        if (ui.focusedName() != QStringLiteral("liveTvTile")) return false;
        ui.key(Qt::Key_Return);
        if (!ui.waitForPage(QStringLiteral("liveTVScreen"), 60000)) return false;
        return QTest::qWaitFor([&] { return m_db->playing() && !m_db->buffering(); }, 60000);
    }

public Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == MprisService::kPlayerInterface) m_changes << changed;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_bus.waitForStarted(5000)) QSKIP("dbus-daemon is not available");
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 5000);
        const QByteArray address = m_bus.readLine().trimmed();
        // Before anything in this process opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::connectToBus(QString::fromLatin1(address), kDesktop).isConnected());
        QVERIFY(desktop().connect(QString(), MprisService::kObjectPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList))));

        Preferences::setFileName(m_dir.filePath(QStringLiteral("preferences.ini")));
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        DbHelper::setDatabasePath(m_dir.filePath(QStringLiteral("live.db")));
        m_db = UiHarness::registerOnce();
        StoredData::store({ StoredData::storedAccount(QStringLiteral("demo"), m_server->baseUrl(), 1) });
        // As main publishes it.
        m_service = std::make_unique<MprisService>(m_db, SessionBus::ifAny());
        QCOMPARE(m_service->serviceName(), MprisService::kServiceName);
    }

    void cleanupTestCase()
    {
        ui.unload();
        m_service.reset();
        QDBusConnection::disconnectFromBus(kDesktop);
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    // Who the player is, and a player with nothing to play.
    void describesItself()
    {
        QCOMPARE(property(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Zentora"));
        QCOMPARE(property(kRoot, QStringLiteral("DesktopEntry")).toString(),
            QStringLiteral("app.zentora.zentora"));
        QCOMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(playerProperty(QStringLiteral("CanControl")).toBool(), true);
        QCOMPARE(playerProperty(QStringLiteral("CanPlay")).toBool(), false);
        QVERIFY(metadata().isEmpty());
    }

    // Play/pause and next/previous from the desktop act on the playing channel; the applet hears of
    // each change without asking.
    void mediaKeysDriveLiveTv()
    {
        QVERIFY(ui.load(QSize(1280, 720)));
        QVERIFY(openLiveTv());
        const QString first = m_db->channelName();
        QVERIFY(!first.isEmpty());
        QTRY_COMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        for (const char *can : { "CanPlay", "CanPause", "CanGoNext", "CanGoPrevious" })
            QVERIFY2(playerProperty(QString::fromLatin1(can)).toBool(), can);
        QVERIFY(!playerProperty(QStringLiteral("CanSeek")).toBool());
        const QVariantMap m = metadata();
        QCOMPARE(m.value(QStringLiteral("xesam:title")).toString(), first);
        QVERIFY(m.value(QStringLiteral("mpris:trackid")).canConvert<QDBusObjectPath>());
        // The channel's logo, as the server lists it; a stream has no length.
        QVERIFY(m.value(QStringLiteral("mpris:artUrl")).toString().startsWith(m_server->baseUrl()));
        QVERIFY(!m.contains(QStringLiteral("mpris:length")));

        call(MprisService::kPlayerInterface, QStringLiteral("PlayPause"));
        QTRY_VERIFY(!m_db->playing());
        QCOMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        QTRY_COMPARE(lastChange(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        call(MprisService::kPlayerInterface, QStringLiteral("Play"));
        QTRY_VERIFY(m_db->playing());
        QTRY_COMPARE(lastChange(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

        // Next zaps to the following channel, as the remote's down key does; previous comes back.
        const QString firstTrack
            = metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        call(MprisService::kPlayerInterface, QStringLiteral("Next"));
        QTRY_VERIFY(m_db->channelName() != first);
        const QString second = m_db->channelName();
        QCOMPARE(title(), second);
        QVERIFY(
            metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() != firstTrack);
        QTRY_COMPARE(
            lastChange(QStringLiteral("Metadata")).toMap().value(QStringLiteral("xesam:title")).toString(),
            second);
        QCOMPARE(ui.item(QStringLiteral("channelList"))->property("currentIndex").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_db->playing() && !m_db->buffering(), 30000);
        call(MprisService::kPlayerInterface, QStringLiteral("Previous"));
        QTRY_COMPARE(title(), first);

        // The applet's volume slider is the player's.
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
            { MprisService::kPlayerInterface, QStringLiteral("Volume"),
                QVariant::fromValue(QDBusVariant(0.4)) });
        QTRY_COMPARE(SystemVolume::instance().volume(), 0.4);
        QTRY_COMPARE(lastChange(QStringLiteral("Volume")).toDouble(), 0.4);
        QCOMPARE(playerProperty(QStringLiteral("Volume")).toDouble(), 0.4);

        // Stop pauses: a stream has no start to go back to. (While the channel opens, a pause is
        // ignored, as the pause button's is.)
        QTRY_VERIFY_WITH_TIMEOUT(m_db->playing() && !m_db->buffering(), 30000);
        call(MprisService::kPlayerInterface, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(
            playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"), 15000);
    }

    // Leaving the live screen lets its player go: the desktop sees nothing playing.
    void leavingTheScreenStops()
    {
        QVERIFY(ui.load(QSize(1280, 720)));
        QVERIFY(openLiveTv());
        QTRY_COMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage(QStringLiteral("dashboardScreen")));
        QTRY_COMPARE(playerProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QTRY_COMPARE(lastChange(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(playerProperty(QStringLiteral("CanGoNext")).toBool(), false);
        ui.unload();
    }

    // Without a session bus nothing is published, and the player's own controls work as before.
    void noBusPublishesNothing()
    {
        MprisService none(m_db, QDBusConnection(QStringLiteral("no such bus")));
        QVERIFY(none.serviceName().isEmpty());
        QCOMPARE(none.playbackStatus(), QStringLiteral("Stopped"));
    }
};

ZENTORA_WINDOW_TEST_MAIN(TestLiveMediaKeys)

#include "test_live_media_keys.moc"
