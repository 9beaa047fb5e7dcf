#pragma once

#include "db/sqlite_db.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace zentora::detail {

// Returns a QObject that lives in the calling thread, used to resume coroutines there.
QObject *threadContext();

template<typename T> struct JobState
{
    std::mutex mutex;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    QPointer<QObject> context;

    void finish()
    {
        std::coroutine_handle<> h;
        QPointer<QObject> ctx;
        {
            std::lock_guard lock(mutex);
            done = true;
            h = waiter;
            ctx = context;
        }
        if (h && ctx)
            QMetaObject::invokeMethod(
                ctx.data(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

} // namespace zentora::detail

// A statement batch queued on a connection's worker. It is queued when created, so batches run in the
// order they were issued whether or not anyone waits for them; co_await gives the result (or rethrows)
// back on the awaiting thread.
template<typename T> class DbJob
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    explicit DbJob(std::shared_ptr<zentora::detail::JobState<Value>> state)
        : m_state(std::move(state))
    { }

    bool await_ready()
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->done;
    }
    bool await_suspend(std::coroutine_handle<> h)
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->done) return false;
        m_state->waiter = h;
        m_state->context = zentora::detail::threadContext();
        return true;
    }
    T await_resume()
    {
        if (m_state->error) std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>) return std::move(*m_state->value);
    }

private:
    std::shared_ptr<zentora::detail::JobState<Value>> m_state;
};

// One SQLite connection with its own worker thread. The file is opened, and the schema statements run,
// by the first job: no caller statement ever runs on a connection before them.
class DbConnection
{
public:
    using Opener = std::function<void(SqliteDb &)>;
    DbConnection(QString path, Opener onOpen);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    template<typename F> auto run(F fn) -> DbJob<std::invoke_result_t<F, SqliteDb &>>
    {
        using R = std::invoke_result_t<F, SqliteDb &>;
        using V = typename DbJob<R>::Value;
        auto state = std::make_shared<zentora::detail::JobState<V>>();
        post([this, state, fn = std::move(fn)]() mutable {
            try {
                SqliteDb &db = database();
                if constexpr (std::is_void_v<R>) {
                    fn(db);
                    state->value = true;
                } else {
                    state->value.emplace(fn(db));
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            state->finish();
            if (m_db && m_db->checkpointDue()) checkpointWhenIdle();
        });
        return DbJob<R>(state);
    }

    // Waits (blocking) until every job issued so far has run. For shutdown and tests only.
    void drain();
    // drain() on every open connection: at exit, so that writes issued without waiting are on disk.
    static void drainAll();
    [[nodiscard]] QString path() const { return m_path; }

private:
    void post(std::function<void()> job);
    SqliteDb &database();
    // On the worker: the log's checkpoint once no job has come for a moment, so that it falls neither
    // on the job that filled the log nor on the ones the same task issues right after it.
    void checkpointWhenIdle();

    QString m_path;
    Opener m_onOpen;
    QThread m_thread;
    QObject *m_worker = nullptr;
    QTimer *m_idle = nullptr; // the worker's, made there
    std::unique_ptr<SqliteDb> m_db; // touched only on the worker thread
};
