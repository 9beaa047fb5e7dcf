#pragma once

#include "model/model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>

// The rows the live screen shows, as positions in the loaded lists. Kept apart from the screen so that
// the list rules can be run (and timed) on plain lists.
//
// Searching and sorting 200,000 channels at every keystroke is only quick enough when the lower-cased
// names and the three sorted orders are worked out once per loaded list; LiveIndex keeps them and
// rebuilds them when it is handed a different list.
class LiveIndex
{
public:
    // Sort codes shared by the browsing screens.
    enum Sort { Default = 0, Latest = 1, AToZ = 2, ZToA = 3 };

    // Categories shown: not locked, and (with a search) whose lower-cased name contains the search.
    static QVector<int> categoryRows(const QList<LiveCategory> &categories, const QString &search);

    // Channels shown for the category id (or, with a search, across all categories, in stored order).
    QVector<int> channelRows(const QList<LiveChannel> &channels, const QList<LiveCategory> &categories,
                             const QString &search, const QString &categoryId, int sort);
    // Channels of the full guide dialog: those with a guide id; with a search no copies, stored order.
    QVector<int> epgChannelRows(const QList<LiveChannel> &channels, const QList<LiveCategory> &categories,
                                const QString &search);

    // Whether a channel may be listed: neither it nor the category it belongs to is locked. A copy
    // ("FAV"/"RECENT") belongs to its real category (oldCategoryId).
    static bool listable(const LiveChannel &c, const QSet<QString> &lockedCategories);
    static QSet<QString> lockedCategoryIds(const QList<LiveCategory> &categories);

private:
    void prepare(const QList<LiveChannel> &channels);
    const QVector<int> &order(const QList<LiveChannel> &channels, int sort);

    const LiveChannel *m_data = nullptr;
    qsizetype m_size = -1;
    QVector<QString> m_lower;
    std::array<QVector<int>, 4> m_orders;
};
