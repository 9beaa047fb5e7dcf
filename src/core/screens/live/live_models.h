#pragma once

#include "records/model.h"
#include "screens/common/rows_model.h"

// The roles of the live screen's rows models: categories (name, countText, categoryId) and channels.
namespace LiveRoles {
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
QHash<int, QByteArray> names();
QVariant categoryData(const LiveCategory &c, int role);
QVariant channelData(const LiveChannel &c, int role);
} // namespace LiveRoles

// The programmes of one guide channel (epgList), with their times in the user's time format.
class EpgRowsModel : public RowsModel
{
    Q_OBJECT

public:
    enum Role { StartRole = Qt::UserRole + 1, StopRole, TitleRole, DescRole };
    explicit EpgRowsModel(QObject *parent = nullptr);

    void setProgrammes(QList<Epg> list);
    [[nodiscard]] const QList<Epg> &programmes() const { return m_list; }

private:
    QList<Epg> m_list;
};
