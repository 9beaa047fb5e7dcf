#pragma once

#include <QDateTime>

// The program's idea of "now". Tests pin it to check time rules (update intervals, guide lines).
namespace Clock {
QDateTime now();
qint64 nowMs();
// Pins the clock to a fixed instant; an invalid value returns to the system clock.
void setNow(const QDateTime &pinned);
} // namespace Clock
