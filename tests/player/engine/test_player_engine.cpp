// The engine with real playback: streams from the demo server and clips made with ffmpeg, drawn into a
// window (run under Xvfb).
#include "demo_server.h"
#include "engine/mpv_player.h"
#include "engine/video_controller.h"
#include "engine/video_surface.h"
#include "playback/player_core.h"
#include "player_fixture.h"
#include "screen_capture.h"
#include "state/database_helper.h"

#include <QSGSimpleRectNode>
#include <QSignalSpy>

using namespace PlayerFixture;

namespace {
// Movies of the demo catalogue (default sizes): 1001 is the two-language mkv, 1002 a plain mp4. Both
// last two minutes.
const QString kTwoLanguageMovie = QStringLiteral("/movie/demo/demo/1001.mkv");
const QString kMovie = QStringLiteral("/movie/demo/demo/1002.mp4");
const QString kLive = QStringLiteral("/live/demo/demo/1.ts");

enum class Colour { Black, Blue, Green, Other };

// A plain opaque item: the scene graph draws it in its opaque pass, with the depth test on.
class OpaqueItem : public QQuickItem
{
public:
    explicit OpaqueItem(QQuickItem *parent)
        : QQuickItem(parent)
    {
        setFlag(ItemHasContents);
    }

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override
    {
        auto *node = old ? static_cast<QSGSimpleRectNode *>(old) : new QSGSimpleRectNode;
        node->setRect(boundingRect());
        node->setColor(Qt::darkBlue);
        return node;
    }
};

Colour colourAt(const QImage &img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r < 40 && g < 40 && b < 40) return Colour::Black;
    if (b > 150 && g < 100 && r < 100) return Colour::Blue;
    if (g > 150 && r < 100 && b < 100) return Colour::Green;
    return Colour::Other;
}
} // namespace

class TestPlayerEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;
    std::unique_ptr<DbHelper> m_db;

    QString url(const QString &path) const { return m_server->baseUrl() + path; }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        m_db = std::make_unique<DbHelper>();
    }

    void cleanupTestCase()
    {
        m_db.reset();
        QVERIFY(PlayerEngine::waitForTeardowns());
    }

    void liveStreamPlaysAndDrawsFrames()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Live, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy playing(core.player(), &MpvPlayer::playingChanged);
        QSignalSpy buffer(core.player(), &MpvPlayer::bufferChanged);
        QSignalSpy frames(w.view, &VideoView::frameRendered);
        QVERIFY(w.show());

        core.open(url(kLive));
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && core.player()->buffer() > 0, 20000);
        QVERIFY(!playing.isEmpty() && playing.first().at(0).toBool());
        QVERIFY(!buffer.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 20000);
        QCOMPARE(core.player()->videoSize(), QSize(1280, 720));
        QTRY_VERIFY_WITH_TIMEOUT(litShare(w.grab()) > 0.5, 5000);
        // The shared state follows the events.
        QVERIFY(m_db->playing());
        QCOMPARE(core.hasError(), false);
    }

    // A core made ahead on a worker is the next video player's, and plays with its picture as one made on
    // the spot; a player without video never takes it.
    void theNextVideoPlayerTakesTheCoreMadeAhead()
    {
        MpvPlayer::prepareSpare();
        QVERIFY(PlayerEngine::waitForTeardowns());
        QVERIFY(MpvPlayer::spareReady());
        MpvPlayer audioOnly(MpvPlayer::Options { .video = false });
        QVERIFY(audioOnly.isValid());
        QVERIFY(MpvPlayer::spareReady());
        audioOnly.dispose();

        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        QVERIFY(!MpvPlayer::spareReady());
        core.setVideoView(w.view);
        QSignalSpy frames(w.view, &VideoView::frameRendered);
        QVERIFY(w.show());
        core.open(shortClip(4));
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && core.player()->position() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(litShare(w.grab()) > 0.5, 5000);
    }

    void previewPictureReachesTheScreen()
    {
        // A view that leaves part of the window around it (the live screen's preview) draws through a
        // texture copied into place. What counts is the X screen the user looks at: the live channel's
        // colour bars in the view's area, moving, and the window's own colour around it.
        QQuickWindow window;
        window.resize(640, 360);
        window.setColor(Qt::darkGray);
        auto *holder = new QQuickItem(window.contentItem());
        holder->setClip(true);
        holder->setPosition({ 330, 40 });
        holder->setSize({ 280, 160 });
        auto *view = new VideoView(holder);
        view->setSize({ 280, 160 });
        view->setPauseInBackground(false);
        PlayerCore core(PlayerCore::Live, m_db.get());
        core.setVideoView(view);
        QSignalSpy frames(view, &VideoView::frameRendered);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        core.open(url(kLive));
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && frames.count() >= 5, 20000);
        QVERIFY(!view->surface()->drawsIntoWindow());

        const QRect area(340, 50, 260, 140);
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (shot = ScreenCapture::window(&window), ScreenCapture::vividShare(shot, area) > 0.3),
            qPrintable(QStringLiteral("the preview on the screen is not the channel's picture: %1 vivid")
                           .arg(ScreenCapture::vividShare(shot, area))),
            10000);
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::darkGray));
        QCOMPARE(shot.pixelColor(620, 340), QColor(Qt::darkGray));
        // The picture moves (the bars slide and the clock runs).
        QTest::qWait(1000);
        const QImage later = ScreenCapture::window(&window);
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); y += 4) {
            for (int x = area.left(); x <= area.right(); x += 4)
                changed += shot.pixel(x, y) != later.pixel(x, y);
        }
        QVERIFY2(changed > 20, qPrintable(QString::number(changed)));
        core.close();
        view->setController(nullptr);
    }

    void fullWindowPictureDrawsOverWhatTheWindowShowedBefore()
    {
        // Full screen: the view comes to cover the whole window and draws straight into it, while the
        // screens under it stop being drawn. Their last frame left GL's depth test on; the picture must
        // still reach the X screen, not a black window.
        VideoWindow w;
        auto *screens = new OpaqueItem(w.window->contentItem());
        screens->setSize({ 640, 360 });
        w.view->setVisible(false);
        int frames = 0;
        QObject::connect(
            w.window.get(), &QQuickWindow::frameSwapped, w.window.get(), [&] { ++frames; },
            Qt::DirectConnection);
        QVERIFY(w.show());
        QTRY_VERIFY(frames >= 2);

        screens->setOpacity(0);
        w.view->setZ(1);
        w.view->setVisible(true);
        PlayerCore core(PlayerCore::Live, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy pictures(w.view, &VideoView::frameRendered);
        core.open(url(kLive));
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && pictures.count() >= 5, 20000);
        QVERIFY(w.view->surface()->drawsIntoWindow());
        const QRect area(60, 60, 520, 200);
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (shot = ScreenCapture::window(w.window.get()), ScreenCapture::vividShare(shot, area) > 0.3),
            qPrintable(QStringLiteral("the full-window picture did not reach the screen: %1 vivid")
                           .arg(ScreenCapture::vividShare(shot, area))),
            10000);
        core.close();
        w.view->setController(nullptr);
    }

    void openBeforeTheViewExistsWaitsForTheRenderContext()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy started(core.player(), &MpvPlayer::itemStarted);
        QSignalSpy frames(w.view, &VideoView::frameRendered);
        core.open(shortClip(4));
        QTest::qWait(300);
        QCOMPARE(started.count(), 0);
        QVERIFY(!core.videoController()->renderReady());

        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(core.videoController()->renderReady(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 10000);
        QCOMPARE(started.count(), 1);
        QCOMPARE(core.player()->videoSize(), QSize(320, 180));
    }

    void viewWithoutEmbeddedPictureDrawsOnlyOverTheWindowOrInFullScreen()
    {
        // Such a view takes no render context of the main window: black while it is in the window's own
        // scene; the picture over the window and in full screen.
        VideoWindow w;
        w.view->setEmbeddedPicture(false);
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy frames(w.view, &VideoView::frameRendered);
        QVERIFY(w.show());
        core.open(shortClip(30));
        QTest::qWait(500);
        QVERIFY(!core.videoController()->renderReady());
        QCOMPARE(frames.count(), 0);

        w.view->setOverWindow(true);
        QVERIFY(w.view->drawnOverWindow());
        QTRY_VERIFY_WITH_TIMEOUT(core.videoController()->renderReady(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 10000);

        w.view->setOverWindow(false);
        QTRY_VERIFY_WITH_TIMEOUT(!core.videoController()->renderReady(), 5000);
        w.view->enterFullScreen();
        QTRY_VERIFY_WITH_TIMEOUT(core.videoController()->renderReady(), 5000);
        const int before = frames.count();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= before + 2, 10000);
        w.view->exitFullScreen();
    }

    void movieStartsAtItsStoredPositionAfterEveryOpen()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        Source source;
        source.resume = 95000.4;
        core.setSource(&source);
        QSignalSpy durations(core.player(), &MpvPlayer::durationChanged);
        QVERIFY(w.show());

        core.open(url(kMovie));
        QTRY_VERIFY_WITH_TIMEOUT(durations.count() == 1 && core.player()->position() >= 95000, 30000);
        QCOMPARE(durations.first().at(0).toLongLong(), 120000);
        QCOMPARE(m_db->duration(), 120000.0);
        QVERIFY2(core.player()->position() < 97000, qPrintable(QString::number(core.player()->position())));
        QCOMPARE(m_db->position(), QStringLiteral("0:01:35"));

        // Elsewhere, then the same address again (what a retry does): the resume seek runs again.
        core.player()->seek(10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            core.player()->position() >= 10000 && core.player()->position() < 20000, 10000);
        core.open(url(kMovie));
        QTRY_VERIFY_WITH_TIMEOUT(durations.count() == 2 && core.player()->position() >= 95000, 30000);
        QVERIFY(core.player()->position() < 97000);
    }

    void twoLanguageMovieListsItsTracks()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy trackEvents(&core, &PlayerCore::trackChanged);
        QVERIFY(w.show());
        core.open(url(kTwoLanguageMovie));
        QTRY_COMPARE_WITH_TIMEOUT(core.trackLists().audio.size(), 4, 30000);

        const PlayerTrackLists lists = core.trackLists();
        auto ids = [](const QList<PlayerTrack> &l) {
            QStringList out;
            for (const PlayerTrack &t : l)
                out << t.id;
            return out;
        };
        QCOMPARE(ids(lists.audio), QStringList({ "auto", "no", "1", "2" }));
        QCOMPARE(ids(lists.subtitle), QStringList({ "auto", "no", "1" }));
        QCOMPARE(ids(lists.video), QStringList({ "auto", "no", "1" }));
        QCOMPARE(lists.audio.at(2).language, QStringLiteral("eng"));
        QCOMPARE(lists.audio.at(3).language, QStringLiteral("deu"));
        QCOMPARE(lists.subtitle.at(2).language, QStringLiteral("eng"));
        QTRY_COMPARE_WITH_TIMEOUT(core.trackSelection().audio.id, QStringLiteral("1"), 5000);

        trackEvents.clear();
        core.selectTrack(QStringLiteral("audio"), QStringLiteral("2"));
        // The choice shows at once, and the engine's own track event confirms it.
        QCOMPARE(core.audioTrackId(), QStringLiteral("2"));
        QSignalSpy engineTrack(core.player(), &MpvPlayer::trackChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!engineTrack.isEmpty(), 5000);
        const auto sel = engineTrack.last().at(0).value<PlayerTrackSelection>();
        QCOMPARE(sel.audio.id, QStringLiteral("2"));
        QCOMPARE(sel.audio.language, QStringLiteral("deu"));

        core.selectTrack(QStringLiteral("sub"), QStringLiteral("no"));
        QTRY_COMPARE_WITH_TIMEOUT(core.player()->track().subtitle.id, QStringLiteral("no"), 5000);
    }

    void rewindNearTheStartStaysAtTheStart()
    {
        // mpv reads a negative absolute target as "from the end": an unclamped rewind in the first ten
        // seconds would jump to the end of the movie.
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QVERIFY(w.show());
        core.open(url(kMovie));
        QTRY_VERIFY_WITH_TIMEOUT(
            core.player()->duration() == 120000 && core.player()->position() > 500, 30000);
        core.rewind();
        QTest::qWait(1000);
        QVERIFY2(core.player()->position() < 5000, qPrintable(QString::number(core.player()->position())));
        QVERIFY(!core.player()->completed());

        core.player()->seek(118000);
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->position() >= 118000, 10000);
        core.player()->pause();
        core.forward();
        // Beyond the end the target is the end itself.
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->position() >= 119500 || core.player()->completed(), 10000);
    }

    void fitCycleChangesThePicture()
    {
        // A 320x120 picture (blue frame, green middle) in a 640x360 view. Samples: the left edge at mid
        // height, the top edge at mid width, the centre.
        VideoWindow w({ 640, 360 });
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy frames(w.view, &VideoView::frameRendered);
        QVERIFY(w.show());
        core.open(fitClip());
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 10000);
        core.player()->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!core.player()->playing(), 5000);

        struct Look
        {
            VideoView::Fit fit;
            Colour leftEdge, topEdge;
        };
        // contain: 640x240 with bars above and below; fill: stretched, frame on every edge; cover and
        // fit height: 960x360, the sides cropped; fit width: as contain here; none: 320x120 in the middle.
        const Look seven[] = { { VideoView::Fill, Colour::Blue, Colour::Blue },
            { VideoView::Contain, Colour::Blue, Colour::Black },
            { VideoView::Cover, Colour::Green, Colour::Blue },
            { VideoView::FitWidth, Colour::Blue, Colour::Black },
            { VideoView::FitHeight, Colour::Green, Colour::Blue },
            { VideoView::None, Colour::Black, Colour::Black },
            { VideoView::Fill, Colour::Blue, Colour::Blue } };
        QCOMPARE(w.view->fit(), VideoView::Contain);
        for (const Look &look : seven) {
            core.cycleFit();
            QCOMPARE(w.view->fit(), look.fit);
            QImage img;
            QTRY_VERIFY2_WITH_TIMEOUT(
                (img = w.grab(),
                    colourAt(img, 4, 180) == look.leftEdge && colourAt(img, 320, 4) == look.topEdge
                        && colourAt(img, 320, 180) == Colour::Green),
                qPrintable(QStringLiteral("fit %1: left %2 top %3")
                               .arg(int(look.fit))
                               .arg(int(colourAt(img, 4, 180)))
                               .arg(int(colourAt(img, 320, 4)))),
                5000);
        }
    }

    void everyErrorIsReportedAndBufferingClearsIt()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy errors(core.player(), &MpvPlayer::error);
        QVERIFY(w.show());
        const QString missing = url(QStringLiteral("/movie/demo/demo/999999.mp4"));
        core.open(missing);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QVERIFY(core.hasError());
        core.open(missing);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);

        core.open(shortClip(4));
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && !core.player()->buffering(), 10000);
        QVERIFY(!core.hasError());
    }

    void playOrPauseTogglesAndOnlyTheBackgroundPauses()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QVERIFY(w.show());
        core.open(shortClip(30));
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing() && !m_db->buffering(), 10000);

        core.playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(!core.player()->playing(), 5000);
        QVERIFY(!m_db->playing());
        core.playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(core.player()->playing(), 5000);

        // Only a program the user cannot see any more pauses; a window that lost the focus (another
        // window clicked) plays on. Coming back does not resume.
        w.view->setPauseInBackground(true);
        struct Case
        {
            const char *what;
            std::function<void()> happen;
            bool pauses;
        };
        const Case cases[] = {
            { "focus lost", [&] { w.view->handleApplicationState(Qt::ApplicationInactive); }, false },
            { "windowed", [&] { w.view->handleWindowVisibility(QWindow::Windowed); }, false },
            { "full screen", [&] { w.view->handleWindowVisibility(QWindow::FullScreen); }, false },
            { "minimised", [&] { w.view->handleWindowVisibility(QWindow::Minimized); }, true },
            { "program hidden", [&] { w.view->handleApplicationState(Qt::ApplicationHidden); }, true },
            { "program suspended", [&] { w.view->handleApplicationState(Qt::ApplicationSuspended); }, true },
            { "window hidden", [&] { w.window->hide(); }, true },
        };
        for (const Case &c : cases) {
            if (!core.player()->playing()) core.playOrPause();
            QTRY_VERIFY2_WITH_TIMEOUT(core.player()->playing(), c.what, 5000);
            c.happen();
            if (c.pauses) {
                QTRY_VERIFY2_WITH_TIMEOUT(!core.player()->playing(), c.what, 5000);
            } else {
                QTest::qWait(500);
                QVERIFY2(core.player()->playing(), c.what);
            }
        }
        QVERIFY(w.show());
        w.view->handleApplicationState(Qt::ApplicationActive);
        QTest::qWait(500);
        QVERIFY(!core.player()->playing());
    }

    void fullScreenMovesPictureAndOverlayAndComesBack()
    {
        // A view in a corner of the window: mpv draws into a texture that is copied into place, and the
        // window around it stays. In full screen it draws straight into the window.
        QQuickWindow window;
        window.resize(640, 360);
        window.setColor(Qt::darkGray);
        auto *holder = new QQuickItem(window.contentItem());
        holder->setPosition({ 50, 40 });
        holder->setSize({ 200, 100 });
        auto *view = new VideoView(holder);
        view->setSize({ 200, 100 });
        view->setPauseInBackground(false);
        auto *overlay = new QQuickItem(view->stage());
        QObject::connect(view->stage(), &QQuickItem::widthChanged, overlay,
            [&] { overlay->setWidth(view->stage()->width()); });
        MpvPlayer player;
        VideoController controller(&player);
        view->setController(&controller);
        QSignalSpy frames(view, &VideoView::frameRendered);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        player.open(fitClip());
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, 10000);
        player.pause();
        const QPoint outside(10, 10), inside(150, 90);
        QImage img;
        QTRY_VERIFY_WITH_TIMEOUT(
            (img = window.grabWindow(), colourAt(img, inside.x(), inside.y()) == Colour::Green), 5000);
        QCOMPARE(img.pixelColor(outside), QColor(Qt::darkGray));
        QVERIFY(!view->surface()->drawsIntoWindow());

        QSignalSpy changed(view, &VideoView::fullScreenChanged);
        view->enterFullScreen();
        QVERIFY(view->isFullScreen());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(window.visibility(), QWindow::FullScreen);
        QTRY_COMPARE(view->stage()->width(), window.contentItem()->width());
        QCOMPARE(overlay->width(), view->stage()->width());
        QCOMPARE(view->stage()->mapToScene({ 0, 0 }), QPointF(0, 0));
        // The picture now covers the window: black bars above and below the wide picture.
        QTRY_VERIFY_WITH_TIMEOUT(
            (img = window.grabWindow(),
                colourAt(img, outside.x(), outside.y()) == Colour::Black
                    && colourAt(img, img.width() / 2, img.height() / 2) == Colour::Green),
            5000);
        QVERIFY(view->surface()->drawsIntoWindow());
        // Entering again changes nothing.
        view->enterFullScreen();
        QCOMPARE(changed.count(), 1);

        int done = 0;
        QSignalSpy exited(view, &VideoView::fullScreenExited);
        view->exitFullScreen([&done] { ++done; });
        QVERIFY(!view->isFullScreen());
        QCOMPARE(done, 0); // completes later, when the window shows the result
        QTRY_COMPARE(done, 1);
        QCOMPARE(exited.count(), 1);
        QCOMPARE(window.visibility(), QWindow::Windowed);
        QCOMPARE(view->stage()->size(), QSizeF(200, 100));
        QCOMPARE(view->stage()->mapToScene({ 0, 0 }), QPointF(50, 40));
        QCOMPARE(overlay->width(), 200.0);
        QTRY_VERIFY_WITH_TIMEOUT((img = window.grabWindow(),
                                     img.pixelColor(outside) == QColor(Qt::darkGray)
                                         && colourAt(img, inside.x(), inside.y()) == Colour::Green),
            5000);

        // Leaving when not in full screen still completes (the players wait for it before closing).
        view->exitFullScreen([&done] { ++done; });
        QTRY_COMPARE(done, 2);
        player.dispose();
    }

    void liveTapEntersFullScreenAndBackLeavesIt()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Live, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy tapped(&core, &PlayerCore::videoTapped);
        QSignalSpy close(&core, &PlayerCore::closeRequested);
        QVERIFY(w.show());
        m_db->showPlayerControl(false);

        core.tapVideo();
        QCOMPARE(tapped.count(), 1);
        QVERIFY(w.view->isFullScreen());
        QVERIFY(m_db->showPlayerControl());
        core.back();
        QVERIFY(!w.view->isFullScreen());
        QVERIFY(!m_db->showPlayerControl());
        // The live screen stays open.
        QTest::qWait(600);
        QCOMPARE(close.count(), 0);
    }

    void finishedItemLeavesFullScreenThenAsksToClose()
    {
        VideoWindow w;
        PlayerCore core(PlayerCore::Movie, m_db.get());
        core.setVideoView(w.view);
        QSignalSpy close(&core, &PlayerCore::closeRequested);
        // Closing waits until the window has left full screen.
        bool fullScreenAtClose = true;
        connect(
            &core, &PlayerCore::closeRequested, this, [&] { fullScreenAtClose = w.view->isFullScreen(); });
        QVERIFY(w.show());
        QSignalSpy completed(core.player(), &MpvPlayer::completedChanged);
        QVERIFY(core.start(QStringLiteral("Short"), shortClip(4)));
        QVERIFY(w.view->isFullScreen());
        QCOMPARE(m_db->channelName(), QStringLiteral("Short"));
        QVERIFY(m_db->showPlayerControl());
        QTRY_VERIFY_WITH_TIMEOUT(completed.count() == 2, 15000);
        QVERIFY(completed.last().at(0).toBool());
        QVERIFY(!core.retrying());
        QTRY_COMPARE_WITH_TIMEOUT(close.count(), 1, 5000);
        QVERIFY(!fullScreenAtClose);
        QVERIFY(!w.view->isFullScreen());
        QCOMPARE(m_db->positionSlider(), 0.0);
        QVERIFY(!core.retrying());
        // Already in full screen: start does nothing.
        w.view->enterFullScreen();
        QVERIFY(!core.start(QStringLiteral("Again"), shortClip(4)));
        QCOMPARE(m_db->channelName(), QStringLiteral("Short"));
    }

    void fiftyPlayersComeAndGoWithoutLeaks()
    {
        VideoWindow w;
        QVERIFY(w.show());
        const QString media = shortClip(4);
        auto round = [&](bool openMedia) {
            auto core = std::make_unique<PlayerCore>(PlayerCore::Movie, m_db.get());
            core->setVideoView(w.view);
            if (openMedia) {
                core->open(media);
                QTRY_VERIFY_WITH_TIMEOUT(core->player()->playing(), 10000);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(core->videoController()->renderReady(), 5000);
            }
            core->close();
            w.view->setController(nullptr);
            core.reset();
        };
        // The first rounds load what stays for the life of the process (libraries, decoder threads).
        round(true);
        round(false);
        QVERIFY(PlayerEngine::waitForTeardowns());
        QTest::qWait(500);
        const int fds = openFileDescriptors();
        const int threads = threadCount();

        for (int i = 0; i < 50; ++i) {
            round(i % 5 == 0);
            if (QTest::currentTestFailed()) return;
        }
        QVERIFY(PlayerEngine::waitForTeardowns());
        // Idle pool workers end after a short while.
        QTRY_VERIFY2_WITH_TIMEOUT(openFileDescriptors() <= fds && threadCount() <= threads,
            qPrintable(QStringLiteral("fds %1 -> %2, threads %3 -> %4")
                           .arg(fds)
                           .arg(openFileDescriptors())
                           .arg(threads)
                           .arg(threadCount())),
            10000);
    }
};

ZENTORA_PLAYER_TEST_MAIN(TestPlayerEngine)
#include "test_player_engine.moc"
