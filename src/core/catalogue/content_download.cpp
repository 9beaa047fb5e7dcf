#include "catalogue/content_download.h"

#include "catalogue/catalogue_json.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/content_kind.h"
#include "db/table_ops.h"
#include "net/http_client.h"
#include "net/player_api.h"
#include "util/off_thread.h"
#include "util/redact.h"
#include "util/work_progress.h"

#include <QBuffer>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>

#include <QCoro/QCoroFuture>

#include <algorithm>

using namespace Catalogue;

namespace {

// The fresh rows of an item list, with what the category step and the clean-up need from them.
template<typename Item> struct BuiltItems
{
    bool ok = false;
    QList<Item> rows; // fresh items, then their "ADDED" copies
    std::vector<qsizetype> order; // the order in which to write them; empty: as listed
    QList<qint64> staleCopyIds; // "RECENT" and "FAV" rows whose item is gone
    QHash<QString, int> perCategory; // fresh items per category id
    int all = 0;
    int added = 0;
};

// Builds the fresh rows of a decoded reply: user state of the stored copy carried over, category locks
// kept, the newest items copied as "ADDED". Runs on a background worker.
template<typename Item>
BuiltItems<Item> buildItems(
    CatalogueJson::Decoded<Item> decoded, const QList<Item> &copies, const QSet<QString> &lockedCategories)
{
    using K = ContentKind<Item>;
    BuiltItems<Item> out;
    if (!decoded.ok) return out;
    // Items, none of them usable: a server's error in list form (["error"], [{"error": ...}]), no
    // catalogue. Taking it for one would empty the catalogue and take the user's copies with it.
    if (decoded.items.isEmpty() && decoded.skipped > 0) {
        qCDebug(lcCatalogue) << K::itemsAction << "reply has no usable item";
        return out;
    }
    out.ok = true;
    WorkProgress::itemsRead(decoded.items.size());

    // The first copy of each item that a fresh row takes its state from, in stored order.
    QHash<qint64, const Item *> sources;
    for (const Item &c : copies) {
        const auto id = K::identity(c);
        if (id && K::takeOverFrom.contains(K::category(c)) && !sources.contains(*id)) sources.insert(*id, &c);
    }

    QList<Item> &rows = decoded.items;
    QSet<qint64> present;
    present.reserve(rows.size());
    for (Item &item : rows) {
        const qint64 id = *K::identity(item);
        present.insert(id);
        if (!sources.isEmpty()) {
            if (const Item *source = sources.value(id)) K::takeOver(item, *source);
        }
        const QString category = K::category(item);
        // A category locked by the parental control keeps its new items locked too.
        if (!lockedCategories.isEmpty() && lockedCategories.contains(category)) item.isLocked = 1;
        out.perCategory[category] += 1;
        if (category != kFav && category != kRecent && category != kAdded) ++out.all;
    }

    if constexpr (K::hasAddedCopies) {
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
                K::setCategory(copy, kAdded);
                rows.append(std::move(copy));
                order.push_back(rows.size() - 1);
            }
            out.added = kAddedCount;
        }
    }

    // A copy row lives as long as its item is in the catalogue. An empty list says nothing of the user's
    // items (a server between two states answers one), so their copies wait for a list without them.
    // Rows of a server category that read as ours (earlier versions stored its id as it came) are no
    // copies of the user's: they go.
    for (const QString &kind : { kRecent, kFav }) {
        for (const Item &c : copies) {
            if (K::category(c) != kind || !c.id) continue;
            const auto id = K::identity(c);
            const bool gone = !rows.isEmpty() && (!id || !present.contains(*id));
            const bool serverRow = !c.oldCategoryId.isEmpty() && isPseudoCategory(plainText(c.oldCategoryId));
            if (gone || serverRow) out.staleCopyIds.append(*c.id);
        }
    }
    out.rows = std::move(rows);
    return out;
}

template<typename Category>
Category pseudoCategory(
    const QString &key, const PseudoCategory &pseudo, int count, const QSet<QString> &locked)
{
    Category c;
    c.userid = key;
    c.categoryId = pseudo.id;
    c.categoryName = pseudo.name;
    c.parentId = 0;
    c.totalChannel = count;
    // "UNCATEGORIES" and "RECENTLY ADDED" can be locked like any server category; the lock stays.
    c.isLocked = locked.contains(pseudo.id) ? 1 : 0;
    return c;
}

