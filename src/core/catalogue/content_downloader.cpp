#include "catalogue/content_downloader.h"

#include "catalogue/catalogue_json.h"
#include "guide/epg_downloader.h"
#include "net/http_client.h"
#include "net/player_api.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/off_thread.h"
#include "util/redact.h"

#include <QBuffer>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

// How many of the newest movies or series get a "RECENTLY ADDED" copy.
constexpr int kAddedCount = 30;

// What makes the three kinds differ; the download itself is one design.
struct LiveKind
{
    using Item = LiveChannel;
    using Category = LiveCategory;
    static constexpr const char *itemsAction = "get_live_streams";
    static constexpr const char *categoriesAction = "get_live_categories";
    static inline const QString itemTable = QStringLiteral("LIVE_CHANNEL");
    static inline const QString categoryTable = QStringLiteral("LIVE_CATEGORY");
    static constexpr bool addedCopies = false;
    static constexpr bool startsGuide = true;

    static CatalogueJson::Decoded<Item> decode(QByteArray body, const QString &key)
    {
        return CatalogueJson::liveChannels(std::move(body), key);
    }
    // The server's id of the item: what a favourite or recently-watched copy is matched by.
    static std::optional<qint64> identity(const Item &i) { return i.streamId; }
    static QString category(const Item &i) { return i.categoryId.value_or(QString()); }
    static void takeOver(Item &fresh, const Item &fav)
    {
        fresh.isFav = fav.isFav;
        fresh.isLocked = fav.isLocked;
    }
};

struct MovieKind
{
    using Item = MovieModel;
    using Category = MovieCategory;
    static constexpr const char *itemsAction = "get_vod_streams";
    static constexpr const char *categoriesAction = "get_vod_categories";
    static inline const QString itemTable = QStringLiteral("MOVIES");
    static inline const QString categoryTable = QStringLiteral("MOVIES_CATEGORY");
    static constexpr bool addedCopies = true;
    static constexpr bool startsGuide = false;

    static CatalogueJson::Decoded<Item> decode(QByteArray body, const QString &key)
    {
        return CatalogueJson::movies(std::move(body), key);
    }
    static std::optional<qint64> identity(const Item &i) { return i.streamId; }
    static QString category(const Item &i) { return i.categoryId; }
    static void setAdded(Item &i) { i.categoryId = DbHelper::kAdded; }
    static void takeOver(Item &fresh, const Item &fav)
    {
        fresh.isFav = fav.isFav;
        fresh.isLocked = fav.isLocked;
        fresh.recentlyWatched = fav.recentlyWatched;
        fresh.movielength = fav.movielength;
    }
};

struct SeriesKind
{
    using Item = SeriesModel;
    using Category = SeriesCategory;
    static constexpr const char *itemsAction = "get_series";
    static constexpr const char *categoriesAction = "get_series_categories";
    static inline const QString itemTable = QStringLiteral("SERIES");
    static inline const QString categoryTable = QStringLiteral("SERIES_CATEGORY");
    static constexpr bool addedCopies = true;
    static constexpr bool startsGuide = false;

    static CatalogueJson::Decoded<Item> decode(QByteArray body, const QString &key)
    {
        return CatalogueJson::series(std::move(body), key);
    }
    static std::optional<qint64> identity(const Item &i) { return i.seriesId; }
    static QString category(const Item &i) { return i.categoryId.value_or(QString()); }
    static void setAdded(Item &i) { i.categoryId = DbHelper::kAdded; }
    static void takeOver(Item &fresh, const Item &fav)
    {
        fresh.isFav = fav.isFav;
        fresh.isLocked = fav.isLocked;
        fresh.recentwatched = fav.recentwatched;
        fresh.episodelength = fav.episodelength;
        fresh.episodeName = fav.episodeName;
        fresh.episodeId = fav.episodeId;
        fresh.sesasonId = fav.sesasonId;
    }
};

// The fresh rows of an item list, with what the category step and the clean-up need from them.
template<typename K> struct BuiltItems
{
    bool ok = false;
    QList<typename K::Item> rows; // fresh items, then their "ADDED" copies
    std::vector<qsizetype> order; // the order in which to write them; empty: as listed
    QList<qint64> staleCopyIds; // "RECENT" and "FAV" rows whose item is gone
    QHash<QString, int> perCategory; // fresh items per category id
    int all = 0;
    int added = 0;
};

