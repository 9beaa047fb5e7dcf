// What the catalogue benchmarks share: the demo server as a child process, waiting for tasks, the
// user-interface stall meter, memory figures and GOAL lines.
#pragma once

#include "../bench_report.h"
#include "../stall_meter.h"
#include "demo_server.h"
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>

namespace Bench {

class Server
{
public:
    explicit Server(const QStringList &arguments)
        : m_server(arguments)
    {
        if (!m_server.start())
            qFatal("the demo server did not start: %s", qPrintable(m_server.errorString()));
    }
    [[nodiscard]] QString baseUrl() const { return m_server.baseUrl(); }

private:
    DemoServer m_server;
};

// Tasks run to their end in a nested event loop (timers of the stall meter keep firing meanwhile).
using ::wait;

// The user-interface stall meter (a 10 ms timer).
using bench::StallMeter;

// The longest gap of the same timer while the program does nothing: what the machine itself adds (other
// processes on the same cores), printed next to the figures.
inline double idleStallMs(int ms = 2000)
{
    StallMeter meter;
    meter.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return meter.stop();
}

// Resident set and its peak, in MB (Linux).
inline double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
inline double rssMb()
{
    return statusMb("VmRSS:");
}
inline double peakMb()
{
    return statusMb("VmHWM:");
}
// Starts a new peak measurement at the present resident set.
inline void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Before a timed run: nothing of the runs before it is still going, neither the lists they release on
// pool threads nor the system's write-back of the hundreds of megabytes they wrote. Either would fall on
// whichever run came next, ours or the reference's.
inline void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    ::sync();
}

inline double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace Bench
