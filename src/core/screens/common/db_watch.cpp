/*
 * Folds a burst of notices into one queued refresh: the first call of schedule() sets m_pending
 * and posts flush(), and later ones return early.
 */
#include "screens/common/db_watch.h"

#include "state/database_helper.h"

DbWatch::DbWatch(QObject *owner, std::function<void()> refresh, std::function<void()> onNotice)
    : m_owner(owner)
    , m_refresh(std::move(refresh))
    , m_onNotice(std::move(onNotice))
{ }

DbWatch::~DbWatch()
{
    QObject::disconnect(m_connection);
}

void DbWatch::follow(DbHelper *db)
{
    QObject::disconnect(m_connection);
    m_connection = {};
    if (!db) return;
    m_connection = QObject::connect(db, &DbHelper::notified, m_owner, [this] {
        if (m_onNotice) m_onNotice();
        schedule();
    });
}

void DbWatch::schedule()
{
    if (m_pending) return;
    m_pending = true;
    QMetaObject::invokeMethod(
        m_owner, [this] { flush(); }, Qt::QueuedConnection);
}

void DbWatch::flush()
{
    // The refresh must call settled(), or the flag stays set and every flush runs it again.
    if (m_pending) m_refresh();
}
