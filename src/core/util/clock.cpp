/*
 * Answers with the pinned instant while a valid one is set, otherwise with the system's time; one
 * mutex guards the pin.
 */
#include "util/clock.h"

#include <QMutex>

namespace Clock {
namespace {
QMutex g_mutex;
QDateTime g_pinned;
} // namespace

QDateTime now()
{
    QMutexLocker lock(&g_mutex);
    return g_pinned.isValid() ? g_pinned : QDateTime::currentDateTime();
}

qint64 nowMs()
{
    return now().toMSecsSinceEpoch();
}

void setNow(const QDateTime &pinned)
{
    QMutexLocker lock(&g_mutex);
    g_pinned = pinned;
}
} // namespace Clock
