// Keeping the screen awake while playing: a private session bus with a stand-in for the desktop's
// org.freedesktop.ScreenSaver service records what the video view asks for.
#include "engine/mpv_player.h"
#include "playback/player_core.h"
#include "player_fixture.h"
#include "state/database_helper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

using namespace PlayerFixture;

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QList<uint> inhibited; // cookies handed out, in order
    QList<uint> uninhibited; // cookies given back, in order
    uint nextCookie = 41;

public Q_SLOTS:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(reason);
        lastApplication = application;
        inhibited << ++nextCookie;
        return nextCookie;
    }
    void UnInhibit(uint cookie) { uninhibited << cookie; }

public:
    QString lastApplication;
};

class TestPlayerScreenSaver : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    std::unique_ptr<FakeScreenSaver> m_service;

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

        QDBusConnection desktop
            = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("desktop"));
        QVERIFY(desktop.isConnected());
        m_service = std::make_unique<FakeScreenSaver>();
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), m_service.get(),
            QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void screenStaysAwakeOnlyWhilePlaying()
    {
        DbHelper db;
        VideoWindow w;
        auto core = std::make_unique<PlayerCore>(PlayerCore::Movie, &db);
        core->setVideoView(w.view);
        QVERIFY(w.show());

        core->open(shortClip(10));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->inhibited.size(), 1, 10000);
        QCOMPARE(m_service->lastApplication, QStringLiteral("Zentora"));
        QVERIFY(m_service->uninhibited.isEmpty());

        // Paused: the screen saver may come back, with the cookie it gave us.
        QTRY_VERIFY_WITH_TIMEOUT(core->player()->playing() && !core->player()->buffering(), 10000);
        core->playOrPause();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->uninhibited, QList<uint> { m_service->inhibited.at(0) }, 5000);

        core->playOrPause();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->inhibited.size(), 2, 5000);

        // The view not wanting it any more gives it back at once.
        w.view->setKeepScreenAwake(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->uninhibited.size(), 2, 5000);
        QCOMPARE(m_service->uninhibited.at(1), m_service->inhibited.at(1));
        w.view->setKeepScreenAwake(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->inhibited.size(), 3, 5000);

        // Disposing of the player ends the inhibition too.
        core->close();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->uninhibited.size(), 3, 5000);
        QCOMPARE(m_service->uninhibited.at(2), m_service->inhibited.at(2));
        w.view->setController(nullptr);
        core.reset();
        QVERIFY(PlayerEngine::waitForTeardowns());
    }
};

ZENTORA_PLAYER_TEST_MAIN(TestPlayerScreenSaver)
#include "test_player_screensaver.moc"
