#include "screens/movies/movie_rows.h"

namespace MovieRows {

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
        if (own < 0 && !ListIndexCore::isCopyCategory(m.categoryId.toString())) own = i;
        if (copy < 0) copy = i;
    }
    return own >= 0 ? own : copy;
}

ListQuery gridQuery(const QString &search, const QString &categoryId, int sort)
{
    return { search, categoryId, sort };
}

} // namespace MovieRows
