#pragma once
// What the live benchmarks share: a big made-up catalogue of channels in categories, held the way a
// download leaves it, and a guide over its channels with a text of its own for every programme.
#include "catalogue/catalogue_store.h"
#include "guide/epg_guide.h"
#include "state/database_helper.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

namespace livebench {

inline const char *kWords[] = { "news", "sport", "movie", "kids", "music", "docu", "world", "prime", "one",
    "plus", "HD", "life", "star", "gold", "cinema", "live", "east", "west", "arena", "max" };

inline void fill(DbHelper &db, int channels, int categories)
{
    QRandomGenerator rng(7);
    db.liveCategories.clear();
    db.allLiveChannels.clear();
    for (const QString &pseudo : { QStringLiteral("ALL"), QStringLiteral("RECENT"), QStringLiteral("FAV") }) {
        LiveCategory c;
        c.categoryId = pseudo;
        c.categoryName = pseudo;
        c.userid = QStringLiteral("u");
        db.liveCategories << c;
    }
    for (int i = 1; i <= categories; ++i) {
        LiveCategory c;
        c.categoryId = QString::number(i);
        c.categoryName = QStringLiteral("Category %1").arg(i);
        c.userid = QStringLiteral("u");
        db.liveCategories << c;
    }
    // As the program reads it: with room for the copies a heart or a play appends.
    db.allLiveChannels.reserve(CatalogueStore::withRoomForCopies(channels));
    for (int i = 0; i < channels; ++i) {
        LiveChannel c;
        c.id = i + 1;
        c.userid = QStringLiteral("u");
        c.num = i + 1;
        c.name = QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(kWords[rng.bounded(20)]), QLatin1String(kWords[rng.bounded(20)]))
                     .arg(i);
        c.streamId = i + 1;
        c.epgChannelId = QStringLiteral("ch%1").arg(i);
        c.categoryId = QString::number(1 + rng.bounded(categories));
        c.oldCategoryId = *c.categoryId;
        db.allLiveChannels << c;
    }
    db.touchLiveChannels();
}

// `programmes` half-hour programmes spread over the channels, from yesterday on, in start order.
inline EpgGuide guide(int channels, int programmes)
{
    QList<Epg> rows;
    rows.reserve(programmes);
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < programmes; ++i) {
        Epg e;
        e.userid = QStringLiteral("u");
        e.channel = QStringLiteral("ch%1").arg(i % channels);
        e.start = start.addSecs(1800 * (i / channels));
        e.stop = e.start.addSecs(1800);
        e.title = QStringLiteral("Programme %1").arg(i);
        e.desc = QStringLiteral("What happens in programme %1 of channel %2").arg(i).arg(i % channels);
        rows << e;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Epg &a, const Epg &b) { return a.start < b.start; });
    return EpgGuide::fromList(rows);
}

} // namespace livebench
