#include "engine/player_engine.h"

#include "engine/mpv_player.h"
#include "util/memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThreadPool>
#include <QTimer>

#include <clocale>

Q_LOGGING_CATEGORY(lcPlayer, "zentora.player", QtInfoMsg)

namespace PlayerEngine {
namespace {
bool g_initialized = false;

QThreadPool &teardownPool()
{
    // Its own pool, so that a slow shutdown never starves the shared pool that parses catalogues.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        // Idle workers end quickly: the pool should not hold threads between rare shutdowns.
        p->setExpiryTimeout(200);
        return p;
    }();
    return *pool;
}

bool hasAudioOutput()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()
        && (QFileInfo::exists(runtime + QStringLiteral("/pulse/native"))
            || QFileInfo::exists(runtime + QStringLiteral("/pipewire-0"))))
        return true;
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
    const QStringList pcm
        = QDir(QStringLiteral("/dev/snd")).entryList({ QStringLiteral("pcm*") }, QDir::System);
    return !pcm.isEmpty();
}
} // namespace

void prepareGraphics()
{
    // The video item renders through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Where the platform gives no frame timing of its own (X11), Qt waits 5 ms before it draws a frame
    // that was asked for, to gather more changes: every keystroke and click would wait for it. A value the
    // user set stays.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

void initialize()
{
    // libmpv refuses to start under a locale whose decimal separator is not ".".
    std::setlocale(LC_NUMERIC, "C");
    g_initialized = true;
    // libmpv is opened, and a first core made, once the first screen is up, before a player is likely to
    // be asked for; a player asked for sooner opens the library and makes its core itself.
    QTimer::singleShot(1500, qApp, [] { MpvPlayer::prepareSpare(); });
}

bool initialized()
{
    return g_initialized;
}

bool headless()
{
    static const bool value = !qEnvironmentVariableIsEmpty("CI") || !hasAudioOutput();
    return value;
}

void runTeardown(void (*fn)(void *), void *arg)
{
    teardownPool().start([fn, arg] {
        fn(arg);
        // A player's decoders, caches and frames are tens of megabytes freed at once.
        Memory::handBackSoon();
    });
}

void runInBackground(std::function<void()> fn)
{
    teardownPool().start(std::move(fn));
}

bool waitForTeardowns(int timeoutMs)
{
    return teardownPool().waitForDone(timeoutMs);
}
} // namespace PlayerEngine
