// Keeps tests away from the user's files.
#pragma once

#include <QString>

namespace TestEnvironment {

// Call first thing in a test's main(), before the application object exists. Points HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR into a fresh
// temporary folder (removed when the test exits) and the D-Bus session bus nowhere, so no test
// reads or writes the user's settings, database, keyring or caches. Returns that folder.
// Calling it again returns the same folder.
QString isolate();

// The folder isolate() made (empty before).
QString root();

// Media cache shared by every demo server on this machine, so test media are generated once:
// $ZENTORA_DEMO_MEDIA when set, else <temp>/zentora-demo-media.
QString demoMediaDir();

} // namespace TestEnvironment
