#include "screens/common/rows_model.h"

#include <algorithm>

RowsModel::RowsModel(QHash<int, QByteArray> roles, Data data, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
    , m_data(std::move(data))
{
    m_growSpare.setSingleShot(true);
    m_growSpare.setInterval(250);
    connect(&m_growSpare, &QTimer::timeout, this, &RowsModel::growSpareKeys);
}

void RowsModel::keepNewKeys()
{
    std::swap(m_keys, m_newKeys);
    std::swap(m_digests, m_newDigests);
    if (m_newKeys.size() < m_keys.size() && !m_growSpare.isActive()) m_growSpare.start();
}

void RowsModel::growSpareKeys()
{
    // The next change writes as many keys as there are rows now. When the spare buffers are smaller (a
    // search left them so), that would be megabytes of fresh memory, zeroed and faulted in inside the
    // frame of that change (the first heart after a search); they grow now, after this change's frame.
    if (m_newKeys.size() < m_keys.size()) m_newKeys.resize(m_keys.size());
    if (m_newDigests.size() < m_digests.size()) m_newDigests.resize(m_digests.size());
}

void RowsModel::setLoading(bool loading)
{
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void RowsModel::clear()
{
    m_newKeys.clear();
    m_newDigests.clear();
    reset({});
}

void RowsModel::reset(QVector<int> rows)
{
    if (rows.isEmpty()) m_generation = 0;
    // All the rows go, then all the new ones come, rather than a model reset: a view that reuses its
    // delegates (ListView.reuseItems) takes the new rows' delegates from its pool then, where a reset made
    // them all anew (most of the cost of another category or search, with rows of a dozen items each).
    const int before = count();
    if (before > 0) {
        beginRemoveRows({}, 0, before - 1);
        m_rows.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        keepNewKeys();
        endInsertRows();
    } else {
        keepNewKeys();
    }
    if (count() != before) Q_EMIT countChanged();
    if (before > 0 || count() > 0) Q_EMIT rowsReplaced();
}

void RowsModel::changedRows(const std::vector<int> &rows)
{
    // Neighbouring rows in one signal.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1)
            ++j;
        Q_EMIT dataChanged(index(rows[i]), index(rows[j - 1]));
        i = j;
    }
}

void RowsModel::setRows(QVector<int> rows, const RowIdentity &identity)
{
    // Most refreshes follow a change elsewhere (the player, the other list): the same rows of the same
    // list, nothing to tell. With 200,000 rows that answer must not cost a pass over them all.
    const quint64 generation = identity.generation();
    // std::equal rather than ==: Qt 6.4 compares two empty lists with memcmp on a null pointer.
    if (generation != 0 && generation == m_generation && rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin()))
        return;
    const RowDelta *delta
        = generation != 0 && m_generation != 0 ? identity.deltaSince(m_generation) : nullptr;
    m_generation = generation;
    if (delta && followDelta(rows, identity, *delta)) return;
    const auto n = std::size_t(rows.size());
    // The new keys go to buffers kept between calls: with 200,000 rows a fresh allocation each time
    // costs more than the comparison.
    std::vector<quint64> &keys = m_newKeys;
    std::vector<quint64> &digests = m_newDigests;
    identity.rowKeys(rows, keys, digests);
    const std::size_t oldN = m_keys.size();
    const std::size_t common = std::min(oldN, n);
    std::size_t head = 0;
    while (head < common && m_keys[head] == keys[head])
        ++head;
    std::size_t tail = 0;
    while (tail < common - head && m_keys[oldN - 1 - tail] == keys[n - 1 - tail])
        ++tail;
    const std::size_t a = oldN - head - tail; // old rows between the equal ends
    const std::size_t b = n - head - tail; // new rows between them

    // The middle as steps from the old rows to the new: keep (both advance), remove (old advances),
    // insert (new advances), the most rows kept (a longest common subsequence of the keys).
    enum Step : char { Keep, Remove, Insert };
    std::vector<Step> steps;
    if (a == 0 || b == 0) {
        steps.assign(a, Remove);
        steps.insert(steps.end(), b, Insert);
    } else {
        if (qsizetype(a) * qsizetype(b) > kMostCompared) {
            reset(std::move(rows));
            return;
        }
        const auto at = [&](std::size_t i, std::size_t j) { return i * (b + 1) + j; };
        // Rows kept from old row i and new row j on; at most min(a, b) <= 256 fits.
        std::vector<quint16> kept((a + 1) * (b + 1), 0);
        for (std::size_t i = a; i-- > 0;) {
            for (std::size_t j = b; j-- > 0;) {
                kept[at(i, j)] = m_keys[head + i] == keys[head + j]
                    ? quint16(kept[at(i + 1, j + 1)] + 1)
                    : std::max(kept[at(i + 1, j)], kept[at(i, j + 1)]);
            }
        }
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < a || j < b) {
            if (i < a && j < b && m_keys[head + i] == keys[head + j]) {
                steps.push_back(Keep);
                ++i;
                ++j;
            } else if (j == b || (i < a && kept[at(i + 1, j)] >= kept[at(i, j + 1)])) {
                steps.push_back(Remove);
                ++i;
            } else {
                steps.push_back(Insert);
                ++j;
            }
        }
    }
    int blocks = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        if (steps[s] != Keep && (s == 0 || steps[s - 1] != steps[s])) ++blocks;
    }
    if (blocks > kMostBlocks) {
        reset(std::move(rows));
        return;
    }

    // The rows that stay point to their new positions at once (the list under the model has changed
    // already); the rows on their way out to none. Rows that stay and show something else change.
    std::vector<int> changed;
    // Through pointers: the new rows are shared with the index's answer (indexing them would copy them),
    // and the shown ones are written row by row.
    int *shown = m_rows.data();
    const int *newRows = rows.constData();
    const auto stays = [&](std::size_t oldRow, std::size_t newRow) {
        shown[oldRow] = newRows[newRow];
        if (m_digests[oldRow] != digests[newRow]) changed.push_back(int(newRow));
    };
    for (std::size_t r = 0; r < head; ++r)
        stays(r, r);
    {
        std::size_t i = 0;
        std::size_t j = 0;
        for (const Step s : steps) {
            if (s == Keep)
                stays(head + i++, head + j++);
            else if (s == Remove)
                shown[head + i++] = -1;
            else
                ++j;
        }
    }
    for (std::size_t t = 0; t < tail; ++t)
        stays(oldN - 1 - t, n - 1 - t);

    const int before = count();
    int row = int(head);
    std::size_t j = head;
    for (std::size_t s = 0; s < steps.size();) {
        std::size_t e = s + 1;
        while (e < steps.size() && steps[e] == steps[s])
            ++e;
        const int len = int(e - s);
        if (steps[s] == Keep) {
            row += len;
            j += std::size_t(len);
        } else if (steps[s] == Remove) {
            beginRemoveRows({}, row, row + len - 1);
            m_rows.remove(row, len);
            endRemoveRows();
        } else {
            beginInsertRows({}, row, row + len - 1);
            m_rows.insert(row, len, 0);
            std::copy_n(rows.constBegin() + qsizetype(j), len, m_rows.begin() + row);
            endInsertRows();
            row += len;
            j += std::size_t(len);
        }
        s = e;
    }
    m_rows = std::move(rows);
    keepNewKeys();
    std::sort(changed.begin(), changed.end());
    changedRows(changed);
    if (count() != before) Q_EMIT countChanged();
}

