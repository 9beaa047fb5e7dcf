// The rules of the per-screen player core on the shared state, without playback: completion, retry,
// recording gate, controls, volume, and the texts the overlay shows.
#include "engine/mpv_player.h"
#include "engine/system_volume.h"
#include "engine/track.h"
#include "playback/player_core.h"
#include "player_fixture.h"
#include "state/database_helper.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <mpv/client.h>

namespace {
// Reads a property straight from the engine (the player itself never waits for mpv).
QString mpvProperty(MpvPlayer *player, const char *name)
{
    // mpv hands back a string it allocated, or null if the property cannot be read. The text is
    // copied into a QString before mpv_free() releases it; null becomes an empty string, and
    // mpv_free() accepts null.
    char *value = mpv_get_property_string(player->core()->handle(), name);
    const QString out = value ? QString::fromUtf8(value) : QString();
    mpv_free(value);
    return out;
}
} // namespace

// Qt Test runs initTestCase() once and init() before each test function and each data row; a
// function named with the suffix _data supplies the rows for its partner. The tests share one
// DbHelper and build their own PlayerCore objects as locals, so the state left in the DbHelper is
// what could leak from one test into the next.
class TestPlayerCore : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbHelper> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        // The cores receive this object as a raw pointer. It is a member while they are locals of
        // the test functions, so it outlives them.
        m_db = std::make_unique<DbHelper>();
        // No sound server in the tests: the controls act on the players' own volume.
        SystemVolume::instance().useEngineVolumeOnly();
    }

    void init()
    {
        // Puts the shared fields back to idle, because they keep the values of the last active
        // player after it is gone. Volume, mute and channel name are not reset here, so a test
        // that depends on one of them has to set it itself.
        m_db->showPlayerControl(false);
        m_db->buffering(false);
        m_db->playing(false);
        m_db->positionSlider(0);
        m_db->duration(0);
    }

    void completionOfMovieSeriesAndCatchup_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("retry");

        // The limit is inclusive: 98000 / 100000 is exactly 0.98 and counts as finished, while
        // 0.979 in the next row leads to a retry.
        QTest::newRow("exactly 98 %")
            << int(PlayerCore::Movie) << 98000.0 << 100000.0 << true << true << false;
        QTest::newRow("97.9 %") << int(PlayerCore::Movie) << 97900.0 << 100000.0 << true << false << true;
        // With a duration of 0 there is no ratio to judge by, so the item counts as finished
        // instead of being retried.
        QTest::newRow("duration unknown") << int(PlayerCore::Catchup) << 0.0 << 0.0 << true << true << false;
        QTest::newRow("beyond the end")
            << int(PlayerCore::Series) << 121000.0 << 120000.0 << true << true << false;
        // 3000 / 120000 is 2.5 %, far from the end, so the stream is taken as broken off and the
        // retry starts.
        QTest::newRow("ended early") << int(PlayerCore::Catchup) << 3000.0 << 120000.0 << true << false
                                     << true;
        QTest::newRow("false changes nothing")
            << int(PlayerCore::Movie) << 3000.0 << 120000.0 << false << false << false;
    }

    void completionOfMovieSeriesAndCatchup()
    {
        QFETCH(int, kind);
        QFETCH(double, position);
        QFETCH(double, duration);
        QFETCH(bool, value);
        QFETCH(bool, finished);
        QFETCH(bool, retry);

        PlayerCore core(PlayerCore::Kind(kind), m_db.get());
        QSignalSpy close(&core, &PlayerCore::closeRequested);
        QSignalSpy notified(m_db.get(), &DbHelper::notified);
        // Set after the core is built: the newest core is the active one and these setters write
        // to its state, so values set earlier would not reach it.
        m_db->positionSlider(position);
        m_db->duration(duration);
        // Drops whatever the two setters may have emitted, so the count below belongs to
        // onCompleted() alone.
        notified.clear();

        core.onCompleted(value);
        QVERIFY(notified.count() >= 1); // the listeners hear of every completed event
        QCOMPARE(core.retrying(), retry);
        // Without a view, closing follows at once.
        QCOMPARE(close.count(), finished ? 1 : 0);
        // Finishing puts the position back to 0; an early end or a false event leaves it where it
        // was.
        QCOMPARE(m_db->positionSlider(), finished ? 0.0 : position);
    }

    void runningRetryIsNotRestarted()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.open(QStringLiteral("/nonexistent/movie.mp4"));
        // 1000 of 100000 is 1 %, so the completed event below counts as an early end and starts
        // the retry.
        m_db->positionSlider(1000);
        m_db->duration(100000);
        core.onCompleted(true);
        QVERIFY(core.retrying());
        // Lets 1.2 s of the 5 s interval pass. The 4.5 s limit below then lies between the two
        // outcomes: about 3.8 s for a timer left running, 5 s for one started afresh.
        QTest::qWait(1200);
        QSignalSpy retried(&core, &PlayerCore::retried);
        core.onCompleted(true);
        core.onCompleted(true);
        // Had the timer been restarted, its first tick would come 5 s from now rather than in ~3.8 s.
        QTRY_COMPARE_WITH_TIMEOUT(retried.count(), 1, 4500);
        core.close();
    }

    // For the live kind the value of the event does not matter, only its place in the order: the
    // first one is used up as the start of the item, and the next one means the stream has
    // stopped.
    void liveRetriesFromTheSecondCompletedEventOn()
    {
        PlayerCore core(PlayerCore::Live, m_db.get());
        QSignalSpy notified(m_db.get(), &DbHelper::notified);
        QVERIFY(core.firstCompletedPending());
        core.onCompleted(false); // the first item starting
        QVERIFY(!core.retrying());
        QVERIFY(!core.firstCompletedPending());
        QCOMPARE(notified.count(), 1);
        core.onCompleted(false); // whatever its value
        QVERIFY(core.retrying());
        // close() also ends a running retry, so no tick can reopen the stream afterwards.
        core.close();
        QVERIFY(!core.retrying());
    }

    void retryTicksReopenUntilTheScreenCloses()
    {
        PlayerCore core(PlayerCore::Catchup, m_db.get());
        // Short enough for three ticks to fit well within the 3 s limit below.
        core.setRetryInterval(100);
        int built = 0;
        PlayerFixture::Source source;
        // The counter is captured by reference and goes into the address, so it shows how often
        // the core asked for a new one.
        source.url = [&built] {
            ++built;
            return QStringLiteral("/nonexistent/show-%1.ts").arg(built);
        };
        core.setSource(&source);
        QSignalSpy retried(&core, &PlayerCore::retried);
        core.retryPlayer();
        // The player is not playing: every tick reopens, with the address built anew.
        QTRY_VERIFY_WITH_TIMEOUT(retried.count() >= 3, 3000);
        // Equal counts mean one address per tick: none was built when the source was set, and no
        // tick reused an old one.
        QCOMPARE(built, retried.count());
        core.beginClose();
        QVERIFY(!core.retrying());
        const int before = retried.count();
        // Four intervals long, so a timer still running would have shown up in the count.
        QTest::qWait(400);
        QCOMPARE(retried.count(), before);

        // A tick while the screen is on its way out opens nothing either.
        PlayerCore other(PlayerCore::Movie, m_db.get());
        other.setRetryInterval(50);
        bool shown = false;
        PlayerFixture::Source otherSource;
        otherSource.url = [] { return QStringLiteral("/nonexistent/movie.mp4"); };
        // The answer is read through a reference at each tick, so the test can bring the screen
        // back simply by changing the flag.
        otherSource.shown = [&shown] { return shown; };
        other.setSource(&otherSource);
        other.open(QStringLiteral("/nonexistent/movie.mp4"));
        QSignalSpy otherRetried(&other, &PlayerCore::retried);
        other.retryPlayer();
        // Room for about six ticks of 50 ms, which have to pass without a reopen.
        QTest::qWait(300);
        QCOMPARE(otherRetried.count(), 0);
        // A tick on a hidden screen is skipped but the retry stays on. That is why reopening
        // resumes below without another call to retryPlayer().
        QVERIFY(other.retrying());
        shown = true;
        QTRY_VERIFY(otherRetried.count() >= 1);
        other.close();
    }

    void recordingGateAllowsOneAddAtATime()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        bool recorded = false;
        int adds = 0;
        PlayerFixture::Source source;
        source.recorded = [&recorded] { return recorded; };
        // The coroutine reaches adds and recorded by reference after its pause, so both locals
        // must still exist when it resumes. The wait for canAddRecent() further down lets it
        // finish before the function returns.
        source.record = [&]() -> QCoro::Task<bool> {
            ++adds;
            // A timer's private signal awaited directly binds a null reference (UBSan): sleep instead.
            co_await QCoro::sleepFor(std::chrono::milliseconds(200));
            recorded = true;
            co_return true;
        };
        core.setSource(&source);

        m_db->playing(false);
        core.onBuffer(5000);
        QCOMPARE(adds, 0); // not while paused
        m_db->playing(true);
        core.onBuffer(0);
        QCOMPARE(adds, 0); // nothing buffered yet
        // The first call starts the add, which is suspended for 200 ms. The second arrives within
        // that time, while recorded is still false, so only the closed gate keeps adds at 1.
        core.onBuffer(5000);
        core.onBuffer(6000);
        QCOMPARE(adds, 1);
        QVERIFY(!core.canAddRecent());
        // QTRY_VERIFY runs the event loop while it waits, which is what lets the sleeping
        // coroutine resume and reopen the gate.
        QTRY_VERIFY(core.canAddRecent());
        core.onBuffer(7000);
        QCOMPARE(adds, 1); // its "RECENT" row exists now

        // The catch-up player records nothing.
        PlayerCore catchup(PlayerCore::Catchup, m_db.get());
        int catchupAdds = 0;
        PlayerFixture::Source catchupSource;
        catchupSource.recorded = [] { return false; };
        catchupSource.record = [&]() -> QCoro::Task<bool> {
            ++catchupAdds;
            co_return true;
        };
        catchup.setSource(&catchupSource);
        // Sent as the player's own signal instead of a direct call to onBuffer(), so the check
        // covers what a catch-up core does with the event.
        Q_EMIT catchup.player()->bufferChanged(5000);
        QCOMPARE(catchupAdds, 0);
    }

    void aPlayingItemIsRecordedOncePerOpening()
    {
        // The live screen sees only the rows it shows: with "ALL" shown its channel never looks recorded,
        // and every buffer event would write to the database again.
        PlayerCore core(PlayerCore::Live, m_db.get());
        int adds = 0;
        PlayerFixture::Source source;
        source.url = [] { return QStringLiteral("/nonexistent/live.ts"); };
        // Always false, so the row lookup cannot stop a second add; only the core's own memory of
        // the current opening can.
        source.recorded = [] { return false; };
        source.record = [&]() -> QCoro::Task<bool> {
            ++adds;
            co_return true;
        };
        core.setSource(&source);
        core.open(QStringLiteral("/nonexistent/live.ts"));
        // onBuffer() records only while playing, so the flag is set again after each opening or
        // reopen in this test. Otherwise an unchanged count could simply mean that the player was
        // paused.
        m_db->playing(true);
        for (qint64 ms : { 1000, 2000, 3000 })
            core.onBuffer(ms);
        QCOMPARE(adds, 1);
        // A reopen by the retry is the same opening.
        QSignalSpy retried(&core, &PlayerCore::retried);
        core.setRetryInterval(20);
        core.retryPlayer();
        QTRY_VERIFY(retried.count() >= 1);
        m_db->playing(true);
        core.onBuffer(4000);
        QCOMPARE(adds, 1);
        // Another channel chosen (or the same one again) is a new opening.
        Q_EMIT source.openStream(QStringLiteral("/nonexistent/other.ts"));
        m_db->playing(true);
        // The first event after the new opening adds once and the second adds nothing, which
        // brings the total from 1 to 2.
        core.onBuffer(1000);
        core.onBuffer(2000);
        QCOMPARE(adds, 2);
        core.close();
    }

    void startOpensTheSourceItem()
    {
        PlayerFixture::Source source;
        QString url = QStringLiteral("/nonexistent/show.ts");
        // Captured by reference, so clearing url in the second round changes what the source
        // returns.
        source.url = [&url] { return url; };
        for (const bool readable : { true, false }) {
            if (!readable) url.clear(); // a show whose times cannot be read gives no address
            PlayerCore core(PlayerCore::Catchup, m_db.get());
            VideoView view;
            core.setVideoView(&view);
            core.setSource(&source);
            // start() succeeds even with an empty address: the title is still set and the controls
            // are still shown.
            QVERIFY(core.start(QStringLiteral("01-Mar-2024 - Evening News")));
            QCOMPARE(core.player()->lastUrl(), url);
            QCOMPARE(m_db->channelName(), QStringLiteral("01-Mar-2024 - Evening News"));
            QVERIFY(core.state()->controlsShown());
            core.close();
        }
    }

    void showControlsRestartsTheHideTimer()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        // Changed after the core was built, so the slider can only match if showControls() brings
        // the level up to date.
        SystemVolume::instance().setVolume(0.4);
        QTimer *hide = m_db->playerControlTimerObject();
        QElapsedTimer since;
        // Started before the call, so the measured time covers at least as much as the hide timer
        // has used up.
        since.start();
        core.showControls();
        QVERIFY(m_db->showPlayerControl());
        QVERIFY(hide->isActive());
        // Eight seconds from the call (a coarse timer may end up to 5 % early or late), whatever time a
        // loaded machine took since.
        const qint64 remaining = hide->remainingTime();
        // 8000 ms give or take 5 % is 7600 to 8400. The lower limit also gives way by the time
        // passed and 50 ms of slack: after 30 ms it is 7520.
        QVERIFY2(remaining <= 8400 && remaining >= 7600 - since.elapsed() - 50,
            qPrintable(QString::number(remaining)));
        // The slider shows the level the controls act on.
        QCOMPARE(m_db->volume(), 0.4);
        // showControls() works as a toggle: called while the controls are visible, it hides them.
        core.showControls();
        QVERIFY(!m_db->showPlayerControl());
    }

    void lockedControlsIgnoreTapsAndBack()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        QSignalSpy close(&core, &PlayerCore::closeRequested);
        core.showControls();
        core.toggleLock();
        QVERIFY(core.controlsLocked());
        QVERIFY(!m_db->showPlayerControl());
        // While locked, a tap must not bring the controls back and back() must not leave the
        // screen; both are checked below.
        core.tapVideo();
        core.back();
        QVERIFY(!m_db->showPlayerControl());
        QCOMPARE(close.count(), 0);

        // Takes the timer from the first showControls() out of the way, so the active one found
        // below has to come from unlockControls().
        m_db->playerControlTimer(nullptr);
        core.unlockControls();
        QVERIFY(!core.controlsLocked());
        QVERIFY(m_db->showPlayerControl());
        QVERIFY(m_db->playerControlTimerObject()->isActive());
        // Once unlocked, back() hides the controls and asks for closing right away, as this core
        // has no view to wait for.
        core.back();
        QVERIFY(!m_db->showPlayerControl());
        QCOMPARE(close.count(), 1);
    }

    // The cycle has six steps and leaves out ScaleDown. It starts at Fill whatever the view shows,
    // so from the initial Contain the second press returns to Contain, and the seventh is Fill
    // again.
    void sevenFitPressesRunTheCycle()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        VideoView view;
        core.setVideoView(&view);
        QCOMPARE(view.fit(), VideoView::Contain);
        QList<VideoView::Fit> seen;
        for (int i = 0; i < 7; ++i) {
            core.cycleFit();
            seen << view.fit();
        }
        QCOMPARE(seen,
            (QList<VideoView::Fit> { VideoView::Fill, VideoView::Contain, VideoView::Cover,
                VideoView::FitWidth, VideoView::FitHeight, VideoView::None, VideoView::Fill }));
    }

    void fitSettings_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSizeF>("video");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<double>("panscan");
        QTest::addColumn<QString>("unscaled");
        QTest::addColumn<double>("zoom");
        // In the 640x360 view the wide picture scales by 2 to match the width and by 3 to match
        // the height. Contain takes the smaller of the two.
        const QSizeF wide(320, 120), tall(100, 400), view(640, 360);
        QTest::newRow("fill") << int(VideoView::Fill) << wide << view << false << 0.0 << "no" << 0.0;
        QTest::newRow("contain") << int(VideoView::Contain) << wide << view << true << 0.0 << "no" << 0.0;
        QTest::newRow("cover") << int(VideoView::Cover) << wide << view << true << 1.0 << "no" << 0.0;
        // Wide picture: contain already matches the width; matching the height scales 3/2 further.
        QTest::newRow("fit width, wide")
            << int(VideoView::FitWidth) << wide << view << true << 0.0 << "no" << 0.0;
        // Zoom is a base-2 logarithm on top of the contain scale: 3 / 2 = 1.5 gives log2(1.5),
        // about 0.585, and 0 means no change.
        QTest::newRow("fit height, wide")
            << int(VideoView::FitHeight) << wide << view << true << 0.0 << "no" << std::log2(1.5);
        // Tall picture: the other way round (contain scale 0.9, width scale 6.4).
        QTest::newRow("fit width, tall")
            << int(VideoView::FitWidth) << tall << view << true << 0.0 << "no" << std::log2(6.4 / 0.9);
        QTest::newRow("fit height, tall")
            << int(VideoView::FitHeight) << tall << view << true << 0.0 << "no" << 0.0;
        // A default QSizeF is invalid and gives no usable scale, so the zoom stays 0 and the
        // picture is shown as with contain.
        QTest::newRow("fit width, size unknown")
            << int(VideoView::FitWidth) << QSizeF() << view << true << 0.0 << "no" << 0.0;
        QTest::newRow("none") << int(VideoView::None) << wide << view << true << 0.0 << "yes" << 0.0;
        // Unlike "yes", this value still lets mpv shrink a picture larger than the view; a smaller
        // one is not enlarged.
        QTest::newRow("scale down") << int(VideoView::ScaleDown) << wide << view << true << 0.0
                                    << "downscale-big" << 0.0;
    }

    void fitSettings()
    {
        QFETCH(int, fit);
        QFETCH(QSizeF, video);
        QFETCH(QSizeF, view);
        const auto s = VideoView::fitSettings(VideoView::Fit(fit), video, view);
        QTEST(s.keepAspect, "keepAspect");
        QTEST(s.panscan, "panscan");
        QTEST(s.unscaled, "unscaled");
        QFETCH(double, zoom);
        // Compared with a tolerance, since the logarithm may differ in the last digits depending
        // on how the ratio was calculated.
        QVERIFY2(std::abs(s.zoom - zoom) < 1e-9, qPrintable(QString::number(s.zoom)));
    }

    void playOrPauseIsIgnoredWhileBuffering()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        MpvPlayer *p = core.player();
        QCOMPARE(mpvProperty(p, "pause"), QStringLiteral("no"));
        m_db->buffering(true);
        core.playOrPause();
        // A fixed wait, because the test is that nothing happens: a pause request would need a
        // moment to show in mpv, and an immediate check would pass regardless.
        QTest::qWait(200);
        QCOMPARE(mpvProperty(p, "pause"), QStringLiteral("no"));
        m_db->buffering(false);
        core.playOrPause();
        QTRY_COMPARE(mpvProperty(p, "pause"), QStringLiteral("yes"));
    }

    void volumeControlsWithoutSoundServerActOnThePlayers()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        MpvPlayer *p = core.player();
        // Precondition for the rest: with a system mixer the level would not have to appear in
        // mpv's own volume property.
        QVERIFY(!SystemVolume::instance().systemMixer());

        // Level 0 is reported as mute in the shared state, and any level above it clears that
        // again.
        core.changeVolume(0);
        QVERIFY(m_db->mute()); // the crossed-out loudspeaker
        QTRY_COMPARE(mpvProperty(p, "volume").toDouble(), 0.0);
        core.changeVolume(0.5);
        QVERIFY(!m_db->mute());
        QCOMPARE(m_db->volume(), 0.5);
        // The controls work from 0 to 1 and mpv in percent, so 0.5 arrives as 50. Polled, because
        // the player does not wait for mpv to apply it.
        QTRY_COMPARE(mpvProperty(p, "volume").toDouble(), 50.0);

        core.toggleMute();
        QVERIFY(m_db->mute());
        QTRY_COMPARE(mpvProperty(p, "mute"), QStringLiteral("yes"));
        // Raising the level lifts the mute, so the speaker symbol and the sound agree.
        core.changeVolume(0.6);
        QVERIFY(!m_db->mute());
        QTRY_COMPARE(mpvProperty(p, "mute"), QStringLiteral("no"));

        // A player made later starts at the same level.
        PlayerCore later(PlayerCore::Live, m_db.get());
        // The new core was given no level itself; 0.6 set through the first one reaches it as 60.
        QTRY_COMPARE(mpvProperty(later.player(), "volume").toDouble(), 60.0);
    }

    void positionTexts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shown");
        // 3723500 ms is 3600000 + 2 * 60000 + 3 * 1000 + 500. The rest is written in microseconds,
        // so 500 ms becomes 500000; hours are not padded, minutes and seconds have two digits.
        QTest::newRow("1 h 2 min 3.5 s") << qint64(3723500) << "1:02:03.500000"
                                         << "1:02:03";
        QTest::newRow("zero") << qint64(0) << "0:00:00.000000"
                              << "0:00:00";
        // The shown text cuts the fraction off instead of rounding: 59999 ms stays at 0:00:59.
        QTest::newRow("just under a minute") << qint64(59999) << "0:00:59.999000"
                                             << "0:00:59";
        QTest::newRow("ten hours") << qint64(36000000) << "10:00:00.000000"
                                   << "10:00:00";
        QTest::newRow("1:35") << qint64(95000) << "0:01:35.000000"
                              << "0:01:35";
    }

    void positionTexts()
    {
        QFETCH(qint64, ms);
        QTEST(PlayerCore::durationString(ms), "full");
        QTEST(PlayerCore::timeText(ms), "shown");
        // The shared field keeps what comes before the first ".".
        m_db->position(PlayerCore::durationString(ms));
        QTEST(m_db->position(), "shown");
    }

    void positionEventsFillThePlayerState()
    {
        PlayerCore core(PlayerCore::Movie, m_db.get());
        PlayerState *state = core.state();
        QSignalSpy notified(m_db.get(), &DbHelper::notified);
        // Two signals are kept apart: playerChanged reports the player fields, while notified is
        // the general one that position events must leave silent.
        QSignalSpy playerFields(m_db.get(), &DbHelper::playerChanged);
        QSignalSpy position(state, &PlayerState::positionChanged);
        QSignalSpy others(state, &PlayerState::durationChanged);
        // Emitted by hand in place of mpv, so no file has to be loaded and the value is exact.
        Q_EMIT core.player()->positionChanged(3723500);
        QCOMPARE(state->position(), 3723500.0);
        QCOMPARE(state->positionText(), QStringLiteral("1:02:03"));
        // The shared fields read the active player; a position event rebuilds no screen.
        QCOMPARE(m_db->position(), QStringLiteral("1:02:03"));
        QCOMPARE(m_db->positionSlider(), 3723500.0);
        QCOMPARE(position.count(), 1);
        QCOMPARE(others.count(), 0);
        QVERIFY(!playerFields.isEmpty());
        QCOMPARE(notified.count(), 0);
        Q_EMIT core.player()->durationChanged(7200000);
        QCOMPARE(state->duration(), 7200000.0);
        QCOMPARE(m_db->duration(), 7200000.0);

        // The live screen does not follow position or duration.
        PlayerCore live(PlayerCore::Live, m_db.get());
        // The live core is now the active one, so the checks read the states of both cores
        // directly instead of the shared fields.
        Q_EMIT live.player()->positionChanged(1000);
        QCOMPARE(live.state()->position(), 0.0);
        QCOMPARE(state->position(), 3723500.0);
    }

    void sharedFieldsShowTheActivePlayer()
    {
        // Held by pointer so that it can be destroyed in the middle of the test, while the second
        // core still exists.
        auto first = std::make_unique<PlayerCore>(PlayerCore::Movie, m_db.get());
        Q_EMIT first->player()->positionChanged(5000);
        QCOMPARE(m_db->positionSlider(), 5000.0);
        // The newest player is the active one; the setters write its state.
        PlayerCore second(PlayerCore::Series, m_db.get());
        // Each core has its own state. The new one starts at 0, and the 5000 stays in the first
        // until that is active again.
        QCOMPARE(m_db->positionSlider(), 0.0);
        m_db->setChannelName(QStringLiteral("Pilot"));
        QCOMPARE(second.state()->title(), QStringLiteral("Pilot"));
        QCOMPARE(first->state()->title(), QString());
        // Opening makes a player the active one again.
        first->open(QStringLiteral("/nonexistent/movie.mp4"));
        QCOMPARE(m_db->positionSlider(), 5000.0);
        // Empty, because "Pilot" was written to the second core's state and the first has had no
        // title yet.
        QCOMPARE(m_db->channelName(), QString());
        // A player that goes leaves its last values in the fields.
        first->state()->setTitle(QStringLiteral("Movie"));
        first->close();
        first.reset();
        // The second core does not take over when the active one goes: its position is 0, yet the
        // fields still show 5000.
        QCOMPARE(m_db->positionSlider(), 5000.0);
        QCOMPARE(m_db->channelName(), QStringLiteral("Movie"));
        // With no active player left, the setter has to change the kept values themselves.
        m_db->positionSlider(0);
        QCOMPARE(m_db->positionSlider(), 0.0);
    }

    void errorAndBufferingEvents()
    {
        PlayerCore core(PlayerCore::Series, m_db.get());
        Q_EMIT core.player()->error(QStringLiteral("loading failed"));
        QVERIFY(core.hasError());
        Q_EMIT core.player()->bufferingChanged(true);
        // Buffering starting again means the stream is alive, so it clears the error left by the
        // failed load.
        QVERIFY(!core.hasError());
        QVERIFY(m_db->buffering());
        Q_EMIT core.player()->bufferingChanged(false);
        QVERIFY(!m_db->buffering());
    }

    void trackLabels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("auto") << "auto"
                              << ""
                              << ""
                              << "Auto";
        QTest::newRow("no") << "no"
                            << ""
                            << ""
                            << "Disable Audio";
        // Language wins over title. The title is used only without a language, and the track
        // number only when both are missing.
        QTest::newRow("language") << "2"
                                  << "Deutsch"
                                  << "deu"
                                  << "deu";
        QTest::newRow("title only") << "3"
                                    << "Director's comments"
                                    << ""
                                    << "Director's comments";
        QTest::newRow("nothing") << "4"
                                 << ""
                                 << ""
                                 << "Track 4";
        // Spaces alone count as no language, otherwise the menu would show an empty entry.
        QTest::newRow("blank language") << "5"
                                        << ""
                                        << "  "
                                        << "Track 5";
    }

    void trackLabels()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, language);
        const QVariantMap track { { "id", id }, { "title", title }, { "language", language } };
        // The second argument is the label for the id "no", so the caller decides what switching
        // the track off is called.
        QTEST(PlayerCore::trackLabel(track, QStringLiteral("Disable Audio")), "label");
    }

    void barValue_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("value");
        // The value is kept between 0 and the duration. With an unknown duration that range is
        // empty, so the bar stays at 0 despite a position of 5000.
        QTest::newRow("duration unknown") << 5000.0 << 0.0 << 0.0;
        QTest::newRow("playing") << 5000.0 << 60000.0 << 5000.0;
        // 61000 is cut to 60000, so a position reported past the end cannot leave the bar's range.
        QTest::newRow("beyond the end") << 61000.0 << 60000.0 << 60000.0;
    }

    void barValue()
    {
        QFETCH(double, position);
        QFETCH(double, duration);
        QTEST(PlayerCore::barValue(position, duration), "value");
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the definition it refers to.
ZENTORA_PLAYER_TEST_MAIN(TestPlayerCore)
#include "test_player_core.moc"
