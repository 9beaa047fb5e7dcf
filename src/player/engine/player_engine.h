#pragma once

#include <QLoggingCategory>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

// The video engine over libmpv. Initialised once at program start.
namespace PlayerEngine {
// Chooses how windows draw; call before the application object exists.
void prepareGraphics();
// Prepares the process for libmpv (numeric locale); call after the application object exists.
void initialize();
bool initialized();

// True where there is no sound card or GPU to rely on (the CI variable is set, or no audio device and no
// sound server can be found): players then use the null audio output and software decoding. A user's
// machine keeps the engine's defaults.
bool headless();

// Shutting an mpv core down waits for its threads (network reads may take a while), so it runs on a
// worker of its own. Tests and the end of the program may wait for the pending shutdowns.
void runTeardown(void (*fn)(void *), void *arg);
bool waitForTeardowns(int timeoutMs = 10000);
// Other slow engine work (making a core ahead of need) runs on the same workers, so the waits above
// cover it too.
void runInBackground(std::function<void()> fn);
} // namespace PlayerEngine
