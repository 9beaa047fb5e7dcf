/*
 * Turns one category, movie or series record into the value a view asks for by role. The rows
 * models look up the record at a position and pass it to categoryData() or itemData(). Both
 * itemData() overloads send ratings and watch positions through the same helpers, so the two kinds
 * follow one set of rules. No state is kept between calls.
 */
#include "screens/common/poster_rows.h"

#include "screens/common/list_index.h"

#include <algorithm>
#include <cmath>

namespace PosterRows {

QHash<int, QByteArray> names()
{
    return { { NameRole, "name" }, { CountRole, "countText" }, { CategoryIdRole, "categoryId" },
        { IconRole, "icon" }, { RatingRole, "rating" }, { FavRole, "fav" }, { RecentRole, "recent" },
        { ProgressRole, "progress" }, { KeyRole, "itemKey" } };
}

QVariant categoryData(const CategoryRecord &c, int role)
{
    switch (role) {
    case NameRole:
        return c.categoryName.value_or(QString());
    case CountRole:
        return QString::number(c.totalChannel);
    case CategoryIdRole:
        return c.categoryId.value_or(QString());
    default:
        // Categories share the role table of the tiles, so IconRole, for one, ends here with an
        // invalid QVariant.
        return {};
    }
}

QString ratingBadge(const QString &rating)
{
    bool ok = false;
    const double v = rating.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || rating.trimmed() == QStringLiteral("0")) return {};
    return QString::number(v, 'f', 1);
}

double progress(double position, double length)
{
    // Negated so that a NaN position also means no bar.
    if (!(position > 0)) return -1;
    // Started, but the length is unknown: an empty bar, and no division by zero.
    if (!(length > 0)) return 0;
    // 30 of 120 gives 0.25; 130 of 120 is held at 1.
    return std::clamp(position / length, 0.0, 1.0);
}

double progress(const MovieModel &m)
{
    return progress(m.recentlyWatched, m.movielength);
}

double progress(const SeriesModel &s)
{
    return progress(s.recentwatched, s.episodelength);
}

QVariant itemData(const MovieModel &m, int role)
{
    switch (role) {
    case NameRole:
        return m.name.toString();
    case CategoryIdRole:
        return m.categoryId.toString();
    case IconRole:
        return m.streamIcon.value_or(QString());
    case RatingRole:
        return ratingBadge(m.rating.value_or(QString()));
    case FavRole:
        return m.isFav == 1;
    case RecentRole:
        return m.categoryId == ListIndexCore::kRecent;
    case ProgressRole:
        return progress(m);
    case KeyRole:
        // A JavaScript number in QML is a double, exact for whole ids up to 2^53.
        return double(m.streamId);
    default:
        return {};
    }
}

QVariant itemData(const SeriesModel &s, int role)
{
    // Worked out once, so the title and RecentRole agree; a missing category id compares as empty
    // text.
    const bool recent = s.categoryId.value_or(QString()) == ListIndexCore::kRecent;
    switch (role) {
    case NameRole:
        return (recent ? s.episodeName : s.name).toString();
    case CategoryIdRole:
        return s.categoryId.value_or(QString());
    case IconRole:
        return s.cover.value_or(QString());
    case RatingRole:
        return ratingBadge(s.rating.value_or(QString()));
    case FavRole:
        return s.isFav == 1;
    case RecentRole:
        return recent;
    case ProgressRole:
        return progress(s);
    case KeyRole:
        return double(s.seriesId);
    default:
        return {};
    }
}

} // namespace PosterRows
