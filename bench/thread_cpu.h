#pragma once
// CPU time of this process by kind of thread, read from /proc: where a step's work went (the scene
// graph's render thread, the software rasteriser, mpv, the GUI thread).
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <time.h>
#include <unistd.h>

namespace bench {

// CPU time of the calling thread, in nanoseconds.
inline qint64 threadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// CPU seconds of this process's threads, summed by kind of thread: the scene graph's render thread, the
// software rasteriser's workers (where the drawing itself is done), mpv's threads, the GUI thread and
// the rest.
inline QMap<QString, double> ownCpuByThread()
{
    QMap<QString, double> byKind;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = f.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QString name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13) continue;
        const double seconds
            = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
        QString kind = QStringLiteral("other");
        if (name.startsWith(QLatin1String("QSGRender")))
            kind = QStringLiteral("scene render");
        else if (name.startsWith(QLatin1String("llvmpipe")))
            kind = QStringLiteral("llvmpipe");
        else if (name.startsWith(QLatin1String("mpv")) || name.startsWith(QLatin1String("av:")))
            kind = QStringLiteral("mpv (demux, decode, audio)");
        else if (tid.toLongLong() == getpid())
            kind = QStringLiteral("gui");
        byKind[kind] += seconds;
    }
    return byKind;
}

inline QString cpuShares(
    const QMap<QString, double> &before, const QMap<QString, double> &after, double seconds)
{
    QStringList parts;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(
            (it.value() - before.value(it.key())) / seconds, 0, 'f', 3);
    return parts.join(QStringLiteral(", "));
}

} // namespace bench