struct Counts
{
    QHash<QString, int> perCategory;
    int all = 0, recent = 0, fav = 0, added = 0;

    [[nodiscard]] int of(const QString &pseudoId) const
    {
        if (pseudoId == kAll) return all;
        if (pseudoId == kRecent) return recent;
        if (pseudoId == kFav) return fav;
        if (pseudoId == kAdded) return added;
        return perCategory.value(pseudoId);
    }
};

// The category rows: pseudo categories in front, the server's categories that have items, "UNCATEGORIES"
// last. Runs on a background worker.
template<typename Item>
std::optional<QList<typename ContentKind<Item>::Category>> buildCategories(
    QByteArray body, const QString &key, const Counts &counts, const QSet<QString> &locked)
{
    using K = ContentKind<Item>;
    using Category = typename K::Category;
    const auto decoded = CatalogueJson::categories(std::move(body));
    if (!decoded.ok) return std::nullopt;
    // Entries, none with an id: a server's error in list form, not a list of categories.
    const bool anyId = std::any_of(decoded.items.cbegin(), decoded.items.cend(),
        [](const CategoryRecord &r) { return r.categoryId.has_value(); });
    if (!anyId && (decoded.skipped > 0 || !decoded.items.isEmpty())) {
        qCDebug(lcCatalogue) << K::categoriesAction << "reply has no usable category";
        return std::nullopt;
    }
    QList<Category> out;
    for (const PseudoCategory &pseudo : K::leadingCategories)
        out.append(pseudoCategory<Category>(key, pseudo, counts.of(pseudo.id), locked));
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
    out.append(pseudoCategory<Category>(key, kUncategorisedCategory, counts.of(kUncategorised), locked));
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

template<typename Item> QCoro::Task<int> run(DbConnection &connection, ContentDownload::Account account)
{
    using K = ContentKind<Item>;
    using Category = typename K::Category;
    const QString key = account.key;
    try {
        // 2. The items, fetched and decoded on a background worker while the stored rows are read.
        const QUrl itemsUrl = PlayerApi::actionUrl(
            account.server, account.user, account.password, QLatin1String(K::itemsAction));
        auto fetchItems = [itemsUrl, key]() -> std::optional<CatalogueJson::Decoded<Item>> {
            HttpResponse reply = fetch(itemsUrl);
            if (!answered(reply, K::itemsAction)) return std::nullopt;
            QByteArray body = reply.utf8();
            reply.body.clear(); // the decoder gets the only reference
            return K::decode(std::move(body), key);
        };
        auto decoding = offThread(std::move(fetchItems));
        // The categories' short request goes at the same time: it was a round trip after the write.
        const QUrl categoriesUrl = PlayerApi::actionUrl(
            account.server, account.user, account.password, QLatin1String(K::categoriesAction));
        auto fetchCategories = [categoriesUrl] {
            HttpResponse reply = fetch(categoriesUrl);
            return answered(reply, K::categoriesAction) ? std::optional(reply.utf8()) : std::nullopt;
        };
        auto categoriesFetch = offThread(std::move(fetchCategories));

        // 1. What the fresh rows take over: the copy rows and the category locks.
        const QList<Item> copies = co_await CatalogueStore::read<Item>(connection, K::itemTable, key, true);
        const QList<Category> storedCategories
            = co_await CatalogueStore::read<Category>(connection, K::categoryTable, key);
        QSet<QString> locked;
        for (const Category &c : storedCategories) {
            if (c.isLocked == 1 && c.categoryId) locked.insert(*c.categoryId);
        }

        // 3. The fresh rows, built on a background worker.
        std::optional<CatalogueJson::Decoded<Item>> decoded = co_await decoding;
        if (!decoded) co_return 0;
        auto buildRows = [decoded = std::move(*decoded), copies, locked]() mutable {
            return buildItems<Item>(std::move(decoded), copies, locked);
        };
        BuiltItems<Item> built = co_await offThread(std::move(buildRows));
        if (!built.ok) co_return 0;
        Counts counts;
        counts.perCategory = std::move(built.perCategory);
        counts.all = built.all;
        counts.added = built.added;
        // The copies left once the clean-up is done are counted in its transaction, before the fresh rows
        // (never "RECENT" or "FAV" rows) are written.
        auto replaceItems = connection.run(
            [key, rows = CatalogueStore::writerOf(std::move(built.rows), std::move(built.order)),
                stale = std::move(built.staleCopyIds)](SqliteDb &db) {
                std::pair<int, int> copyCounts;
                CatalogueStore::replace(db, K::itemTable, key, true, rows, stale, [&] {
                    copyCounts = { TableOps::countInCategory(db, K::itemTable, key, kRecent),
                        TableOps::countInCategory(db, K::itemTable, key, kFav) };
                });
                return copyCounts;
            });
        std::tie(counts.recent, counts.fav) = co_await replaceItems;

        // 4. and 5. The categories (fetched from the start), counted after the clean-up of the copies.
        const std::optional<QByteArray> categories = co_await categoriesFetch;
        if (!categories) co_return 0;
        auto buildCategoryRows = [body = *categories, key, counts, locked]() mutable {
            return buildCategories<Item>(std::move(body), key, counts, locked);
        };
        auto rows = co_await offThread(std::move(buildCategoryRows));
        if (!rows) co_return 0;
        co_await CatalogueStore::replace(
            connection, K::categoryTable, key, false, CatalogueStore::emitterOf(std::move(*rows)), {});
    } catch (const std::exception &e) {
        qCDebug(lcCatalogue).noquote()
            << K::itemsAction << "download failed:" << Redact::text(QString::fromUtf8(e.what()));
        co_return 0;
    } catch (...) {
        // Whatever it was, the run ends with its answer: a joined caller must never wait forever.
        qCDebug(lcCatalogue) << K::itemsAction << "download failed";
        co_return 0;
    }
    co_return 1;
}

} // namespace

