// The controls overlay (PlayerControls.qml) over real playback, driven with the mouse: the rows of the
// four players, the fit button, hiding and locking, the progress bar, the volume, the compact sizes and
// the track selector. With ZENTORA_SCREENSHOTS set to a folder, it also saves pictures of the live,
// movie and series overlays there.
#include "demo_server.h"
#include "engine/mpv_player.h"
#include "engine/system_volume.h"
#include "playback/player_core.h"
#include "player_fixture.h"
#include "screen_capture.h"
#include "screens/qml_registration.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>

#include <memory>

using namespace PlayerFixture;

namespace {
const QString kTwoLanguageMovie = QStringLiteral("/movie/demo/demo/1001.mkv");
const QString kMovie = QStringLiteral("/movie/demo/demo/1002.mp4");
const QString kEpisode = QStringLiteral("/series/demo/demo/2001.mp4");
const QString kLive = QStringLiteral("/live/demo/demo/1.ts");

// Saves a picture of the window, as the X screen shows it, into $ZENTORA_SCREENSHOTS, when set (for
// looking at the overlay).
void saveShot(QQuickWindow *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZENTORA_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    ScreenCapture::window(window).save(folder + QStringLiteral("/player-%1.png").arg(name));
}

// One player screen for a test: the page with a core of the given kind.
struct Screen
{
    std::unique_ptr<PlayerCore> core;
    std::unique_ptr<QQuickView> view;

    // The QML singletons of the shared state belong to one engine: every screen of the suite uses it.
    // Deleted at the end of the suite: what the engine's script heap holds is out of the leak check's
    // sight and would read as leaked.
    static std::unique_ptr<QQmlEngine> &sharedEngine()
    {
        static std::unique_ptr<QQmlEngine> e;
        return e;
    }
    static QQmlEngine *engine()
    {
        if (!sharedEngine()) {
            sharedEngine() = std::make_unique<QQmlEngine>();
            ZentoraQml::prepareEngine(sharedEngine().get());
        }
        return sharedEngine().get();
    }

    Screen(PlayerCore::Kind kind, DbHelper *db, QSize size = { 1280, 720 })
        : core(std::make_unique<PlayerCore>(kind, db))
        , view(std::make_unique<QQuickView>(engine(), nullptr))
    {
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->rootContext()->setContextProperty(QStringLiteral("playerCore"), core.get());
        view->setSource(QUrl::fromLocalFile(QStringLiteral(ZENTORA_PLAYER_TEST_DIR "/qml/PlayerPage.qml")));
    }
    ~Screen()
    {
        core->close();
        view.reset();
        core.reset();
    }
    bool show()
    {
        view->show();
        return view->status() == QQuickView::Ready && QTest::qWaitForWindowExposed(view.get());
    }
    // By object name anywhere in the window's item tree (popups included); delegates made by a Repeater
    // have no QObject parent, so the search follows the items.
    QQuickItem *item(const QString &name) const { return find(view->contentItem(), name); }
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name) return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *hit = find(child, name)) return hit;
        }
        return nullptr;
    }
    VideoView *videoView() const { return qobject_cast<VideoView *>(item("videoView")); }
    QPoint centreOf(QQuickItem *i) const
    {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
    void click(QQuickItem *i) const { QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(i)); }
    void click(QPoint p) const { QTest::mouseClick(view.get(), Qt::LeftButton, {}, p); }
    bool controlsShown() const { return item("controlsPanel")->isVisible(); }

    // The controls of the button row, left to right.
    QStringList buttonRow() const
    {
        QList<QQuickItem *> items;
        for (QQuickItem *loader : item("buttonRow")->childItems()) {
            if (!loader->childItems().isEmpty()) items << loader->childItems().first();
        }
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({ 0, 0 }).x() < b->mapToScene({ 0, 0 }).x();
        });
        QStringList names;
        for (QQuickItem *i : items)
            names << i->objectName();
        return names;
    }
};
} // namespace

