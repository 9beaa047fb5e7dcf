#pragma once

#include "screens/common/row_identity.h"

#include <QAbstractListModel>
#include <QTimer>
#include <QVector>

#include <functional>
#include <vector>

// A view's rows over one loaded list, as positions into it (see ListIndex), with the count and whether
// the list is still loading (views show a spinner until it is not).
//
// setRows() tells the view only what changed: rows whose key left are removed, new keys inserted, rows
// whose digest moved changed, so a heart, a removed "CONTINUE WATCHING" row or a played channel keeps
// the view's delegates, its focused row and its scroll position. A large change (another category, a
// new search, another sort) replaces all the rows in two signals (all removed, all inserted): cheaper
// there than many row signals, and unlike a reset it lets the view reuse its delegates.
class RowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    // The value of a role for the row at a position of the list under the model.
    using Data = std::function<QVariant(int position, int role)>;

    RowsModel(QHash<int, QByteArray> roles, Data data, QObject *parent = nullptr);

    void setRows(QVector<int> rows, const RowIdentity &identity);
    // Moves the rows to another list under another identity (the first rows of a list shown while the
    // whole list loads, then the whole list): the first `same` rows stay the rows shown, only at their new
    // positions, so the view keeps their delegates, its current row and its scroll position; the rows
    // after them go and the new rows after them come.
    void takeOver(QVector<int> rows, const RowIdentity &identity, int same);
    // No rows (the list under the model went away).
    void clear();
    [[nodiscard]] const QVector<int> &rows() const { return m_rows; }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    // The position in the list of a shown row, -1 outside.
    [[nodiscard]] Q_INVOKABLE int positionAt(int row) const;

    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool loading);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Beyond these the change counts as large: the rows compared pairwise (both sides of the part that
    // differs, multiplied) and the separate blocks of inserted or removed rows.
    static constexpr qsizetype kMostCompared = 1 << 16;
    static constexpr int kMostBlocks = 16;

Q_SIGNALS:
    void countChanged();
    void loadingChanged();
    // All the rows were replaced (a large change): a view goes back to its first row, as after a reset.
    void rowsReplaced();

private:
    // Shows the rows whose keys and digests are in m_newKeys and m_newDigests.
    void reset(QVector<int> rows);
    void changedRows(const std::vector<int> &rows);
    // Follows a small write the identity describes from the rows shown (no key compared): false, with
    // nothing told, when the rows are not what that write makes of the rows shown.
    bool followDelta(QVector<int> &rows, const RowIdentity &identity, const RowDelta &delta);
    // The new keys become the shown ones; the old buffers are kept for the next comparison.
    void keepNewKeys();
    void growSpareKeys();

    QHash<int, QByteArray> m_roles;
    Data m_data;
    QVector<int> m_rows;
    std::vector<quint64> m_keys;
    std::vector<quint64> m_digests;
    std::vector<quint64> m_newKeys;
    std::vector<quint64> m_newDigests;
    QTimer m_growSpare;
    quint64 m_generation = 0;
    bool m_loading = true;
};
