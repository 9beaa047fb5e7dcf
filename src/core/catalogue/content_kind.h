#pragma once

// One description per kind of content (live channels, movies, series): its tables, the id that makes an
// item, its category columns, its pseudo categories and what a fresh row of a download takes over from
// the item's stored copy. Downloads, favourites, recently watched rows and the list loaders all work from
// it, so an operation written once over ContentKind<Item> serves every kind.
//
// An item is identified by the server's id (stream id for channels and movies, series id for series),
// never by the running number "num": servers number their lists 1..N afresh in every reply, so after a
// catalogue change the same number names another title, and a heart or a resume position would move to
// it.

#include "catalogue/catalogue_json.h"
#include "records/model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Catalogue {

// The pseudo category ids. Every category list of an account begins with "ALL", "RECENT" ("CONTINUE
// WATCHING"), "FAV" ("FAVOURITES") and, for movies and series, "ADDED" ("RECENTLY ADDED"), and ends with ""
// ("UNCATEGORIES"). "FAV", "RECENT" and "ADDED" rows are copies of an item's row in its own table.
inline const QString kAll = QStringLiteral("ALL");
inline const QString kRecent = QStringLiteral("RECENT");
inline const QString kFav = QStringLiteral("FAV");
inline const QString kAdded = QStringLiteral("ADDED");
inline const QString kUncategorised = QString();

struct PseudoCategory
{
    QString id;
    QString name;
};
inline const PseudoCategory kAllCategory { kAll, QStringLiteral("ALL") };
inline const PseudoCategory kRecentCategory { kRecent, QStringLiteral("CONTINUE WATCHING") };
inline const PseudoCategory kFavCategory { kFav, QStringLiteral("FAVOURITES") };
inline const PseudoCategory kAddedCategory { kAdded, QStringLiteral("RECENTLY ADDED") };
inline const PseudoCategory kUncategorisedCategory { kUncategorised, QStringLiteral("UNCATEGORIES") };

// "CONTINUE WATCHING" keeps at most this many rows per kind and account.
inline constexpr int kRecentLimit = 20;
// How many of the newest movies or series get a "RECENTLY ADDED" copy (when there are more than that).
inline constexpr int kAddedCount = 30;

// Whether an id is one of the pseudo category ids.
inline bool isPseudoCategory(const QString &id)
{
    return id.isEmpty() || id == kAll || id == kRecent || id == kFav || id == kAdded;
}

// A server's category id as it is stored. One that reads as a pseudo category id would make the server's
// items copies (kept and multiplied by every download) or merge its category with ours, so it is stored
// with a prefix; ids that already begin with the prefix get it too, so no two server ids meet.
inline const QString kServerCategoryPrefix = QStringLiteral("server:");
inline QString storedCategoryId(const QString &serverId)
{
    if (isPseudoCategory(serverId) || serverId.startsWith(kServerCategoryPrefix))
        return kServerCategoryPrefix + serverId;
    return serverId;
}

// The copy rows a download keeps: the user's favourites and what was watched.
inline bool isKeptCopy(const QString &categoryId)
{
    return categoryId == kFav || categoryId == kRecent;
}

template<typename Item> struct ContentKind;

template<> struct ContentKind<LiveChannel>
{
    using Item = LiveChannel;
    using Category = LiveCategory;
    static constexpr const char *label = "live";
    static inline const QString itemTable = QStringLiteral("LIVE_CHANNEL");
    static inline const QString categoryTable = QStringLiteral("LIVE_CATEGORY");
    static constexpr const char *itemsAction = "get_live_streams";
    static constexpr const char *categoriesAction = "get_live_categories";
    // The pseudo categories in front of the server's ones ("UNCATEGORIES" always comes last).
    static inline const QList<PseudoCategory> leadingCategories
        = { kAllCategory, kRecentCategory, kFavCategory };
    static constexpr bool hasAddedCopies = false;

    // The column of the server's id, and the id itself: what copies of an item are matched by.
    static inline const QString idColumn = QStringLiteral("streamId");
    static std::optional<qint64> identity(const Item &i) { return i.streamId; }
    static QString account(const Item &i) { return i.userid.value_or(QString()); }
    static void setAccount(Item &i, const QString &key) { i.userid = key; }
    static QString category(const Item &i) { return i.categoryId.value_or(QString()); }
    static void setCategory(Item &i, const QString &id) { i.categoryId = id; }

    // The copies a fresh row of a download takes its user state from, and that state.
    static inline const QStringList takeOverFrom = { kFav };
    static void takeOver(Item &fresh, const Item &copy)
    {
        fresh.isFav = copy.isFav;
        fresh.isLocked = copy.isLocked;
    }

    static CatalogueJson::Decoded<Item> decode(QByteArray body, const QString &key)
    {
        return CatalogueJson::liveChannels(std::move(body), key);
    }
};