// Builds the fresh rows of a reply: user state of the favourite copy carried over, category locks kept,
// the newest items copied as "ADDED". Runs on a background worker.
template<typename K>
BuiltItems<K> buildItems(QByteArray body, const QString &key, const QList<typename K::Item> &copies,
    const QSet<QString> &lockedCategories)
{
    using Item = typename K::Item;
    BuiltItems<K> out;
    auto decoded = K::decode(std::move(body), key);
    if (!decoded.ok) return out;
    out.ok = true;

    // The first "FAV" row of each item, in stored order.
    QHash<qint64, const Item *> favourites;
    for (const Item &c : copies) {
        const auto id = K::identity(c);
        if (id && K::category(c) == DbHelper::kFav && !favourites.contains(*id)) favourites.insert(*id, &c);
    }

    QList<Item> &rows = decoded.items;
    QSet<qint64> present;
    present.reserve(rows.size());
    for (Item &item : rows) {
        const qint64 id = *K::identity(item);
        present.insert(id);
        if (!favourites.isEmpty()) {
            if (const Item *fav = favourites.value(id)) K::takeOver(item, *fav);
        }
        const QString category = K::category(item);
        // A category locked by the parental control keeps its new items locked too.
        if (!lockedCategories.isEmpty() && lockedCategories.contains(category)) item.isLocked = 1;
        out.perCategory[category] += 1;
        if (category != DbHelper::kFav && category != DbHelper::kRecent && category != DbHelper::kAdded)
            ++out.all;
    }

    if constexpr (K::addedCopies) {
        if (rows.size() > kAddedCount) {
            // Newest first (highest id). Only indices are sorted and the rows written in their order: records
            // are large, and moving a hundred thousand of them around costs more than the sort.
            std::vector<std::pair<qint64, qsizetype>> byId;
            byId.reserve(size_t(rows.size()));
            for (qsizetype i = 0; i < rows.size(); ++i)
                byId.emplace_back(*K::identity(rows.at(i)), i);
            std::stable_sort(
                byId.begin(), byId.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            std::vector<qsizetype> &order = out.order;
            order.reserve(byId.size() + kAddedCount);
            for (const auto &entry : byId)
                order.push_back(entry.second);
            rows.reserve(rows.size() + kAddedCount);
            for (int i = 0; i < kAddedCount; ++i) {
                Item copy = rows.at(order[size_t(i)]);
                K::setAdded(copy);
                rows.append(std::move(copy));
                order.push_back(rows.size() - 1);
            }
            out.added = kAddedCount;
        }
    }

    // A copy row lives as long as its item is in the catalogue. Items are matched by the server's id:
    // the running number "num" is given afresh by the server in every reply, so it names another item
    // after any change of the list and cannot tell whether a favourite's item still exists.
    for (const QString &kind : { DbHelper::kRecent, DbHelper::kFav }) {
        for (const Item &c : copies) {
            const auto id = K::identity(c);
            if (K::category(c) == kind && c.id && (!id || !present.contains(*id)))
                out.staleCopyIds.append(*c.id);
        }
    }
    out.rows = std::move(rows);
    return out;
}

template<typename Category>
Category pseudoCategory(
    const QString &key, const QString &id, const QString &name, int count, const QSet<QString> &locked)
{
    Category c;
    c.userid = key;
    c.categoryId = id;
    c.categoryName = name;
    c.parentId = 0;
    c.totalChannel = count;
    // "UNCATEGORIES" and "RECENTLY ADDED" can be locked like any server category; the lock stays.
    c.isLocked = locked.contains(id) ? 1 : 0;
    return c;
}

struct Counts
{
    QHash<QString, int> perCategory;
    int all = 0, recent = 0, fav = 0, added = 0;
};

// The category rows: pseudo categories in front, the server's categories that have items, "UNCATEGORIES"
// last. Runs on a background worker.
template<typename K>
std::optional<QList<typename K::Category>> buildCategories(
    QByteArray body, const QString &key, const Counts &counts, const QSet<QString> &locked)
{
    using Category = typename K::Category;
    const auto decoded = CatalogueJson::categories(std::move(body));
    if (!decoded.ok) return std::nullopt;
    QList<Category> out;
    out.append(pseudoCategory<Category>(key, DbHelper::kAll, DbHelper::kAll, counts.all, locked));
    out.append(pseudoCategory<Category>(
        key, DbHelper::kRecent, QStringLiteral("CONTINUE WATCHING"), counts.recent, locked));
    out.append(
        pseudoCategory<Category>(key, DbHelper::kFav, QStringLiteral("FAVOURITES"), counts.fav, locked));
    if constexpr (K::addedCopies)
        out.append(pseudoCategory<Category>(
            key, DbHelper::kAdded, QStringLiteral("RECENTLY ADDED"), counts.added, locked));
    for (const CategoryRecord &r : decoded.items) {
        // A category without an id has no items (theirs would be "UNCATEGORIES"); one without items is left
        // out.
        if (!r.categoryId) continue;
        const int count = counts.perCategory.value(*r.categoryId);
        if (count == 0) continue;
        Category c { r };
        c.userid = key;
        c.totalChannel = count;
        c.isLocked = locked.contains(*r.categoryId) ? 1 : 0;
        out.append(c);
    }
    out.append(pseudoCategory<Category>(
        key, QString(), QStringLiteral("UNCATEGORIES"), counts.perCategory.value(QString()), locked));
    return out;
}

// GETs a list reply on the calling worker thread. The body is read as it arrives: a reply of tens of
// megabytes gathered by the network layer and read at the end costs hundreds of milliseconds in one
// piece, which must never happen on the user-interface thread.
HttpResponse fetch(const QUrl &url)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    HttpResponse reply = QCoro::waitFor(Http::download(url, &sink));
    reply.body = std::move(sink.buffer());
    return reply;
}

