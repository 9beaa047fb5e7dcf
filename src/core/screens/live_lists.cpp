#include "live_lists.h"

#include "model/database_helper.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

bool isCopy(const LiveChannel &c)
{
    const QString &cat = c.categoryId ? *c.categoryId : QString();
    return cat == DbHelper::kFav || cat == DbHelper::kRecent;
}

} // namespace

QSet<QString> LiveIndex::lockedCategoryIds(const QList<LiveCategory> &categories)
{
    QSet<QString> out;
    for (const LiveCategory &c : categories) {
        if (c.isLocked)
            out.insert(c.categoryId.value_or(QString()));
    }
    return out;
}

bool LiveIndex::listable(const LiveChannel &c, const QSet<QString> &locked)
{
    if (c.isLocked)
        return false;
    if (locked.isEmpty())
        return true;
    // A locked category hides its channels everywhere, also their favourite and recent copies, even when
    // a row's own flag was not written (a copy made before the lock, a download after it).
    const QString real = isCopy(c) ? c.oldCategoryId : c.categoryId.value_or(QString());
    return !locked.contains(real);
}

QVector<int> LiveIndex::categoryRows(const QList<LiveCategory> &categories, const QString &search)
{
    const QString needle = search.toLower();
    QVector<int> rows;
    rows.reserve(categories.size());
    for (int i = 0; i < categories.size(); ++i) {
        const LiveCategory &c = categories.at(i);
        if (c.isLocked)
            continue;
        if (!needle.isEmpty() && !c.categoryName.value_or(QString()).toLower().contains(needle))
            continue;
        rows.append(i);
    }
    return rows;
}

void LiveIndex::prepare(const QList<LiveChannel> &channels)
{
    // A new load gives a new list; a copy added or removed changes its size. Names never change in
    // place, so these two tell whether the cached names and orders still hold.
    if (m_data == channels.constData() && m_size == channels.size())
        return;
    m_data = channels.constData();
    m_size = channels.size();
    m_lower.resize(channels.size());
    for (int i = 0; i < channels.size(); ++i)
        m_lower[i] = channels.at(i).name.value_or(QString()).toLower();
    for (auto &o : m_orders)
        o.clear();
}

const QVector<int> &LiveIndex::order(const QList<LiveChannel> &channels, int sort)
{
    prepare(channels);
    if (sort < 0 || sort > 3)
        sort = Default;
    QVector<int> &o = m_orders[sort];
    if (o.size() == channels.size())
        return o;
    o.resize(channels.size());
    std::iota(o.begin(), o.end(), 0);
    // Stable sorts: equal keys keep the server's order. Names compare by UTF-16 code unit after
    // lower-casing, with no locale collation, so the order is the same on every machine.
    switch (sort) {
    case Latest:
        std::stable_sort(o.begin(), o.end(), [&](int a, int b) {
            return channels.at(a).streamId.value_or(0) > channels.at(b).streamId.value_or(0);
        });
        break;
    case AToZ:
        std::stable_sort(o.begin(), o.end(), [&](int a, int b) { return m_lower.at(a) < m_lower.at(b); });
        break;
    case ZToA:
        std::stable_sort(o.begin(), o.end(), [&](int a, int b) { return m_lower.at(a) > m_lower.at(b); });
        break;
    default:
        break;
    }
    return o;
}

QVector<int> LiveIndex::channelRows(const QList<LiveChannel> &channels, const QList<LiveCategory> &categories,
                                    const QString &search, const QString &categoryId, int sort)
{
    const QSet<QString> locked = lockedCategoryIds(categories);
    QVector<int> rows;
    if (!search.isEmpty()) {
        prepare(channels);
        const QString needle = search.toLower();
        for (int i = 0; i < channels.size(); ++i) {
            const LiveChannel &c = channels.at(i);
            if (!isCopy(c) && listable(c, locked) && m_lower.at(i).contains(needle))
                rows.append(i);
        }
        return rows;
    }
    if (categoryId == DbHelper::kRecent) {
        for (int i = 0; i < channels.size(); ++i) {
            const LiveChannel &c = channels.at(i);
            if (c.categoryId == DbHelper::kRecent && listable(c, locked))
                rows.append(i);
        }
        // Most recently watched first, whatever the chosen sort.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return channels.at(a).recentlyWatchedId > channels.at(b).recentlyWatchedId;
        });
        return rows;
    }
    const bool all = categoryId == DbHelper::kAll;
    for (const int i : order(channels, sort)) {
        const LiveChannel &c = channels.at(i);
        if (all ? isCopy(c) : c.categoryId.value_or(QString()) != categoryId)
            continue;
        if (listable(c, locked))
            rows.append(i);
    }
    return rows;
}

QVector<int> LiveIndex::epgChannelRows(const QList<LiveChannel> &channels, const QList<LiveCategory> &categories,
                                       const QString &search)
{
    const QSet<QString> locked = lockedCategoryIds(categories);
    QVector<int> rows;
    if (!search.isEmpty())
        prepare(channels);
    const QString needle = search.toLower();
    for (int i = 0; i < channels.size(); ++i) {
        const LiveChannel &c = channels.at(i);
        if (c.epgChannelId.value_or(QString()).isEmpty() || !listable(c, locked))
            continue;
        if (!needle.isEmpty() && (isCopy(c) || !m_lower.at(i).contains(needle)))
            continue;
        rows.append(i);
    }
    return rows;
}
