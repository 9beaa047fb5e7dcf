#pragma once

class DbHelper;
class QQmlEngine;

// Makes the shared state reachable from QML: import Zentora.Core 1.0 gives the singletons Db (the
// shared DbHelper) and Globals (the app-wide values). Called once by main and by QML tests.
namespace ZentoraQml {
void registerCore(DbHelper *shared);
// What every engine that loads the screens needs: the network access of its pictures.
void prepareEngine(QQmlEngine *engine);
}
