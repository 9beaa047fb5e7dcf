#include "platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace UserFolders {
namespace {
QString made(const QString &path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

QString state()
{
    // Qt 6.4 has no StateLocation. The rules say a relative value is invalid and must be ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return made(QDir(base).filePath(QStringLiteral("zentora")));
}

QString pictureCache()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return made(QDir(base).filePath(QStringLiteral("zentora/pictures")));
}

} // namespace UserFolders
