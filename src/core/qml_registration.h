#pragma once

class DbHelper;

// Makes the shared state reachable from QML: import Zentora.Core 1.0 gives the singletons Db (the
// shared DbHelper) and Globals (the app-wide values). Called once by main and by QML tests.
namespace ZentoraQml {
void registerCore(DbHelper *shared);
}
