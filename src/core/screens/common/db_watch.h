// A screen's lists follow the shared state: it notifies several times in one step (and a playing player
// on each of its events), so the lists are worked out once, after the step. Getters call `flush()` first,
// so a list read in the same step is already up to date.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

class DbHelper;

class DbWatch
{
public:
    // `refresh` runs in `owner`'s thread; `onNotice` (optional) runs at every notice, before coalescing.
    DbWatch(QObject *owner, std::function<void()> refresh, std::function<void()> onNotice = {});
    ~DbWatch();
    DbWatch(const DbWatch &) = delete;
    DbWatch &operator=(const DbWatch &) = delete;

    // Follows `db` (null: follows nothing), leaving the one followed before.
    void follow(DbHelper *db);
    // One refresh after the current step, however often this is called before it.
    void schedule();
    // The pending refresh, now.
    void flush();
    // Called at the start of the refresh itself, so a refresh run directly also settles a pending one.
    void settled() { m_pending = false; }
    [[nodiscard]] bool pending() const { return m_pending; }

private:
    QObject *m_owner;
    std::function<void()> m_refresh;
    std::function<void()> m_onNotice;
    QMetaObject::Connection m_connection;
    bool m_pending = false;
};
