#pragma once

#include <QVector>
#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

// What changed in a list between two generations of its identity when a write touched a few rows (a
// heart, a played item): the rows before position `first` stayed where they were, the rows from `oldEnd`
// on moved by `shift`, the rows between went and `added` rows came at `first`. Every row that stayed
// keeps its key; of those, the rows at `shown` (positions after the write, ascending) show another value.
struct RowDelta
{
    int first = 0;
    int oldEnd = 0;
    int shift = 0;
    int added = 0;
    std::vector<int> shown;
};

// What a rows model needs to know of the list under its rows to update a view row by row: rows of
// equal key are the same row before and after a change (so the view keeps their delegates, the
// focused row and the scroll position), and a row's digest changes when what it shows changes.
class RowIdentity
{
public:
    virtual ~RowIdentity() = default;
    [[nodiscard]] virtual quint64 rowKey(int position) const = 0;
    [[nodiscard]] virtual quint64 rowDigest(int position) const = 0;
    // Keys and digests of many rows at once (an index overrides it with a loop over its arrays).
    virtual void rowKeys(
        const QVector<int> &positions, std::vector<quint64> &keys, std::vector<quint64> &digests) const
    {
        keys.resize(std::size_t(positions.size()));
        digests.resize(std::size_t(positions.size()));
        for (qsizetype i = 0; i < positions.size(); ++i) {
            keys[std::size_t(i)] = rowKey(positions[i]);
            digests[std::size_t(i)] = rowDigest(positions[i]);
        }
    }
    // Moves whenever a key or digest may have changed; 0 when unknown (always look). Rows given again at
    // the same non-zero generation are the rows shown: the model has nothing to tell.
    [[nodiscard]] virtual quint64 generation() const { return 0; }
    // What changed since the given generation, when it is the one just before this one and the change was
    // small; null otherwise (compare the keys).
    [[nodiscard]] virtual const RowDelta *deltaSince(quint64 generation) const
    {
        Q_UNUSED(generation);
        return nullptr;
    }
};

// Identity worked out by two functions of a position (short lists: categories, programmes, days).
class RowIdentityOf final : public RowIdentity
{
public:
    using Fn = std::function<quint64(int)>;
    RowIdentityOf(Fn key, Fn digest)
        : m_key(std::move(key))
        , m_digest(std::move(digest))
    { }
    [[nodiscard]] quint64 rowKey(int position) const override { return m_key(position); }
    [[nodiscard]] quint64 rowDigest(int position) const override { return m_digest(position); }

private:
    Fn m_key;
    Fn m_digest;
};
