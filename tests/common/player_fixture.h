// Shared pieces of the player suites: real media made with ffmpeg, a window holding a video view, and
// process counters for leak checks.
#pragma once

#include "engine/mpv_library.h"
#include "engine/player_engine.h"
#include "engine/video_view.h"
#include "playback/player_qml.h"
#include "state/playback_source.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace PlayerFixture {

// A playback source made of the parts a test gives; the rest keeps the interface's defaults.
struct Source : PlaybackSource
{
    std::function<QString()> url;
    std::optional<double> resume;
    std::function<bool()> recorded;
    std::function<QCoro::Task<bool>()> record;
    std::function<bool()> shown;

    QString playbackUrl() const override { return url ? url() : QString(); }
    std::optional<double> resumePosition() const override { return resume; }
    bool playingRecorded() override { return recorded ? recorded() : PlaybackSource::playingRecorded(); }
    QCoro::Task<bool> recordPlaying() override { return record ? record() : PlaybackSource::recordPlaying(); }
    bool playbackShown() const override { return shown ? shown() : true; }
};

// A clip made once with ffmpeg and kept in the shared media cache (written aside, then renamed, so
// suites running at the same time never see half a file).
inline QString clip(const QString &name, const QStringList &ffmpegArguments)
{
    const QString dir = TestEnvironment::demoMediaDir() + QStringLiteral("/player-tests");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    if (QFile::exists(path)) return path;
    const QString partial = path + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QProcess ffmpeg;
    QStringList arguments = { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") };
    arguments += ffmpegArguments;
    const QString suffix = QFileInfo(name).suffix();
    const QString muxer = suffix == QLatin1String("ts") ? QStringLiteral("mpegts")
        : suffix == QLatin1String("mkv")                ? QStringLiteral("matroska")
                                                        : QStringLiteral("mp4");
    arguments += { QStringLiteral("-f"), muxer, partial };
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        QFile::remove(partial);
        return {};
    }
    QFile::rename(partial, path);
    return path;
}

// 320x120: a blue frame 20 wide around a green middle, 10 s. Its edges tell the fit modes apart.
inline QString fitClip()
{
    return clip(QStringLiteral("fit-frame-320x120.mp4"),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=0x0000ff:s=320x120:r=25:d=10"), QStringLiteral("-vf"),
            QStringLiteral("drawbox=x=20:y=20:w=280:h=80:color=0x00ff00:t=fill"), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") });
}

// A test picture with sound, `seconds` long.
inline QString shortClip(int seconds)
{
    return clip(QStringLiteral("testsrc-%1s.mp4").arg(seconds),
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=320x180:r=25:d=%1").arg(seconds), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=f=440:d=%1").arg(seconds),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-shortest") });
}

inline int openFileDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

inline int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Share of pixels that are not (nearly) black.
inline double litShare(const QImage &image)
{
    if (image.isNull()) return 0;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    qint64 lit = 0;
    for (int y = 0; y < img.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); x += 2) {
            const QRgb p = line[x];
            if (qRed(p) > 40 || qGreen(p) > 40 || qBlue(p) > 40) ++lit;
        }
    }
    return double(lit) / (double((img.height() + 1) / 2) * double((img.width() + 1) / 2));
}

// A window holding one video view that fills it.
struct VideoWindow
{
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    VideoView *view = nullptr;

    explicit VideoWindow(QSize size = { 640, 360 })
    {
        window->resize(size);
        window->setColor(Qt::darkGray);
        view = new VideoView(window->contentItem());
        view->setSize(size);
        // Tests decide themselves when the program counts as being in the background.
        view->setPauseInBackground(false);
        QObject::connect(window->contentItem(), &QQuickItem::widthChanged, view,
            [this] { view->setWidth(window->contentItem()->width()); });
        QObject::connect(window->contentItem(), &QQuickItem::heightChanged, view,
            [this] { view->setHeight(window->contentItem()->height()); });
    }
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    QImage grab() { return window->grabWindow(); }
};

} // namespace PlayerFixture

// A test main for the player suites: an isolated home, OpenGL for the video item, the engine ready.
#define ZENTORA_PLAYER_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        TestEnvironment::isolate();                                                                          \
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);                                          \
        QGuiApplication app(argc, argv);                                                                     \
        PlayerEngine::initialize();                                                                          \
        /* Opened now rather than by the first player, whose steps the tests time. */                        \
        MpvLibrary::load();                                                                                  \
        ZentoraPlayer::registerQmlTypes();                                                                   \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
