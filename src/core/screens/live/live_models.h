#pragma once

#include "records/model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

class DbHelper;

// A view's rows over one of the shared lists, as positions into it. setRows resets the view only when
// the positions changed; otherwise it refreshes the shown values (a heart, a count) in place, so the
// view keeps its delegates and its scroll position.
class LiveRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Source { Categories, Channels };
    enum Role {
        NameRole = Qt::UserRole + 1,
        CountRole, // categories: totalChannel as text
        NumRole, // channels: num
        IconRole, // streamIcon ("" when none)
        FavRole, // isFav == 1
        RecentRole, // a "CONTINUE WATCHING" row
        EpgIdRole, // epgChannelId
        CategoryIdRole,
    };

    LiveRowsModel(Source source, DbHelper *db, QObject *parent = nullptr);

    void setDb(DbHelper *db);
    void setRows(QVector<int> rows);
    [[nodiscard]] const QVector<int> &rows() const { return m_rows; }
    [[nodiscard]] int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    Source m_source;
    QPointer<DbHelper> m_db;
    QVector<int> m_rows;
};

// The programmes of one guide channel (epgList), with "HH:mm" times.
class EpgRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { StartRole = Qt::UserRole + 1, StopRole, TitleRole, DescRole };
    using QAbstractListModel::QAbstractListModel;

    void setProgrammes(QList<Epg> list);
    [[nodiscard]] int count() const { return int(m_list.size()); }
    [[nodiscard]] const QList<Epg> &programmes() const { return m_list; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Epg> m_list;
};
