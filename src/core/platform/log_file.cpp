/*
 * Writes the process's Qt messages to a size-limited file and passes them on to the handler that
 * was there before. install() opens the file and hooks in handler(), which blanks secrets, calls
 * rotate() when the next line would not fit, then writes and flushes. The file and its limits are
 * shared by all threads under one mutex, which rotate() expects its caller to hold.
 */
#include "platform/log_file.h"

#include "util/redact.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>

namespace LogFile {
namespace {

QMutex g_mutex;
QFile g_file;
Limits g_limits;
QtMessageHandler g_previous = nullptr;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

// zentora.log -> zentora.log.1 -> ... ; the last copy is dropped. Called with the mutex held.
void rotate()
{
    const QString name = g_file.fileName();
    g_file.close();
    // With maxFiles 3, ".2" is removed, ".1" becomes ".2" and the live file becomes ".1". Going
    // from the highest number down keeps each target name free, which matters because
    // QFile::rename does not overwrite.
    QFile::remove(name + QLatin1Char('.') + QString::number(g_limits.maxFiles - 1));
    for (int i = g_limits.maxFiles - 2; i >= 1; --i)
        QFile::rename(
            name + QLatin1Char('.') + QString::number(i), name + QLatin1Char('.') + QString::number(i + 1));
    if (g_limits.maxFiles > 1)
        QFile::rename(name, name + QStringLiteral(".1"));
    else
        QFile::remove(name);
    g_file.setFileName(name);
    // A failure here leaves the file closed: later lines go to the console only. Nothing may be logged
    // from inside the handler.
    (void)g_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Done before either output, so the file and the previous handler both get the blanked text.
    const QString safe = Redact::text(message);
    {
        QMutexLocker lock(&g_mutex);
        if (g_file.isOpen()) {
            const QString category = QLatin1String(context.category ? context.category : "default");
            const QByteArray line = QStringLiteral("%1 %2 %3: %4\n")
                                        .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                            QLatin1String(levelName(type)), category, safe)
                                        .toUtf8();
            // With a limit of 1000, a file of 950 bytes and a line of 60 rotate first. An empty
            // file is not rotated, so a line longer than the whole limit is still written.
            if (g_file.size() > 0 && g_file.size() + line.size() > g_limits.maxBytes) rotate();
            if (g_file.isOpen()) {
                g_file.write(line);
                g_file.flush(); // a crash or a kill must not take the last lines with it
            }
        }
    }
    if (g_previous) g_previous(type, context, safe);
}

} // namespace

bool install(const QString &folder, Limits limits)
{
    QMutexLocker lock(&g_mutex);
    // A second call changes nothing: the first folder and limits stay in force.
    if (g_file.isOpen()) return true;
    g_limits = limits;
    g_limits.maxFiles = qMax(1, g_limits.maxFiles);
    QDir().mkpath(folder);
    g_file.setFileName(QDir(folder).filePath(QStringLiteral("zentora.log")));
    if (!g_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
    if (g_file.size() >= g_limits.maxBytes) rotate();
    if (!g_file.isOpen()) return false;
    // Hooked in last, so the failure returns above leave the old handler in place. The mutex is
    // still held, so a message arriving from another thread waits until g_previous is set.
    g_previous = qInstallMessageHandler(handler);
    return true;
}

QString path()
{
    QMutexLocker lock(&g_mutex);
    return g_file.isOpen() ? g_file.fileName() : QString();
}

} // namespace LogFile