class TestPlayerControls : public QObject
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
        ZentoraQml::registerCore(m_db.get());
        GlobalMethodsVarialbles::setImageBase(QUrl::fromLocalFile(QStringLiteral(ZENTORA_IMAGES_DIR "/")));
        SystemVolume::instance().useEngineVolumeOnly();
    }

    void init()
    {
        m_db->playerControlTimer(nullptr);
        m_db->showPlayerControl(false);
        m_db->buffering(false);
        m_db->playing(false);
        m_db->positionSlider(0);
        m_db->duration(0);
    }

    void cleanupTestCase()
    {
        Screen::sharedEngine().reset();
        m_db.reset();
        QVERIFY(PlayerEngine::waitForTeardowns());
    }

    void buttonRowOfEachPlayer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("live") << int(PlayerCore::Live)
                              << QStringList { "button_mute", "volumeSlider", "button_tracks", "button_lock",
                                     "button_previous", "button_playPause", "button_next", "button_guide",
                                     "button_list", "button_fit" };
        const QStringList film { "button_mute", "volumeSlider", "button_tracks", "button_previous",
            "button_rewind", "button_playPause", "button_forward", "button_next", "button_fit", "button_list",
            "button_lock" };
        QTest::newRow("movie") << int(PlayerCore::Movie) << film;
        QTest::newRow("series") << int(PlayerCore::Series) << film;
        QTest::newRow("catch-up") << int(PlayerCore::Catchup)
                                  << QStringList { "button_mute", "volumeSlider", "button_tracks",
                                         "button_previous", "button_rewind", "button_playPause",
                                         "button_forward", "button_next", "button_fit", "button_lock" };
    }

    void buttonRowOfEachPlayer()
    {
        QFETCH(int, kind);
        Screen s(PlayerCore::Kind(kind), m_db.get());
        QVERIFY(s.show());
        m_db->showPlayerControl(true);
        QTEST(s.buttonRow(), "row");
        // The live player shows its guide lines where the others have the time row.
        const bool live = kind == PlayerCore::Live;
        QCOMPARE(s.item("epgTitle1") != nullptr, live);
        QCOMPARE(s.item("progressBar") != nullptr, !live);
    }

    void sevenPressesOfTheFitButton()
    {
        Screen s(PlayerCore::Movie, m_db.get());
        QVERIFY(s.show());
        m_db->showPlayerControl(true);
        QCOMPARE(s.videoView()->fit(), VideoView::Contain);
        QList<VideoView::Fit> seen;
        for (int i = 0; i < 7; ++i) {
            s.click(s.item("button_fit"));
            seen << s.videoView()->fit();
        }
        QCOMPARE(seen,
            (QList<VideoView::Fit> { VideoView::Fill, VideoView::Contain, VideoView::Cover,
                VideoView::FitWidth, VideoView::FitHeight, VideoView::None, VideoView::Fill }));
    }

    // The keyboard in the controls: Tab from the video frames play/pause, arrows and Tab go through the
    // controls, Enter presses the framed one; Escape, Shift+Tab past the first control, the controls
    // hiding and the track selector closing each leave the keys somewhere that takes them.
    void keyboardGoesThroughTheControls()
    {
        Screen s(PlayerCore::Movie, m_db.get());
        QVERIFY(s.show());
        const auto focused = [&] {
            QQuickItem *item = s.view->activeFocusItem();
            return item ? item->objectName() : QString();
        };
        const auto key = [&](Qt::Key k) { QTest::keyClick(s.view.get(), k); };
        s.view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        QTRY_COMPARE(focused(), QStringLiteral("remote"));

        key(Qt::Key_Tab);
        QVERIFY(s.controlsShown());
        QCOMPARE(focused(), QStringLiteral("button_playPause"));
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Right);
        QCOMPARE(focused(), QStringLiteral("button_fit"));
        QCOMPARE(s.videoView()->fit(), VideoView::Contain);
        key(Qt::Key_Return);
        QCOMPARE(s.videoView()->fit(), VideoView::Fill);
        // Back through the row (the volume slider among them) to the back button, then to the video.
        QStringList walked;
        for (int i = 0; i < 9; ++i) {
            key(Qt::Key_Backtab);
            walked << focused();
        }
        QCOMPARE(walked.mid(6), QStringList({ "volumeSlider", "button_mute", "button_back" }));
        key(Qt::Key_Backtab);
        QCOMPARE(focused(), QStringLiteral("remote"));

        key(Qt::Key_Tab);
        key(Qt::Key_Escape);
        QCOMPARE(focused(), QStringLiteral("remote"));
        QVERIFY(s.controlsShown());

        key(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("button_playPause"));
        m_db->showPlayerControl(false);
        QTRY_COMPARE(focused(), QStringLiteral("remote"));

        key(Qt::Key_Tab);
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Left);
        QCOMPARE(focused(), QStringLiteral("button_tracks"));
        key(Qt::Key_Return);
        QTRY_VERIFY(s.item("header_audio") && s.item("header_audio")->isVisible());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!s.item("header_audio") || !s.item("header_audio")->isVisible());
        QTRY_COMPARE(focused(), QStringLiteral("button_tracks"));
    }

    void controlsHideAfterEightSecondsAndTheLockHoldsThem()
    {
        Screen s(PlayerCore::Movie, m_db.get());
        QSignalSpy close(s.core.get(), &PlayerCore::closeRequested);
        QVERIFY(s.show());
        const QPoint video(640, 360);
        s.click(video);
        QVERIFY(s.controlsShown());
        QTest::qWait(7000);
        QVERIFY(s.controlsShown());
        QTRY_VERIFY_WITH_TIMEOUT(!s.controlsShown(), 1700);

        // Locked: hidden, only the lock symbol answers.
        s.click(video);
        QVERIFY(s.controlsShown());
        s.click(s.item("button_lock"));
        QVERIFY(!s.controlsShown());
        QVERIFY(!s.item("button_back")->isVisible());
        QVERIFY(s.item("lockSymbol")->isVisible());
        saveShot(s.view.get(), QStringLiteral("locked"));
        s.click(video);
        s.click(QPoint(640, 650)); // where the button row was
        QTest::qWait(700);
        QVERIFY(!s.controlsShown());
        QCOMPARE(close.count(), 0);

        s.click(s.item("lockSymbol"));
        QVERIFY(s.controlsShown());
        QVERIFY(!s.item("lockSymbol")->isVisible());
        QVERIFY(m_db->playerControlTimerObject()->isActive());
        QVERIFY(m_db->playerControlTimerObject()->remainingTime() > 7000);
        s.click(s.item("button_back"));
        QTRY_COMPARE(close.count(), 1);
    }

    void progressBarFollowsTheSharedState()
    {
        Screen s(PlayerCore::Series, m_db.get());
        QVERIFY(s.show());
        m_db->showPlayerControl(true);
        QQuickItem *bar = s.item("progressBar");
        QQuickItem *thumb = s.item("progressThumb");
        const double end = bar->width() - thumb->width();

        m_db->positionSlider(5000);
        m_db->duration(0);
        QCOMPARE(thumb->x(), 0.0); // the duration is not known yet
        m_db->duration(10000);
        QCOMPARE(thumb->x(), end / 2);
        m_db->positionSlider(12000);
        QCOMPARE(thumb->x(), end); // beyond the end shows the end
        QCOMPARE(s.item("positionLabel")->property("text").toString(), m_db->position());
    }

    void overlayFollowsItsOwnPlayer()
    {
        // The overlay shows its own player's state, whichever player the shared fields show.
        Screen s(PlayerCore::Movie, m_db.get());
        QVERIFY(s.show());
        PlayerCore other(PlayerCore::Series, m_db.get());
        QCOMPARE(m_db->playerState(), other.state());
        PlayerState *own = s.core->state();
        own->setControlsShown(true);
        own->setTitle(QStringLiteral("Own title"));
        own->setBuffering(true);
        own->setPositionText(QStringLiteral("0:00:07"));
        QVERIFY(!m_db->showPlayerControl());
        QVERIFY(s.controlsShown());
        QCOMPARE(s.item("title")->property("text").toString(), QStringLiteral("Own title"));
        QVERIFY(s.item("bufferingRing")->isVisible());
        QCOMPARE(s.item("positionLabel")->property("text").toString(), QStringLiteral("0:00:07"));
        m_db->showPlayerControl(true);
        m_db->buffering(false);
        QVERIFY(s.item("bufferingRing")->isVisible());
        own->setControlsShown(false);
        QVERIFY(!s.controlsShown());
        other.close();
    }

    void doubleClickAndWindowKeepFullScreenInStep_data()
    {
        QTest::addColumn<PlayerCore::Kind>("kind");
        QTest::newRow("live") << PlayerCore::Live;
        QTest::newRow("movie") << PlayerCore::Movie;
    }

    // A double click on the video toggles full screen whatever its first click did (on live TV that
    // click alone already enters it). The window leaving full screen otherwise (what F11 and window
    // managers do) takes the video out too, and the window stays as it was put.
    void doubleClickAndWindowKeepFullScreenInStep()
    {
        QFETCH(PlayerCore::Kind, kind);
        Screen s(kind, m_db.get(), { 640, 360 });
        QVERIFY(s.show());
        VideoView *view = s.videoView();
        const QPoint video(320, 180);

        QTest::mouseDClick(s.view.get(), Qt::LeftButton, {}, video);
        QTRY_VERIFY(view->isFullScreen());
        QCOMPARE(s.view->visibility(), QWindow::FullScreen);
        QTest::mouseDClick(s.view.get(), Qt::LeftButton, {}, video);
        QTRY_VERIFY(!view->isFullScreen());
        QTRY_COMPARE(s.view->visibility(), QWindow::Windowed);
        if (kind == PlayerCore::Live) QVERIFY(!s.controlsShown());

        // A single click keeps its meaning: live TV goes full screen, the others show their controls.
        s.click(video);
        QCOMPARE(view->isFullScreen(), kind == PlayerCore::Live);
        QVERIFY(s.controlsShown());
        s.core->setFullScreen(true);
        QVERIFY(view->isFullScreen());

        s.view->setVisibility(QWindow::Windowed);
        QTRY_VERIFY(!view->isFullScreen());
        QTest::qWait(200);
        QCOMPARE(s.view->visibility(), QWindow::Windowed);
        // The live preview comes back without its controls.
        QCOMPARE(s.controlsShown(), kind != PlayerCore::Live);

        // Full screen before the video went there: leaving it by the window keeps the window windowed.
        s.view->setVisibility(QWindow::FullScreen);
        s.core->setFullScreen(true);
        s.view->setVisibility(QWindow::Windowed);
        QTRY_VERIFY(!view->isFullScreen());
        QTest::qWait(200);
        QCOMPARE(s.view->visibility(), QWindow::Windowed);

        // Locked controls take no double click.
        s.core->toggleLock();
        QTest::mouseDClick(s.view.get(), Qt::LeftButton, {}, video);
        QTest::qWait(200);
        QVERIFY(!view->isFullScreen());
    }

    void dragOnTheProgressBarSeeksWhereItEnds()
    {
        Screen s(PlayerCore::Movie, m_db.get());
        QVERIFY(s.show());
        s.core->open(shortClip(10));
        QTRY_VERIFY_WITH_TIMEOUT(s.core->player()->duration() == 10000 && !m_db->buffering(), 10000);
        s.core->player()->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!m_db->playing(), 5000);
        m_db->showPlayerControl(true);
        QCOMPARE(s.item("durationLabel")->property("text").toString(), QStringLiteral("0:00:10"));

        QQuickItem *bar = s.item("progressBar");
        QQuickItem *thumb = s.item("progressThumb");
        // The last position of the paused clip may still be on its way: wait until it holds still.
        qint64 settled = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const qint64 now = s.core->player()->position();
                QTest::qWait(200);
                const bool still = now == settled && now == s.core->player()->position();
                settled = now;
                return still;
            }(),
            5000);
        const qint64 before = s.core->player()->position();
        const double thumbBefore = thumb->x();
        auto at = [&](double f) {
            return bar->mapToScene(QPointF(bar->width() * f, bar->height() / 2)).toPoint();
        };
        QTest::mousePress(s.view.get(), Qt::LeftButton, {}, at(0.1));
        for (double f = 0.15; f <= 0.8; f += 0.05)
            QTest::mouseMove(s.view.get(), at(f), 10);
        QTest::qWait(500);
        QCOMPARE(s.core->player()->position(), before);
        QCOMPARE(thumb->x(), thumbBefore);
        QTest::mouseRelease(s.view.get(), Qt::LeftButton, {}, at(0.8));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(s.core->player()->position() - 8000) < 300, 5000);
    }

    void volumeSliderAndMuteSymbol()
    {
        Screen s(PlayerCore::Live, m_db.get());
        QVERIFY(s.show());
        m_db->showPlayerControl(true);
        QQuickItem *slider = s.item("volumeSlider");
        QQuickItem *symbol = s.item("muteSymbol");
        auto at = [&](double f) {
            return slider->mapToScene(QPointF(slider->width() * f, slider->height() / 2)).toPoint();
        };

        QTest::mousePress(s.view.get(), Qt::LeftButton, {}, at(0.5));
        QTest::mouseMove(s.view.get(), at(0.2), 20);
        QTest::mouseMove(s.view.get(), at(0.0), 20);
        QTest::mouseMove(s.view.get(), at(-0.2), 20);
        QTest::mouseRelease(s.view.get(), Qt::LeftButton, {}, at(-0.2));
        QCOMPARE(m_db->volume(), 0.0);
        QVERIFY(m_db->mute());
        QCOMPARE(symbol->property("kind").toString(), QStringLiteral("muted"));

        s.click(at(0.75));
        QVERIFY(m_db->volume() > 0.5);
        QVERIFY(!m_db->mute());
        QCOMPARE(symbol->property("kind").toString(), QStringLiteral("volume"));
        QCOMPARE(SystemVolume::instance().volume(), m_db->volume());

        s.click(s.item("button_mute"));
        QVERIFY(m_db->mute());
        QCOMPARE(symbol->property("kind").toString(), QStringLiteral("muted"));
        s.click(s.item("button_mute"));
        QVERIFY(!m_db->mute());

        // The same from the keyboard on the video: M, then - and + by tenths (never past the ends).
        s.view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        QTest::keyClick(s.view.get(), Qt::Key_M);
        QVERIFY(m_db->mute());
        QTest::keyClick(s.view.get(), Qt::Key_M);
        QVERIFY(!m_db->mute());
        s.core->changeVolume(0.15);
        QTest::keyClick(s.view.get(), Qt::Key_Minus);
        QCOMPARE(m_db->volume(), 0.1);
        QTest::keyClick(s.view.get(), Qt::Key_Minus);
        QTest::keyClick(s.view.get(), Qt::Key_Minus);
        QCOMPARE(m_db->volume(), 0.0);
        QVERIFY(m_db->mute());
        QTest::keyClick(s.view.get(), Qt::Key_Plus);
        QCOMPARE(m_db->volume(), 0.1);
        QVERIFY(!m_db->mute());
    }

    void compactSizes_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("button");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("play");
        QTest::addColumn<double>("mute");
        QTest::addColumn<int>("title");
        QTest::newRow("shorter side 600") << QSize(1000, 600) << 37.0 << 2.0 << 55.0 << 37.0 << 17;
        QTest::newRow("shorter side 601") << QSize(1000, 601) << 45.0 << 10.0 << 60.0 << 40.0 << 20;
        QTest::newRow("portrait, 600 wide") << QSize(600, 900) << 37.0 << 2.0 << 55.0 << 37.0 << 17;
    }

    void compactSizes()
    {
        QFETCH(QSize, window);
        Screen s(PlayerCore::Catchup, m_db.get(), window);
        QVERIFY(s.show());
        m_db->showPlayerControl(true);
        QQuickItem *fit = s.item("button_fit");
        QTEST(fit->height(), "button");
        QFETCH(double, button);
        QTEST((fit->width() - button) / 2, "margin");
        QTEST(s.item("button_playPause")->height(), "play");
        QTEST(s.item("button_mute")->width(), "mute");
        QTEST(s.item("title")->property("font").value<QFont>().pixelSize(), "title");
        saveShot(s.view.get(), QStringLiteral("catchup-%1x%2").arg(window.width()).arg(window.height()));
    }

    void trackSelectorShowsTheEngineTracks()
    {
        // A compact window, for the pictures of the dialog and the subtitles at another size.
        Screen s(PlayerCore::Movie, m_db.get(), { 1000, 600 });
        QVERIFY(s.show());
        s.core->open(url(kTwoLanguageMovie));
        QTRY_COMPARE_WITH_TIMEOUT(s.core->trackLists().audio.size(), 4, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(s.core->audioTrackId(), QStringLiteral("1"), 5000);
        m_db->showPlayerControl(true);
        s.click(s.item("button_tracks"));

        auto find = [&](const QString &name) { return s.item(name); };
        QTRY_VERIFY(
            find(QStringLiteral("header_audio")) && find(QStringLiteral("header_audio"))->isVisible());
        auto texts = [&](const QString &key) {
            QStringList out;
            for (const QString &id : { "auto", "no", "1", "2" }) {
                if (QQuickItem *row = find(QStringLiteral("track_%1_%2").arg(key, id)))
                    out << row->property("label").toString();
            }
            return out;
        };
        QCOMPARE(texts("audio"), QStringList({ "Auto", "Disable Audio", "eng", "deu" }));
        QCOMPARE(texts("sub"), QStringList({ "Auto", "Disable Subtitle", "eng" }));
        const QStringList video = texts("video");
        QCOMPARE(video.mid(0, 2), QStringList({ "Auto", "Disable Video" }));
        QCOMPARE(video.size(), 3);
        QVERIFY(!video.at(2).isEmpty());
        QCOMPARE(find(QStringLiteral("track_audio_1"))->property("inUse").toBool(), true);
        QCOMPARE(find(QStringLiteral("track_audio_2"))->property("inUse").toBool(), false);
        for (const char *header : { "header_audio", "header_sub", "header_video" })
            QVERIFY(find(QString::fromLatin1(header)));
        saveShot(s.view.get(), QStringLiteral("tracks"));

        {
            // As a person does, once the dialog has been drawn: a click in the frame it opens in did not
            // reach its rows (about every run on a 15-core machine after the drag tests).
            QSignalSpy frames(s.view.get(), &QQuickWindow::frameSwapped);
            QTRY_VERIFY(frames.size() >= 2);
        }
        s.click(find(QStringLiteral("track_audio_2")));
        QTRY_VERIFY(
            !find(QStringLiteral("header_audio")) || !find(QStringLiteral("header_audio"))->isVisible());
        QCOMPARE(s.core->audioTrackId(), QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(s.core->player()->track().audio.language, QStringLiteral("deu"), 5000);

        // By keyboard: it opens framed on the audio track in use; Right and Left go through the columns,
        // Up moves in one, Enter switches to the framed track.
        s.click(s.item("button_tracks"));
        QTRY_VERIFY(
            find(QStringLiteral("list_audio")) && find(QStringLiteral("list_audio"))->hasActiveFocus());
        QCOMPARE(find(QStringLiteral("list_audio"))->property("currentIndex").toInt(), 3);
        QTest::keyClick(s.view.get(), Qt::Key_Right);
        QVERIFY(find(QStringLiteral("list_sub"))->hasActiveFocus());
        QTest::keyClick(s.view.get(), Qt::Key_Left);
        QTest::keyClick(s.view.get(), Qt::Key_Up);
        QTest::keyClick(s.view.get(), Qt::Key_Return);
        QTRY_VERIFY(
            !find(QStringLiteral("header_audio")) || !find(QStringLiteral("header_audio"))->isVisible());
        QCOMPARE(s.core->audioTrackId(), QStringLiteral("1"));

        // The subtitles, as the view styles them (cues run from 8 s to 12 s).
        s.core->selectTrack(QStringLiteral("sub"), QStringLiteral("1"));
        s.core->player()->seek(9000);
        QTRY_VERIFY_WITH_TIMEOUT(s.core->player()->position() >= 9000 && !m_db->buffering(), 10000);
        s.core->player()->pause();
        m_db->showPlayerControl(false);
        QTest::qWait(500);
        saveShot(s.view.get(), QStringLiteral("subtitles"));
    }

    void overlaysOverPlayingStreams_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("live") << int(PlayerCore::Live) << kLive << "Demo Channel 1";
        QTest::newRow("movie") << int(PlayerCore::Movie) << kMovie << "Demo Movie (2021)";
        QTest::newRow("series") << int(PlayerCore::Series) << kEpisode << "S01E01 - Pilot";
    }

    void overlaysOverPlayingStreams()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, title);
        Screen s(PlayerCore::Kind(kind), m_db.get());
        QVERIFY(s.show());
        m_db->setEpgLines(
            { QStringLiteral("20:00 - 21:00 Evening News"), QStringLiteral("21:00 - 22:30 Late Movie") }, {},
            0.4);
        m_db->setChannelName(title);
        s.core->open(url(path));
        QTRY_VERIFY_WITH_TIMEOUT(s.core->player()->playing() && !m_db->buffering(), 30000);
        if (kind != PlayerCore::Live) {
            s.core->player()->seek(15000);
            QTRY_VERIFY_WITH_TIMEOUT(m_db->positionSlider() >= 15000 && !m_db->buffering(), 10000);
        }
        m_db->showPlayerControl(true);
        QTest::qWait(600);
        QVERIFY(litShare(s.view->grabWindow()) > 0.5);
        saveShot(s.view.get(), QString::fromLatin1(QTest::currentDataTag()));
    }
};

ZENTORA_PLAYER_TEST_MAIN(TestPlayerControls)
#include "test_player_controls.moc"