template<> struct ContentKind<MovieModel>
{
    using Item = MovieModel;
    using Category = MovieCategory;
    static constexpr const char *label = "movies";
    static inline const QString itemTable = QStringLiteral("MOVIES");
    static inline const QString categoryTable = QStringLiteral("MOVIES_CATEGORY");
    static constexpr const char *itemsAction = "get_vod_streams";
    static constexpr const char *categoriesAction = "get_vod_categories";
    static inline const QList<PseudoCategory> leadingCategories
        = { kAllCategory, kRecentCategory, kFavCategory, kAddedCategory };
    static constexpr bool hasAddedCopies = true;

    static inline const QString idColumn = QStringLiteral("streamId");
    static std::optional<qint64> identity(const Item &i) { return i.streamId; }
    static QString account(const Item &i) { return plainText(i.userid); }
    static void setAccount(Item &i, const QString &key) { i.userid = key; }
    static QString category(const Item &i) { return plainText(i.categoryId); }
    static void setCategory(Item &i, const QString &id) { i.categoryId = id; }

    // A movie watched from its category has no "FAV" copy: its resume position lives on its "RECENT"
    // copy, and every row of the movie shows it again after a download.
    static inline const QStringList takeOverFrom = { kFav, kRecent };
    static void takeOver(Item &fresh, const Item &copy)
    {
        fresh.isFav = copy.isFav;
        fresh.isLocked = copy.isLocked;
        fresh.recentlyWatched = copy.recentlyWatched;
        fresh.movielength = copy.movielength;
    }

    static CatalogueJson::Decoded<Item> decode(QByteArray body, const QString &key)
    {
        return CatalogueJson::movies(std::move(body), key);
    }
};

template<> struct ContentKind<SeriesModel>
{
    using Item = SeriesModel;
    using Category = SeriesCategory;
    static constexpr const char *label = "series";
    static inline const QString itemTable = QStringLiteral("SERIES");
    static inline const QString categoryTable = QStringLiteral("SERIES_CATEGORY");
    static constexpr const char *itemsAction = "get_series";
    static constexpr const char *categoriesAction = "get_series_categories";
    static inline const QList<PseudoCategory> leadingCategories
        = { kAllCategory, kRecentCategory, kFavCategory, kAddedCategory };
    static constexpr bool hasAddedCopies = true;

    static inline const QString idColumn = QStringLiteral("seriesId");
    static std::optional<qint64> identity(const Item &i) { return i.seriesId; }
    static QString account(const Item &i) { return plainText(i.userid); }
    static void setAccount(Item &i, const QString &key) { i.userid = key; }
    static QString category(const Item &i) { return i.categoryId.value_or(QString()); }
    static void setCategory(Item &i, const QString &id) { i.categoryId = id; }

    static inline const QStringList takeOverFrom = { kFav };
    static void takeOver(Item &fresh, const Item &copy)
    {
        fresh.isFav = copy.isFav;
        fresh.isLocked = copy.isLocked;
        fresh.recentwatched = copy.recentwatched;
        fresh.episodelength = copy.episodelength;
        fresh.episodeName = copy.episodeName;
        fresh.episodeId = copy.episodeId;
        fresh.sesasonId = copy.sesasonId;
    }

    static CatalogueJson::Decoded<Item> decode(QByteArray body, const QString &key)
    {
        return CatalogueJson::series(std::move(body), key);
    }
};

// Two rows of a kind stand for the same item: same account, same server id.
template<typename Item> bool sameItem(const Item &a, const Item &b)
{
    using K = ContentKind<Item>;
    return K::account(a) == K::account(b) && K::identity(a) == K::identity(b);
}

template<typename Item> QVariant identityValue(const Item &item)
{
    const auto id = ContentKind<Item>::identity(item);
    return id ? QVariant(qlonglong(*id)) : QVariant();
}

} // namespace Catalogue