// A heart with 200,000 rows shown: reading and comparing every row's key cost more than the rest of the
// heart. The write's own account of what it did says which rows went and came; one pass over both row
// lists checks that the rows are what it makes of the rows shown, and finds the steps.
bool RowsModel::followDelta(QVector<int> &rows, const RowIdentity &identity, const RowDelta &d)
{
    const qsizetype a = m_rows.size();
    const qsizetype b = rows.size();
    if (std::size_t(a) != m_keys.size() || std::size_t(a) != m_digests.size()) return false;
    const int *oldRows = m_rows.constData();
    const int *newRows = rows.constData();
    const auto gone = [&](int p) { return p >= d.first && p < d.oldEnd; };
    const auto came = [&](int p) { return p >= d.first && p < d.first + d.added; };
    const auto moved = [&](int p) { return p < d.first ? p : p + d.shift; };
    enum Step : char { Keep, Remove, Insert };
    struct Run
    {
        Step step;
        int length;
    };
    std::vector<Run> runs;
    int blocks = 0;
    std::vector<int> changed;
    const auto add = [&](Step s) {
        if (!runs.empty() && runs.back().step == s) {
            ++runs.back().length;
            return;
        }
        runs.push_back({ s, 1 });
        if (s != Keep) ++blocks;
    };
    const int shownLow = d.shown.empty() ? 1 : d.shown.front();
    const int shownHigh = d.shown.empty() ? 0 : d.shown.back();
    for (qsizetype i = 0, j = 0; i < a || j < b;) {
        if (i < a && gone(oldRows[i])) {
            add(Remove);
            ++i;
        } else if (j < b && came(newRows[j])) {
            add(Insert);
            ++j;
        } else if (i < a && j < b && moved(oldRows[i]) == newRows[j]) {
            // The rows that stay, in one tight loop: nearly all of them.
            const qsizetype from = j;
            do {
                const int p = newRows[j];
                if (p >= shownLow && p <= shownHigh
                    && std::binary_search(d.shown.cbegin(), d.shown.cend(), p))
                    changed.push_back(int(j));
                ++i;
                ++j;
            } while (
                i < a && j < b && !gone(oldRows[i]) && !came(newRows[j]) && moved(oldRows[i]) == newRows[j]);
            add(Keep);
            runs.back().length += int(j - from) - 1;
        } else {
            return false;
        }
        if (blocks > kMostBlocks) return false;
    }

    if (blocks == 0) {
        for (const int j : changed)
            m_digests[std::size_t(j)] = identity.rowDigest(newRows[j]);
        m_rows = std::move(rows);
        changedRows(changed);
        return true;
    }

    // The keys and digests of the new rows: the kept rows' from the shown ones, the others read.
    m_newKeys.resize(std::size_t(b));
    m_newDigests.resize(std::size_t(b));
    {
        std::size_t i = 0;
        std::size_t j = 0;
        for (const Run &run : runs) {
            const auto n = std::size_t(run.length);
            if (run.step == Keep) {
                std::copy_n(m_keys.cbegin() + std::ptrdiff_t(i), n, m_newKeys.begin() + std::ptrdiff_t(j));
                std::copy_n(
                    m_digests.cbegin() + std::ptrdiff_t(i), n, m_newDigests.begin() + std::ptrdiff_t(j));
                i += n;
                j += n;
            } else if (run.step == Remove) {
                i += n;
            } else {
                for (std::size_t k = j; k < j + n; ++k) {
                    m_newKeys[k] = identity.rowKey(newRows[k]);
                    m_newDigests[k] = identity.rowDigest(newRows[k]);
                }
                j += n;
            }
        }
    }
    for (const int j : changed)
        m_newDigests[std::size_t(j)] = identity.rowDigest(newRows[j]);

    // As setRows does: the rows that stay point to their new positions at once, the rows on their way
    // out to none; then the blocks go and come in order.
    {
        int *shown = m_rows.data();
        qsizetype i = 0;
        for (const Run &run : runs) {
            if (run.step == Keep) {
                for (qsizetype k = i; k < i + run.length; ++k)
                    shown[k] = moved(shown[k]);
                i += run.length;
            } else if (run.step == Remove) {
                std::fill_n(shown + i, run.length, -1);
                i += run.length;
            }
        }
    }
    const int before = count();
    int row = 0;
    qsizetype j = 0;
    for (const Run &run : runs) {
        if (run.step == Keep) {
            row += run.length;
            j += run.length;
        } else if (run.step == Remove) {
            beginRemoveRows({}, row, row + run.length - 1);
            m_rows.remove(row, run.length);
            endRemoveRows();
        } else {
            beginInsertRows({}, row, row + run.length - 1);
            m_rows.insert(row, run.length, 0);
            std::copy_n(newRows + j, run.length, m_rows.begin() + row);
            endInsertRows();
            row += run.length;
            j += run.length;
        }
    }
    m_rows = std::move(rows);
    keepNewKeys();
    changedRows(changed);
    if (count() != before) Q_EMIT countChanged();
    return true;
}

void RowsModel::takeOver(QVector<int> rows, const RowIdentity &identity, int same)
{
    same = std::clamp(same, 0, int(std::min(m_rows.size(), rows.size())));
    m_generation = identity.generation();
    identity.rowKeys(rows, m_newKeys, m_newDigests);
    if (same == 0) {
        reset(std::move(rows));
        return;
    }
    const int before = count();
    std::copy_n(rows.constBegin(), same, m_rows.begin());
    if (before > same) {
        beginRemoveRows({}, same, before - 1);
        m_rows.resize(same);
        endRemoveRows();
    }
    const int after = int(rows.size());
    if (after > same) {
        beginInsertRows({}, same, after - 1);
        m_rows = std::move(rows);
        endInsertRows();
    } else {
        m_rows = std::move(rows);
    }
    keepNewKeys();
    if (count() != before) Q_EMIT countChanged();
}

int RowsModel::positionAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1;
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    const int at = positionAt(index.row());
    return at < 0 ? QVariant() : m_data(at, role);
}

QHash<int, QByteArray> RowsModel::roleNames() const
{
    return m_roles;
}
