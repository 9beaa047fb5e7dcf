#pragma once
// How long the user-interface thread went without turning its event loop, watched by a precise timer on
// that thread: the longest gap between two ticks, when it began, and how much of it the thread itself
// was working (its own CPU time). A long gap with little work in it is the thread waiting: for the
// render thread, or for a core the machine's other load holds.
#include "thread_cpu.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace bench {

class StallMeter
{
public:
    explicit StallMeter(int intervalMs = 10)
        : m_intervalMs(intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_max = m_maxStart = m_maxBusy = m_busyInMax = 0;
        m_timer.start();
    }
    // Stops watching (the gap running then counts too) and gives the longest gap, in milliseconds.
    double stop()
    {
        tick();
        m_timer.stop();
        return longestGapMs();
    }
    [[nodiscard]] double longestGapMs() const { return double(m_max) / 1e6; }
    // The longest gap beyond the timer's own interval.
    [[nodiscard]] double longestStallMs() const { return std::max(0.0, longestGapMs() - m_intervalMs); }
    // When the longest gap began, in milliseconds after start().
    [[nodiscard]] double longestStartMs() const { return double(m_maxStart) / 1e6; }
    [[nodiscard]] double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // The thread's own work within the longest gap, and its longest stretch of work between two ticks.
    [[nodiscard]] double busyInLongestGapMs() const { return double(m_busyInMax) / 1e6; }
    [[nodiscard]] double longestBusyMs() const { return double(m_maxBusy) / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (now - m_last > m_max) {
            m_max = now - m_last;
            m_maxStart = m_last;
            m_busyInMax = cpu - m_lastCpu;
        }
        m_maxBusy = std::max(m_maxBusy, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }
    const int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_lastCpu = 0;
    qint64 m_max = 0, m_maxStart = 0, m_maxBusy = 0, m_busyInMax = 0;
};

} // namespace bench
