#pragma once
// When did the window show a change? A step is timed from the user's input to the swap of the first
// frame whose scene was taken after the change was in place: the change is looked for on the UI thread
// after each frame's animations and polish (so a list has laid out its new rows), the frame is claimed
// when the render side synchronises it, and its swap ends the step. The previous frame, still rendering
// while the UI thread prepares the next, never ends a step.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

namespace bench {

class FrameProbe
{
public:
    explicit FrameProbe(QQuickWindow *window)
        : m_window(window)
    {
        m_clock.start();
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout, &m_wait, &QEventLoop::quit);
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [this] {
            if (!m_looking) return;
            if (m_changed && m_changed()) {
                m_looking = false;
                m_marked.store(true);
            } else {
                // Not there yet (a reply on its way): keep frames coming so the next check comes soon.
                m_window->update();
            }
        });
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                if (m_marked.exchange(false)) m_armed.store(true);
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                ++m_swaps;
                if (m_armed.exchange(false)) {
                    m_end.store(m_clock.nsecsElapsed());
                    QMetaObject::invokeMethod(
                        m_window,
                        [this] {
                            if (m_end.load() >= 0) m_wait.quit();
                        },
                        Qt::QueuedConnection);
                }
            },
            Qt::DirectConnection);
    }

    [[nodiscard]] qint64 now() const { return m_clock.nsecsElapsed(); }
    [[nodiscard]] int swaps() const { return m_swaps.load(); }

    // Runs the input, then waits until a frame showing `changed` has been swapped; milliseconds from just
    // before the input, or -1 when no such frame came within the time-out.
    double time(
        const std::function<void()> &input, const std::function<bool()> &changed, int timeoutMs = 5000)
    {
        m_end.store(-1);
        m_armed.store(false);
        m_marked.store(false);
        m_changed = changed;
        const qint64 start = now();
        m_looking = true;
        input();
        // The change may need no new frame of its own (the input already asked for one): ask anyway.
        m_window->update();
        if (m_end.load() < 0) {
            m_deadline.start(timeoutMs);
            m_wait.exec();
            m_deadline.stop();
        }
        m_looking = false;
        m_changed = nullptr;
        const qint64 end = m_end.load();
        return end < 0 ? -1 : double(end - start) / 1e6;
    }

private:
    QQuickWindow *m_window;
    QElapsedTimer m_clock;
    QEventLoop m_wait;
    QTimer m_deadline;
    std::function<bool()> m_changed;
    bool m_looking = false;
    std::atomic<bool> m_marked { false };
    std::atomic<bool> m_armed { false };
    std::atomic<qint64> m_end { -1 };
    std::atomic<int> m_swaps { 0 };
};

inline double percentile(QList<double> v, double p)
{
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const int at = std::clamp(int(p * double(v.size()) + 0.999999) - 1, 0, int(v.size()) - 1);
    return v.at(at);
}

} // namespace bench
