#pragma once

#include "records/model.h"

#include <QHash>
#include <QVariant>
#include <QVariantMap>

// The roles of the catch-up screens' rows models, and the records they hand from one screen to the next
// (QML passes them on as maps).
namespace CatchupRoles {
enum Role {
    NameRole = Qt::UserRole + 1, // categories and days: the name; channels: the channel's name
    CountRole, // categories and days: the count as text
    CategoryIdRole,
    NumRole, // channels: num
    IconRole, // channels: streamIcon ("" when none)
    TitleRole, // shows
    TimeRangeRole, // shows
};
QHash<int, QByteArray> names();
QVariant categoryData(const LiveCategory &c, int role);
QVariant channelData(const LiveChannel &c, int role);
QVariant showData(const Show &s, int role);
} // namespace CatchupRoles

namespace CatchupRecords {
// A record as a map of its columns and back (the back way gives none for a map that is not one).
QVariantMap channelMap(const LiveChannel &c);
std::optional<LiveChannel> channelOf(const QVariantMap &map);
QVariantMap categoryMap(const LiveCategory &c);
std::optional<LiveCategory> categoryOf(const QVariantMap &map);
// Keys "start", "end", "title", "timeRange".
QVariantMap showMap(const Show &s);
Show showOf(const QVariantMap &map);
} // namespace CatchupRecords
