// The retry of a stream that ends early, against the demo server: a movie the server cuts after a
// second or two of media, a server that goes away and comes back on the same port.
#include "demo_server.h"
#include "engine/mpv_player.h"
#include "playback/player_core.h"
#include "playback/screen_player.h"
#include "player_fixture.h"
#include "screens/live/live_tv_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace PlayerFixture;

namespace {
const QString kMovie = QStringLiteral("/movie/demo/demo/1002.mp4");
}

class TestPlayerRetry : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbHelper> m_db;

    // A server that cuts every movie after `seconds` of media.
    static std::unique_ptr<DemoServer> cuttingServer(int seconds)
    {
        auto server = std::make_unique<DemoServer>(
            QStringList { QStringLiteral("--fault"), QStringLiteral("movie=drop:%1").arg(seconds) });
        return server->start() ? std::move(server) : nullptr;
    }

    // A healthy server taking over the port of one that stopped (optionally with more arguments).
    static std::unique_ptr<DemoServer> healthyServerOn(int port, const QStringList &more = {})
    {
        auto server = std::make_unique<DemoServer>(
            QStringList { QStringLiteral("--port"), QString::number(port) } + more);
        return server->start() ? std::move(server) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { m_db = std::make_unique<DbHelper>(); }

    void cleanupTestCase()
    {
        m_db.reset();
        QVERIFY(PlayerEngine::waitForTeardowns());
    }

    void earlyEndReopensAfterFiveSecondsUntilHealthy()
    {
        auto cutting = cuttingServer(2);
        QVERIFY(cutting);
        const int port = cutting->port();
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy retried(&core, &PlayerCore::retried);
        QVERIFY(w.show());

        QElapsedTimer sinceStart;
        connect(&core, &PlayerCore::stateChanged, this, [&] {
            if (core.retrying() && !sinceStart.isValid()) sinceStart.start();
        });
        core.open(cutting->baseUrl() + kMovie);
        QTRY_VERIFY_WITH_TIMEOUT(core.retrying(), 30000);
        // It ended well before 98 % of its two minutes.
        QCOMPARE(m_db->duration(), 120000.0);
        QVERIFY(m_db->positionSlider() < 10000);
        QVERIFY(core.player()->completed());

        cutting.reset();
        auto healthy = healthyServerOn(port);
        QVERIFY(healthy);

        QTRY_COMPARE_WITH_TIMEOUT(retried.count(), 1, 8000);
        const qint64 firstReopen = sinceStart.elapsed();
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(firstReopen >= 4700 && firstReopen < 7000, qPrintable(QString::number(firstReopen)));
        // The reopened movie plays; the next tick finds it healthy and ends the retry.
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && !core.player()->buffering(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!core.retrying(), 7000);
        QCOMPARE(retried.count(), 1);
        core.close();
    }

    // A movie whose stream broke off at some minute is reopened there, not at its stored position: the
    // stored one may be far behind (it is saved when the movie is left).
    void aBrokenMovieResumesWhereItBroke()
    {
        auto cutting = cuttingServer(6);
        QVERIFY(cutting);
        const QString address = cutting->baseUrl() + kMovie;
        const int port = cutting->port();
        VideoWindow w;
        PlayerFixture::Source source;
        source.url = [&] { return address; };
        source.resume = 0.0;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        core.setSource(&source);
        core.setRetryInterval(500);
        QSignalSpy retried(&core, &PlayerCore::retried);
        QVERIFY(w.show());
        core.open(source.playbackUrl());
        QTRY_VERIFY_WITH_TIMEOUT(core.retrying(), 30000);
        const double brokeAt = m_db->positionSlider();
        QVERIFY2(brokeAt >= 3000, qPrintable(QString::number(brokeAt)));
        cutting.reset();
        auto healthy = healthyServerOn(port);
        QVERIFY(healthy);
        QTRY_VERIFY_WITH_TIMEOUT(retried.count() >= 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && !core.player()->buffering(), 15000);
        // Reopened at the start, it would show less than the place where it broke a second and a half on.
        QTest::qWait(1500);
        QVERIFY2(m_db->positionSlider() >= brokeAt,
            qPrintable(QStringLiteral("%1 after breaking at %2").arg(m_db->positionSlider()).arg(brokeAt)));
        core.close();
    }

    void failingReopensGoOnUntilHealthyAndStopWhenClosed()
    {
        auto cutting = cuttingServer(2);
        QVERIFY(cutting);
        const int port = cutting->port();
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setRetryInterval(400);
        core.setVideoView(w.view);
        QSignalSpy retried(&core, &PlayerCore::retried);
        QSignalSpy errors(core.player(), &MpvPlayer::error);
        QVERIFY(w.show());

        core.open(cutting->baseUrl() + kMovie);
        QTRY_VERIFY_WITH_TIMEOUT(core.retrying(), 30000);
        // The server is gone: every reopen fails, and every tick tries again.
        cutting.reset();
        QTRY_VERIFY_WITH_TIMEOUT(retried.count() >= 3, 10000);
        QVERIFY(!errors.isEmpty());
        QVERIFY(core.retrying());

        // Back again: one more reopen plays, and the ticks stop.
        auto healthy = healthyServerOn(port);
        QVERIFY(healthy);
        QTRY_VERIFY_WITH_TIMEOUT(!core.retrying(), 15000);
        QVERIFY(core.player()->playing());
        const int reopens = retried.count();
        QTest::qWait(1000);
        QCOMPARE(retried.count(), reopens);
        core.close();
    }

    void aStreamStillOpeningIsLeftToFinish()
    {
        // Ticks while a reopened stream is still loading neither end the retry (the load may yet fail)
        // nor reopen it (a slow server would never get to answer).
        auto cutting = cuttingServer(2);
        QVERIFY(cutting);
        const int port = cutting->port();
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setRetryInterval(300);
        core.setVideoView(w.view);
        QSignalSpy retried(&core, &PlayerCore::retried);
        QVERIFY(w.show());
        core.open(cutting->baseUrl() + kMovie);
        QTRY_VERIFY_WITH_TIMEOUT(core.retrying(), 30000);
        cutting.reset();
        // This one answers only after three seconds.
        auto slow = healthyServerOn(port, { QStringLiteral("--fault"), QStringLiteral("movie=stall:3") });
        QVERIFY(slow);

        QTRY_COMPARE_WITH_TIMEOUT(retried.count(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->buffering(), 2000);
        QTest::qWait(1500);
        QVERIFY(core.retrying());
        QCOMPARE(retried.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!core.retrying(), 15000);
        QVERIFY(core.player()->playing());
        QCOMPARE(retried.count(), 1);
        core.close();
    }

    void closingTheScreenEndsTheRetry()
    {
        auto cutting = cuttingServer(2);
        QVERIFY(cutting);
        VideoWindow w;
        auto core = std::make_unique<PlayerCore>(PlayerCore::Movie, m_db.get());
        core->setRetryInterval(300);
        core->setVideoView(w.view);
        QSignalSpy retried(core.get(), &PlayerCore::retried);
        QVERIFY(w.show());
        core->open(cutting->baseUrl() + kMovie);
        QTRY_VERIFY_WITH_TIMEOUT(core->retrying(), 30000);
        cutting.reset();
        QTRY_VERIFY_WITH_TIMEOUT(retried.count() >= 2, 10000);

        core->close();
        QVERIFY(!core->retrying());
        const int reopens = retried.count();
        QTest::qWait(1000);
        QCOMPARE(retried.count(), reopens);
        QVERIFY(core->player()->disposed());
        w.view->setController(nullptr);
        core.reset();
    }

    // On the live screen: the channel's stream stops (the first live stream of this server stops after
    // two seconds, later ones play on); the first open's "not completed" is not a stop, the stop is,
    // and the same channel is reopened five seconds later and plays.
    void aStoppedChannelIsReopenedAfterFiveSeconds()
    {
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("live=drop:2@1") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        auto &g = GlobalMethodsVarialbles::instance();
        g.serverUrl = server.baseUrl();
        g.userInfo.username = QStringLiteral("demo");
        g.userInfo.password = QStringLiteral("demo");
        DbHelper db;
        for (int i = 1; i <= 3; ++i) {
            LiveChannel c;
            c.id = i;
            c.num = i;
            c.name = QStringLiteral("Channel %1").arg(i);
            c.streamId = i;
            c.categoryId = c.oldCategoryId = QStringLiteral("1");
            db.allLiveChannels << c;
        }
        db.selectChannelCatWise(DbHelper::kAll);
        VideoWindow w;
        QVERIFY(w.show());
        LiveTVScreen screen;
        screen.setDb(&db);
        ScreenPlayer live;
        live.setDb(&db);
        live.setSource(&screen);
        live.setVideoView(w.view);
        PlayerCore *core = live.core();
        QSignalSpy retried(core, &PlayerCore::retried);
        QElapsedTimer sinceStop;
        connect(core->player(), &MpvPlayer::completedChanged, this, [&](bool completed) {
            if (completed && !sinceStop.isValid()) sinceStop.start();
        });
        QStringList opened;
        connect(&screen, &LiveTVScreen::openStream, this, [&](const QString &url) { opened << url; });

        screen.chooseChannel(1);
        QTRY_VERIFY_WITH_TIMEOUT(sinceStop.isValid(), 30000);
        QVERIFY(core->retrying());
        QTRY_COMPARE_WITH_TIMEOUT(retried.count(), 1, 8000);
        const qint64 reopenedAfter = sinceStop.elapsed();
        QVERIFY2(reopenedAfter >= 4500 && reopenedAfter < 7000, qPrintable(QString::number(reopenedAfter)));
        QVERIFY(core->player()->lastUrl().endsWith(QStringLiteral("/2.ts")));
        QTRY_VERIFY_WITH_TIMEOUT(core->player()->playing() && !core->player()->buffering(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!core->retrying(), 7000);
        QCOMPARE(retried.count(), 1);
        QCOMPARE(opened.size(), 1); // the retry reopened the player, not another channel
        live.release();
        w.view->setController(nullptr);
    }
};

ZENTORA_PLAYER_TEST_MAIN(TestPlayerRetry)
#include "test_player_retry.moc"
