/*
 * Turns categories, channels and shows into role values for rows models and into maps that go from
 * screen to screen. A data function answers a role its record lacks with an invalid QVariant,
 * which lets the three kinds share one role table. Channels and categories pass through their own
 * column form and come back as an optional, while a show is written and read key by key.
 */
#include "screens/catchup/catchup_models.h"

namespace CatchupRoles {

QHash<int, QByteArray> names()
{
    return { { NameRole, "name" }, { CountRole, "countText" }, { CategoryIdRole, "categoryId" },
        { NumRole, "num" }, { IconRole, "icon" }, { TitleRole, "title" }, { TimeRangeRole, "timeRange" } };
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

QVariant channelData(const LiveChannel &c, int role)
{
    switch (role) {
    case NameRole:
        return c.name.value_or(QString());
    case NumRole:
        // The test is whether num is set, not whether it is nonzero, so channel 0 shows "0".
        return c.num ? QString::number(*c.num) : QString();
    case IconRole:
        return c.streamIcon.value_or(QString());
    case CategoryIdRole:
        return c.categoryId.value_or(QString());
    default:
        return {};
    }
}

QVariant showData(const Show &s, int role)
{
    switch (role) {
    case TitleRole:
        return s.title;
    case TimeRangeRole:
        return s.timeRange;
    default:
        return {};
    }
}

} // namespace CatchupRoles

namespace CatchupRecords {

QVariantMap channelMap(const LiveChannel &c)
{
    return c.toMap().toRow().toVariantMap();
}

std::optional<LiveChannel> channelOf(const QVariantMap &map)
{
    // An empty map stands for no channel, as CatchupPlayerScreen::channel() returns it. A
    // ConversionError means none too; other exceptions pass through.
    if (map.isEmpty()) return std::nullopt;
    try {
        return LiveChannel::fromMap(SqlRow::fromMap(map));
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}

QVariantMap categoryMap(const LiveCategory &c)
{
    return c.toMap().toRow().toVariantMap();
}

std::optional<LiveCategory> categoryOf(const QVariantMap &map)
{
    if (map.isEmpty()) return std::nullopt;
    try {
        return LiveCategory::fromMap(SqlRow::fromMap(map));
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}

QVariantMap showMap(const Show &s)
{
    return { { QStringLiteral("start"), s.start }, { QStringLiteral("end"), s.end },
        { QStringLiteral("title"), s.title }, { QStringLiteral("timeRange"), s.timeRange } };
}

// Does not fail: a missing key reads as an empty string, so an empty map gives a show with empty
// texts.
Show showOf(const QVariantMap &map)
{
    Show s;
    s.start = map.value(QStringLiteral("start")).toString();
    s.end = map.value(QStringLiteral("end")).toString();
    s.title = map.value(QStringLiteral("title")).toString();
    s.timeRange = map.value(QStringLiteral("timeRange")).toString();
    return s;
}

} // namespace CatchupRecords
