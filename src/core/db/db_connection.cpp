/*
 * Runs SQLite work on a thread of its own for each connection and brings results back to the
 * awaiting thread. Jobs pass through post() into the worker's event queue, which keeps their
 * order, and the first one that needs the file opens it through database(). A mutex-guarded set of
 * connections lets drainAll() reach each open one.
 */
#include "db/db_connection.h"

#include "util/background.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>

#include <set>

namespace {
QMutex g_openMutex;
std::set<DbConnection *> &openConnections()
{
    static std::set<DbConnection *> connections;
    return connections;
}
} // namespace

namespace zentora::detail {

QObject *threadContext()
{
    static thread_local QObject *context = nullptr;
    if (!context) {
        context = new QObject;
        // Released with its thread; the main thread's object lives until exit.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            QObject::connect(QThread::currentThread(), &QThread::finished, context, &QObject::deleteLater);
    }
    return context;
}

} // namespace zentora::detail

DbConnection::DbConnection(QString path, Opener onOpen)
    : m_path(std::move(path))
    , m_onOpen(std::move(onOpen))
{
    m_thread.setObjectName(QStringLiteral("db-worker"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // Queued first, so it takes effect on the worker before the file is opened.
    post([] { Background::yieldToForeground(); });
    QMutexLocker lock(&g_openMutex);
    openConnections().insert(this);
}

DbConnection::~DbConnection()
{
    {
        QMutexLocker lock(&g_openMutex);
        openConnections().erase(this);
    }
    // Let already issued statements finish so that nothing the user did is lost, then close on the worker.
    post([this] { m_db.reset(); });
    m_thread.quit();
    // Queued jobs hold `this`, so the thread must have ended before the members are destroyed.
    m_thread.wait();
}

void DbConnection::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

SqliteDb &DbConnection::database()
{
    if (!m_db) {
        auto db = std::make_unique<SqliteDb>(m_path);
        db->deferCheckpoints();
        if (m_onOpen) m_onOpen(*db);
        // Kept only once the opener has succeeded: if it throws, the next job opens the file
        // afresh.
        m_db = std::move(db);
    }
    return *m_db;
}

void DbConnection::checkpointWhenIdle()
{
    if (!m_idle) {
        m_idle = new QTimer(m_worker);
        m_idle->setSingleShot(true);
        m_idle->setInterval(250);
        QObject::connect(m_idle, &QTimer::timeout, m_worker, [this] {
            if (m_db) m_db->checkpointIfDue();
        });
    }
    // Starting a running timer restarts it: calls at 0 and 200 ms give one checkpoint at about 450
    // ms.
    m_idle->start();
}

void DbConnection::drain()
{
    // Must not be called on the worker, which would then wait for itself.
    QSemaphore done;
    post([&done] { done.release(); });
    done.acquire();
}

void DbConnection::drainAll()
{
    QMutexLocker lock(&g_openMutex);
    for (DbConnection *c : openConnections())
        c->drain();
}
