#include "screens/live/live_models.h"

#include "session/global_methods_variables.h"
#include "state/database_helper.h"

LiveRowsModel::LiveRowsModel(Source source, DbHelper *db, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(source)
    , m_db(db)
{ }

void LiveRowsModel::setDb(DbHelper *db)
{
    beginResetModel();
    m_db = db;
    m_rows.clear();
    endResetModel();
    Q_EMIT countChanged();
}

void LiveRowsModel::setRows(QVector<int> rows)
{
    if (rows == m_rows) {
        if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    Q_EMIT countChanged();
}

int LiveRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LiveRowsModel::data(const QModelIndex &index, int role) const
{
    if (!m_db || !index.isValid() || index.row() >= m_rows.size()) return {};
    const int at = m_rows.at(index.row());
    if (m_source == Categories) {
        if (at >= m_db->liveCategories.size()) return {};
        const LiveCategory &c = m_db->liveCategories.at(at);
        switch (role) {
        case NameRole:
            return c.categoryName.value_or(QString());
        case CountRole:
            return QString::number(c.totalChannel);
        case CategoryIdRole:
            return c.categoryId.value_or(QString());
        default:
            return {};
        }
    }
    if (at >= m_db->allLiveChannels.size()) return {};
    const LiveChannel &c = m_db->allLiveChannels.at(at);
    switch (role) {
    case NameRole:
        return c.name.value_or(QString());
    case NumRole:
        return c.num ? QString::number(*c.num) : QString();
    case IconRole:
        return c.streamIcon.value_or(QString());
    case FavRole:
        return c.isFav == 1;
    case RecentRole:
        return c.categoryId == DbHelper::kRecent;
    case EpgIdRole:
        return c.epgChannelId.value_or(QString());
    case CategoryIdRole:
        return c.categoryId.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveRowsModel::roleNames() const
{
    return { { NameRole, "name" }, { CountRole, "countText" }, { NumRole, "num" }, { IconRole, "icon" },
        { FavRole, "fav" }, { RecentRole, "recent" }, { EpgIdRole, "epgId" },
        { CategoryIdRole, "categoryId" } };
}

void EpgRowsModel::setProgrammes(QList<Epg> list)
{
    const auto same = [&] {
        if (list.size() != m_list.size()) return false;
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).start != m_list.at(i).start || list.at(i).channel != m_list.at(i).channel
                || list.at(i).title != m_list.at(i).title)
                return false;
        }
        return true;
    };
    if (same()) return;
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
    Q_EMIT countChanged();
}

int EpgRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_list.size());
}

QVariant EpgRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.size()) return {};
    const Epg &e = m_list.at(index.row());
    switch (role) {
    case StartRole:
        return epgDateConvert(e.start);
    case StopRole:
        return epgDateConvert(e.stop);
    case TitleRole:
        return e.title.value_or(QString());
    case DescRole:
        return e.desc.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> EpgRowsModel::roleNames() const
{
    return { { StartRole, "start" }, { StopRole, "stop" }, { TitleRole, "title" }, { DescRole, "desc" } };
}
