/*
 * Finds the per-user folders through QStandardPaths and creates them on each call, so that callers
 * can open files there directly.
 */
#include "platform/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace Paths {

QString documentsDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt gives an empty path when it cannot determine the location.
    if (dir.isEmpty()) dir = QDir::homePath();
    QDir().mkpath(dir);
    return dir;
}

QString databaseFile()
{
    return QDir(documentsDir()).filePath(QStringLiteral("zentora.db"));
}

QString appDataDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    dir = QDir(dir).filePath(QStringLiteral("zentora"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace Paths
