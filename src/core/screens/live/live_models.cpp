/*
 * Turns channel, category and programme records into the values views ask for by role. The live
 * screen's row models call the two data functions with a record they looked up themselves, while
 * the programme model owns its list and reads it by position. A new programme list is stored first
 * and then announced through setRows, with hashes that tell which rows are the same and which
 * changed.
 */
#include "screens/live/live_models.h"

#include "session/global_methods_variables.h"
#include "state/database_helper.h"

#include <QHashFunctions>

#include <numeric>

namespace LiveRoles {

QHash<int, QByteArray> names()
{
    return { { NameRole, "name" }, { CountRole, "countText" }, { NumRole, "num" }, { IconRole, "icon" },
        { FavRole, "fav" }, { RecentRole, "recent" }, { EpgIdRole, "epgId" },
        { CategoryIdRole, "categoryId" } };
}

QVariant categoryData(const LiveCategory &c, int role)
{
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

// A role that only categories have, such as CountRole, falls to the default and gives an invalid
// QVariant.
QVariant channelData(const LiveChannel &c, int role)
{
    switch (role) {
    case NameRole:
        return c.name.value_or(QString());
    case NumRole:
        // A missing number gives empty text, while a stored 0 still reads "0".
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

} // namespace LiveRoles

EpgRowsModel::EpgRowsModel(QObject *parent)
    : RowsModel(
        { { StartRole, "start" }, { StopRole, "stop" }, { TitleRole, "title" }, { DescRole, "desc" } },
        [this](int at, int role) -> QVariant {
            // The base class receives this reader before m_list is constructed, so it may only run
            // once construction is over.
            const Epg &e = m_list.at(at);
            switch (role) {
            case StartRole:
                return GlobalMethodsVarialbles::instance().epgDateConvert(e.start);
            case StopRole:
                return GlobalMethodsVarialbles::instance().epgDateConvert(e.stop);
            case TitleRole:
                return e.title.value_or(QString());
            case DescRole:
                return e.desc.value_or(QString());
            default:
                return {};
            }
        },
        parent)
{
    // The rows stay; only their times read differently.
    connect(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::timeFormatChanged, this, [this] {
        // Without the guard an empty model would ask for index(-1); with 3 rows the range is 0 to
        // 2.
        if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), { StartRole, StopRole });
    });
}

void EpgRowsModel::setProgrammes(QList<Epg> list)
{
    // Stored before setRows, since the reader and both hashes look positions up in m_list.
    m_list = std::move(list);
    QVector<int> rows(m_list.size());
    std::iota(rows.begin(), rows.end(), 0);
    // A programme is its channel and start; what it shows is its title, description and end.
    const RowIdentityOf identity(
        [this](int at) {
            const Epg &e = m_list.at(at);
            return quint64(qHashMulti(0, e.channel, e.start));
        },
        [this](int at) {
            const Epg &e = m_list.at(at);
            // The end is hashed as stored, not as displayed, so a new time format leaves this hash
            // unchanged and needs its own dataChanged.
            return quint64(qHashMulti(0, e.title.value_or(QString()), e.desc.value_or(QString()), e.stop));
        });
    setRows(std::move(rows), identity);
}
