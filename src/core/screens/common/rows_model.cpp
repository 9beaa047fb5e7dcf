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
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    keepNewKeys();
    endResetModel();
    if (count() != before) Q_EMIT countChanged();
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
    m_generation = generation;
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
    const auto stays = [&](std::size_t oldRow, std::size_t newRow) {
        m_rows[qsizetype(oldRow)] = rows[qsizetype(newRow)];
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
                m_rows[qsizetype(head + i++)] = -1;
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
