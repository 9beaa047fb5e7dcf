#include "screens/movies/movie_rows.h"

#include <cmath>

namespace MovieRows {

QHash<int, QByteArray> names()
{
    return { { NameRole, "name" }, { CountRole, "countText" }, { CategoryIdRole, "categoryId" },
        { IconRole, "icon" }, { RatingRole, "rating" }, { FavRole, "fav" }, { RecentRole, "recent" },
        { ProgressRole, "progress" }, { StreamIdRole, "streamId" } };
}

QVariant categoryData(const MovieCategory &c, int role)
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

QString ratingBadge(const QString &rating)
{
    bool ok = false;
    const double v = rating.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || rating.trimmed() == QStringLiteral("0")) return {};
    return QString::number(v, 'f', 1);
}

double progress(const MovieModel &m)
{
    if (!(m.recentlyWatched > 0)) return -1;
    if (!(m.movielength > 0)) return 0;
    return std::clamp(m.recentlyWatched / m.movielength, 0.0, 1.0);
}

QVariant movieData(const MovieModel &m, int role)
{
    switch (role) {
    case NameRole:
        return m.name;
    case CategoryIdRole:
        return m.categoryId;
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
    case StreamIdRole:
        return double(m.streamId);
    default:
        return {};
    }
}

int find(const QList<MovieModel> &list, const QString &categoryId, qint64 streamId)
{
    // The row itself; when it went (a favourite removed on the information screen takes its "FAV" row
    // with it), the movie's own row, else any copy of it.
    int own = -1;
    int copy = -1;
    for (int i = 0; i < list.size(); ++i) {
        const MovieModel &m = list.at(i);
        if (m.streamId != streamId) continue;
        if (m.categoryId == categoryId) return i;
        if (own < 0 && !ListIndexCore::isCopyCategory(m.categoryId)) own = i;
        if (copy < 0) copy = i;
    }
    return own >= 0 ? own : copy;
}

ListQuery gridQuery(const QString &search, const QString &categoryId, int sort)
{
    return { search, categoryId, sort };
}

} // namespace MovieRows
