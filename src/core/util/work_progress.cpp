#include "util/work_progress.h"

#include <QLocale>

#include <atomic>

namespace {
std::atomic<qint64> g_bytes { 0 };
std::atomic<qint64> g_items { 0 };
std::atomic<qint64> g_programmes { 0 };

QString number(qint64 n)
{
    // Grouped the English way, as the rest of the interface's texts are English.
    return QLocale(QLocale::English).toString(n);
}
} // namespace

namespace WorkProgress {

void reset()
{
    g_bytes = 0;
    g_items = 0;
    g_programmes = 0;
}

void received(qint64 bytes)
{
    g_bytes += bytes;
}

void itemsRead(qint64 items)
{
    g_items += items;
}

void programmesRead(qint64 programmes)
{
    // One install reports its running total; the highest seen is the one to show.
    qint64 seen = g_programmes.load();
    while (programmes > seen && !g_programmes.compare_exchange_weak(seen, programmes)) { }
}

QString text()
{
    if (const qint64 p = g_programmes.load(); p > 0)
        return QStringLiteral("Read %1 programmes").arg(number(p));
    if (const qint64 i = g_items.load(); i > 0) return QStringLiteral("Storing %1 items").arg(number(i));
    const qint64 b = g_bytes.load();
    if (b >= 1024 * 1024)
        return QStringLiteral("Received %1 MB").arg(QString::number(double(b) / (1024 * 1024), 'f', 1));
    if (b > 0) return QStringLiteral("Received %1 KB").arg(qMax<qint64>(1, b / 1024));
    return {};
}

} // namespace WorkProgress