namespace ContentDownload {

// A download of a kind started while one of that kind runs for the same account joins it and answers its
// result: two runs would interleave their deletes and inserts of the same rows. Another account's rows
// are others: its download runs on its own.
template<typename Item> QCoro::Task<int> download(DbConnection &connection, Account account)
{
    static QHash<QString, QFuture<int>> running;
    const QString key = account.key;
    if (const auto it = running.constFind(key); it != running.cend()) {
        const QFuture<int> joined = *it;
        co_return co_await joined;
    }
    QPromise<int> promise;
    promise.start();
    running.insert(key, promise.future());
    const int result = co_await run<Item>(connection, std::move(account));
    running.remove(key);
    promise.addResult(result);
    promise.finish();
    co_return result;
}

template<typename Item> std::optional<QList<Item>> freshRows(QByteArray body, const QString &key)
{
    BuiltItems<Item> built = buildItems<Item>(ContentKind<Item>::decode(std::move(body), key), {}, {});
    if (!built.ok) return std::nullopt;
    if (built.order.empty()) return std::move(built.rows);
    QList<Item> ordered;
    ordered.reserve(built.rows.size());
    for (const qsizetype i : built.order)
        ordered.append(built.rows.at(i));
    return ordered;
}

template<typename Item>
std::optional<QList<typename ContentKind<Item>::Category>> categoryRows(
    QByteArray body, const QString &key, const QHash<QString, int> &perCategory)
{
    Counts counts;
    counts.perCategory = perCategory;
    return buildCategories<Item>(std::move(body), key, counts, {});
}

template QCoro::Task<int> download<LiveChannel>(DbConnection &, Account);
template QCoro::Task<int> download<MovieModel>(DbConnection &, Account);
template QCoro::Task<int> download<SeriesModel>(DbConnection &, Account);
template std::optional<QList<LiveChannel>> freshRows<LiveChannel>(QByteArray, const QString &);
template std::optional<QList<MovieModel>> freshRows<MovieModel>(QByteArray, const QString &);
template std::optional<QList<SeriesModel>> freshRows<SeriesModel>(QByteArray, const QString &);
template std::optional<QList<LiveCategory>> categoryRows<LiveChannel>(
    QByteArray, const QString &, const QHash<QString, int> &);
template std::optional<QList<MovieCategory>> categoryRows<MovieModel>(
    QByteArray, const QString &, const QHash<QString, int> &);
template std::optional<QList<SeriesCategory>> categoryRows<SeriesModel>(
    QByteArray, const QString &, const QHash<QString, int> &);

} // namespace ContentDownload
