#pragma once

#include "records/model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// The rows the live screen shows, as positions in the loaded lists. Kept apart from the screen so that
// the list rules can be run (and timed) on plain lists.
//
// With 200,000 channels a scan of the records at every keystroke or category change is too slow for the
// UI thread, so LiveIndex works out once per list what the rules look at (lower-cased names, whether a
// row is a copy, its category and real category as small numbers, whether it has a guide id), the
// sorted orders split by category, and the matches of recent searches. It rebuilds them when the list's
// revision (DbHelper::liveChannelsRevision, moved by every writer of the list), its address or its size
// changes. It keeps no copy of the list: a copy would make every write to the loaded list copy it all.
class LiveIndex
{
public:
    // Sort codes shared by the browsing screens.
    enum Sort { Default = 0, Latest = 1, AToZ = 2, ZToA = 3 };

    // Categories shown: not locked, and (with a search) whose lower-cased name contains the search.
    static QVector<int> categoryRows(const QList<LiveCategory> &categories, const QString &search);

    // Channels shown for the category id (or, with a search, across all categories, in stored order).
    QVector<int> channelRows(const QList<LiveChannel> &channels, quint64 revision,
        const QList<LiveCategory> &categories, const QString &search, const QString &categoryId, int sort);
    // Channels of the full guide dialog: those with a guide id; with a search no copies, stored order.
    QVector<int> epgChannelRows(const QList<LiveChannel> &channels, quint64 revision,
        const QList<LiveCategory> &categories, const QString &search);

private:
    enum Flag : std::uint8_t { Copy = 1, OwnLock = 2, HasGuide = 4 };

    void prepare(const QList<LiveChannel> &channels, quint64 revision);
    void rebuild(const QList<LiveChannel> &channels);
    bool update(const QList<LiveChannel> &channels);
    static std::uint8_t flagsOf(const LiveChannel &c);
    void fillRow(std::size_t i, const LiveChannel &c);
    // Whether row i of the index still describes c (what the index keeps of a row is the same).
    [[nodiscard]] bool sameRow(std::size_t i, const LiveChannel &c) const;
    // The order of two rows under a sort: the sort's key, then row order (a stable sort's result).
    [[nodiscard]] bool precedes(int sort, int a, int b) const;
    QVector<int> computeChannelRows(
        const QList<LiveChannel> &channels, const QString &search, const QString &categoryId, int sort);
    QVector<int> computeEpgChannelRows(const QString &search);
    void markLocked(const QList<LiveCategory> &categories);
    // Whether a row may be listed: neither it nor the category it belongs to is locked. A copy
    // ("FAV"/"RECENT") belongs to its real category (oldCategoryId): a locked category hides its
    // channels everywhere, also their copies, even where a row's own flag was never written.
    [[nodiscard]] bool listableAt(int i) const
    {
        return !(m_flags[i] & OwnLock) && !m_lockedCode[m_realCat[i]];
    }
    int code(const QString &categoryId);
    const std::vector<std::vector<int>> &buckets(const QList<LiveChannel> &channels, int sort);
    [[nodiscard]] std::vector<int> nameOrder(bool descending) const;
    // Non-copy rows whose lower-cased name contains the needle, in stored order.
    const std::vector<int> &matches(const QString &needle);

    const LiveChannel *m_data = nullptr;
    qsizetype m_size = 0;
    quint64 m_revision = 0;
    std::vector<QString> m_names; // as loaded, to see which rows a write changed
    std::vector<QString> m_lower;
    std::vector<std::uint8_t> m_flags;
    std::vector<qint64> m_stream;
    std::vector<int> m_cat; // category of the row
    std::vector<int> m_realCat; // the category a copy stands for; the row's own otherwise
    QHash<QString, int> m_codes;
    std::vector<QString> m_codeNames; // category id of each code
    std::vector<char> m_lockedCode;
    std::array<std::vector<std::vector<int>>, 4> m_buckets; // per sort: rows of each category in that order
    std::array<std::vector<int>, 4> m_allOrders; // per sort: the non-copies in that order
    std::deque<std::pair<QString, std::vector<int>>> m_searches;

    // The last answer of each question, reused while the list, the locks and the question are the same
    // (most refreshes follow a change elsewhere: a heart, the player, the other list's search).
    struct Answer
    {
        bool valid = false;
        QString search;
        QString categoryId;
        int sort = 0;
        std::vector<char> locked;
        QVector<int> rows;
        [[nodiscard]] bool same(
            const QString &s, const QString &cat, int so, const std::vector<char> &l) const
        {
            return valid && sort == so && search == s && categoryId == cat && locked == l;
        }
    };
    Answer m_channelAnswer;
    Answer m_epgAnswer;
};
