#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTORA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZENTORA_TEST_ASAN 1
#endif
#ifdef ZENTORA_TEST_ASAN
#include <dlfcn.h>
#include <glob.h>
#endif

namespace TestEnvironment {

namespace {
std::unique_ptr<QTemporaryDir> g_home; // destroyed, with its contents, when the test exits

// Mesa unloads its software driver before the leak check runs, so the driver's own leaks show as
// "<unknown module>" and their suppression cannot name them: sanitized runs keep it loaded.
void keepGraphicsDriverLoaded()
{
#ifdef ZENTORA_TEST_ASAN
    glob_t found {};
    if (glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i)
            (void)dlopen(found.gl_pathv[i], RTLD_LAZY | RTLD_NODELETE);
    }
    globfree(&found);
#endif
}
} // namespace

QString isolate()
{
    if (g_home) {
        return g_home->path();
    }
    keepGraphicsDriverLoaded();
    g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zentora-test-XXXXXX"));
    if (!g_home->isValid()) {
        qFatal("cannot create a temporary home: %s", qPrintable(g_home->errorString()));
    }
    const QString home = g_home->path();
    const struct
    {
        const char *variable;
        const char *folder;
    } folders[] = {
        { "HOME", "home" },
        { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_DATA_HOME", "home/.local/share" },
        { "XDG_CACHE_HOME", "home/.cache" },
        { "XDG_STATE_HOME", "home/.local/state" },
        { "XDG_RUNTIME_DIR", "runtime" },
    };
    for (const auto &f : folders) {
        const QString path = home + QLatin1Char('/') + QLatin1String(f.folder);
        QDir().mkpath(path);
        qputenv(f.variable, QFile::encodeName(path));
    }
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No session bus: the secret store must never be the user's real keyring.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
        QFile::encodeName(QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus")));
    return home;
}

QString root()
{
    return g_home ? g_home->path() : QString();
}

QString demoMediaDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZENTORA_DEMO_MEDIA");
    return fromEnvironment.isEmpty() ? QDir::tempPath() + QStringLiteral("/zentora-demo-media")
                                     : fromEnvironment;
}

} // namespace TestEnvironment