bool answered(const HttpResponse &reply, const char *action)
{
    if (reply.ok() && !reply.body.isEmpty()) return true;
    if (!reply.error.isEmpty())
        qCDebug(lcCatalogue).noquote() << action << "request failed:" << Redact::text(reply.error);
    else
        qCDebug(lcCatalogue) << action << "answered with status" << reply.status
                             << (reply.body.isEmpty() ? "and no body" : "");
    return false;
}

template<typename K> QCoro::Task<int> download(DbHelper &db)
{
    using Item = typename K::Item;
    using Category = typename K::Category;
    const auto &g = GlobalMethodsVarialbles::instance();
    const QString key = g.userInfo.recordid.value_or(QString());
    const QString server = g.serverInfo.serverurl.value_or(QString());
    const QString user = g.userInfo.username.value_or(QString());
    const QString pass = g.userInfo.password.value_or(QString());
    try {
        // 1. What the fresh rows take over: the copy rows and the category locks.
        const QList<Item> copies = co_await db.readCatalogue<Item>(K::itemTable, key, true);
        const QList<Category> storedCategories = co_await db.readCatalogue<Category>(K::categoryTable, key);
        QSet<QString> locked;
        for (const Category &c : storedCategories) {
            if (c.isLocked == 1 && c.categoryId) locked.insert(*c.categoryId);
        }

        // 2. and 3. The items, fetched, decoded and built on a background worker.
        const QUrl itemsUrl = PlayerApi::actionUrl(server, user, pass, QLatin1String(K::itemsAction));
        auto fetchItems = [itemsUrl, key, copies, locked] {
            HttpResponse reply = fetch(itemsUrl);
            if (!answered(reply, K::itemsAction)) return BuiltItems<K>();
            QByteArray body = reply.utf8();
            reply.body.clear(); // the decoder gets the only reference
            return buildItems<K>(std::move(body), key, copies, locked);
        };
        BuiltItems<K> built = co_await offThread(std::move(fetchItems));
        if (!built.ok) co_return 0;
        Counts counts;
        counts.perCategory = std::move(built.perCategory);
        counts.all = built.all;
        counts.added = built.added;
        co_await db.replaceItems(
            K::itemTable, key, std::move(built.rows), std::move(built.staleCopyIds), std::move(built.order));

        // 4. and 5. The categories, counted after the clean-up of the copies.
        const QUrl categoriesUrl
            = PlayerApi::actionUrl(server, user, pass, QLatin1String(K::categoriesAction));
        auto fetchCategories = [categoriesUrl] {
            HttpResponse reply = fetch(categoriesUrl);
            return answered(reply, K::categoriesAction) ? std::optional(reply.utf8()) : std::nullopt;
        };
        const std::optional<QByteArray> categories = co_await offThread(std::move(fetchCategories));
        if (!categories) co_return 0;
        counts.recent = co_await db.countRow(K::itemTable, key, DbHelper::kRecent);
        counts.fav = co_await db.countRow(K::itemTable, key, DbHelper::kFav);
        auto buildCategoryRows = [body = *categories, key, counts, locked]() mutable {
            return buildCategories<K>(std::move(body), key, counts, locked);
        };
        auto rows = co_await offThread(std::move(buildCategoryRows));
        if (!rows) co_return 0;
        co_await db.replaceCategories(K::categoryTable, key, std::move(*rows));
    } catch (const std::exception &e) {
        qCDebug(lcCatalogue).noquote()
            << K::itemsAction << "download failed:" << Redact::text(QString::fromUtf8(e.what()));
        co_return 0;
    } catch (...) {
        // Whatever it was, the run ends with its answer: a joined caller must never wait forever.
        qCDebug(lcCatalogue) << K::itemsAction << "download failed";
        co_return 0;
    }

    // 6. The guide follows a live download on its own; nobody waits for it.
    if constexpr (K::startsGuide) {
        auto guide = EpgDownloader::downloadEpg();
        Q_UNUSED(guide);
    }
    co_return 1;
}

// A download of a kind started while one of that kind runs joins it and answers its result: two runs
// would interleave their deletes and inserts of the same rows.
template<typename K> QCoro::Task<int> joinOrRun(DbHelper &db)
{
    static std::optional<QFuture<int>> running;
    if (running) co_return co_await *running;
    QPromise<int> promise;
    promise.start();
    running = promise.future();
    const int result = co_await download<K>(db);
    running.reset();
    promise.addResult(result);
    promise.finish();
    co_return result;
}

} // namespace

namespace ContentDownloader {

QCoro::Task<int> downloadLiveTV(DbHelper &db)
{
    co_return co_await joinOrRun<LiveKind>(db);
}

QCoro::Task<int> downloadMovies(DbHelper &db)
{
    co_return co_await joinOrRun<MovieKind>(db);
}

QCoro::Task<int> downloadSeries(DbHelper &db)
{
    co_return co_await joinOrRun<SeriesKind>(db);
}

} // namespace ContentDownloader
