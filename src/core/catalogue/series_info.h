#pragma once

#include "records/model.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The seasons and episodes of one series as the server's "get_series_info" reply gives them. Nothing of
// it is stored; the information screen and the series player hold it while the series is open.
//
// Read tolerantly, as real servers send it: "episodes" as an object keyed by season (kept in the reply's
// order, not sorted) or as a list of season lists; an episode's "id" and "season" as text or number;
// "info" as an object, an empty list or missing. A season key that is not a number still gets its tab.
// One unreadable episode (not an object, no usable id) is left out, not the series.
struct SeriesInfo
{
    // The reply was a JSON object with "episodes". False for an empty body, a body that is not JSON,
    // another kind of reply (a login refusal, a list) and an object without "episodes".
    bool readable = false;
    QString backdrop;
    // categoryId: the season key; categoryName: "Season " + key; totalChannel: its episodes read.
    QList<SeriesCategory> seasons;
    // Season after season, in the reply's order.
    QList<Episode> episodes;
    // Episodes left out as unreadable.
    int skipped = 0;
};

namespace SeriesInfoReader {

// Never throws. The episodes take the series id and account given.
SeriesInfo read(const QByteArray &body, qint64 seriesId, const QString &userid);

} // namespace SeriesInfoReader
