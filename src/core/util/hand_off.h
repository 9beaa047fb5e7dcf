#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

// Buffers passed from one producing thread to one consuming thread. The producer takes a free buffer,
// fills it and hands it over; the consumer takes them in that order and gives each back when done. The
// fixed set of buffers bounds how far ahead the producer runs.
template<typename T> class HandOff
{
public:
    void addFree(T *item)
    {
        change([&] { m_free.push_back(item); });
    }

    // Producer: a free buffer, waiting for one; null once the consumer has cancelled.
    T *takeFree()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_free.empty() || m_cancelled; });
        if (m_cancelled) return nullptr;
        T *item = m_free.front();
        m_free.pop_front();
        return item;
    }
    void handOver(T *item)
    {
        change([&] { m_ready.push_back(item); });
    }
    // Producer: nothing more comes (also after a failure).
    void end()
    {
        change([&] { m_ended = true; });
    }

    // Consumer: the next filled buffer, waiting for it; null after the last one.
    T *takeReady()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
        if (m_ready.empty()) return nullptr;
        T *item = m_ready.front();
        m_ready.pop_front();
        return item;
    }
    void giveBack(T *item)
    {
        change([&] { m_free.push_back(item); });
    }
    // Consumer: the producer stops at its next takeFree().
    void cancel()
    {
        change([&] { m_cancelled = true; });
    }

private:
    // Changes the state under the lock, then wakes whoever waits on it.
    template<typename F> void change(F f)
    {
        {
            std::lock_guard lock(m_mutex);
            f();
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T *> m_free, m_ready;
    bool m_ended = false;
    bool m_cancelled = false;
};
