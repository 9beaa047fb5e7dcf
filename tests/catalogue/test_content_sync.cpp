// Catalogue downloads against the demo server and a real database file: what is stored, what the user's
// favourites, history and locks keep, and what faults leave behind.
#include "catalogue_fixture.h"
#include "net/http_client.h"
#include "screens/common/navigator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace CatalogueFixture;

namespace {

// The test tables use it as a data column. The switches in info(), download() and listLoaders()
// each list all three values, so a further kind needs a case in each of them.
enum class Kind { Live, Movies, Series };

// The names of one kind's tables, actions and the columns that make its identity and user state.
struct KindInfo
{
    // The names are pasted into SQL text with arg(), so they must match the schema. idColumn is
    // the column in the database, while idKey is the field in the server's JSON, such as streamId
    // against stream_id.
    QString items, categories, itemsAction, categoriesAction, idColumn, idKey;
    QStringList state; // columns taken over from a favourite copy, besides isFav and isLocked
    bool added; // gets "RECENTLY ADDED" copies
};

// The braces fill KindInfo by position, so a new field or a changed order there must be followed
// in all three cases. The empty result at the end is reached only by a value outside the enum.
KindInfo info(Kind k)
{
    switch (k) {
    case Kind::Live:
        return { "LIVE_CHANNEL", "LIVE_CATEGORY", "get_live_streams", "get_live_categories", "streamId",
            "stream_id", {}, false };
    case Kind::Movies:
        return { "MOVIES", "MOVIES_CATEGORY", "get_vod_streams", "get_vod_categories", "streamId",
            "stream_id", { "recentlyWatched", "movielength" }, true };
    case Kind::Series:
        // These names are also keys into result maps, so they must be spelt exactly as the columns
        // are. Series use "recentwatched" where movies use "recentlyWatched", and a wrong key
        // would read as an empty value instead of failing.
        return { "SERIES", "SERIES_CATEGORY", "get_series", "get_series_categories", "seriesId", "series_id",
            { "recentwatched", "episodelength", "episodeName", "episodeId", "sesasonId" }, true };
    }
    return {};
}

// Blocks until the download task has finished. The tests expect 1 for success and 0 for failure;
// -1 matches neither, so an unhandled kind cannot pass for an expected failure.
int download(Kind k, DbHelper &db)
{
    switch (k) {
    case Kind::Live:
        return wait(db.downloadLiveTV());
    case Kind::Movies:
        return wait(db.downloadMovies());
    case Kind::Series:
        return wait(db.downloadSeries());
    }
    return -1;
}

// A server's list reply, read independently of the downloader.
QJsonArray serverList(const QString &baseUrl, const QString &action)
{
    // This is a real request, which the server sees like one from the downloader. A reply that is
    // not a JSON array comes back as an empty list, so callers compare sizes too.
    const QUrl url(baseUrl + QStringLiteral("/player_api.php?username=demo&password=demo&action=") + action);
    const HttpResponse r = wait(Http::get(url));
    return QJsonDocument::fromJson(r.body).array();
}

QString text(const QJsonValue &v)
{
    return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toInteger()) : QString();
}

// Leaves out the copies and returns the catalogue's own rows in the order they were stored. Items
// without a category have '' and are included, but a NULL categoryId would be dropped, because NOT
// IN is not true for NULL.
QList<QVariantMap> items(const KindInfo &k)
{
    return query(
        QStringLiteral("SELECT * FROM %1 WHERE categoryId NOT IN ('FAV','RECENT','ADDED') ORDER BY id")
            .arg(k.items));
}

// A NULL value and a column name that does not exist both turn into an empty string here. Where
// that difference matters, a test has to look at the QVariant itself.
QStringList column(const QList<QVariantMap> &rows, const QString &name)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.value(name).toString();
    return out;
}

// Inserts a copy of an item row as a "FAV" or "RECENT" row with changed values.
void addCopy(
    const KindInfo &k, const QVariantMap &item, const QString &category, const QVariantMap &changes = {})
{
    ColumnMap row;
    for (auto it = item.cbegin(); it != item.cend(); ++it) {
        // The copy must not bring the source row's primary key along; without it the database
        // gives the new row an id of its own.
        if (it.key() == QLatin1String("id")) continue;
        // Only columns the item already has are taken from changes. A misspelt name there is
        // ignored without an error, and the copy keeps the item's value.
        row.insert(it.key(), changes.contains(it.key()) ? changes.value(it.key()) : it.value());
    }
    // The category is set in a second pass, after the changes, so the category argument wins even
    // when changes holds a categoryId.
    QVariantMap fixed { { "categoryId", category } };
    ColumnMap withCategory;
    for (int i = 0; i < row.keys().size(); ++i)
        withCategory.insert(row.keys().at(i),
            fixed.contains(row.keys().at(i)) ? fixed.value(row.keys().at(i)) : row.values().at(i));
    // A helper of its own does the insert, so the lists held by the test's DbHelper are not
    // involved and the copy is simply a stored row.
    DbHelper db;
    wait(db.insertCommon(k.items, QList<ColumnMap> { withCategory }));
}

// There is no filter by account, so this suits tests with one account in the database; the rows of
// two would be mixed.
QStringList categoryIds(const KindInfo &k)
{
    return column(query(QStringLiteral("SELECT categoryId FROM %1 ORDER BY id").arg(k.categories)),
        QStringLiteral("categoryId"));
}

// Gives -1 when the category has no row, so a check for 0 also proves that the row exists. Like
// categoryIds() it looks across all accounts and takes the first match.
qint64 categoryTotal(const KindInfo &k, const QString &id)
{
    const auto rows
        = query(QStringLiteral("SELECT totalChannel FROM %1 WHERE categoryId=?").arg(k.categories), { id });
    return rows.isEmpty() ? -1 : rows.first().value(QStringLiteral("totalChannel")).toLongLong();
}

} // namespace

// Needed so that Kind can travel in a QVariant, which is how QTest::addColumn and QFETCH pass it.
// It stands outside the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Kind)

class TestContentSync : public QObject
{
    Q_OBJECT

    DemoServer m_server;

private Q_SLOTS:
    // One server serves the whole class, so its request log grows across the tests. If it does not
    // start, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void init()
    {
        // Runs before each test function and again before each of its data rows. Function name and
        // data tag together give each run a database name of its own, so no row starts with
        // another's catalogue.
        freshDatabase(QTest::currentTestFunction() + QStringLiteral("-") + QTest::currentDataTag());
        activate(m_server.baseUrl());
        // Guide downloads are looked at in their own cases; elsewhere they would outlive the test.
        GlobalMethodsVarialbles::instance().epgSourceUrl.clear();
        // The time-out is shared by the whole process, and some tests below lower it to 1500 ms.
        // Resetting it here keeps that from reaching the next test, even when the earlier one
        // stopped at a failed check.
        Http::setTimeoutMs(Http::kDefaultTimeoutMs);
    }

    // Live TV: the channels in the server's order, the categories that have channels between the pseudo
    // ones, the counts, and the guide download started afterwards.
    void liveCatalogue()
    {
        auto &g = GlobalMethodsVarialbles::instance();
        // init() has cleared the guide address, so it must be set again before the download for
        // the guide to be fetched.
        g.epgSourceUrl = m_server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo");
        const KindInfo k = info(Kind::Live);
        DbHelper db;
        QCOMPARE(download(Kind::Live, db), 1);

        const QJsonArray channels = serverList(m_server.baseUrl(), k.itemsAction);
        const auto rows = items(k);
        QCOMPARE(rows.size(), channels.size());
        QHash<QString, int> perCategory;
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject o = channels.at(i).toObject();
            const QVariantMap &r = rows.at(i);
            QCOMPARE(r.value("streamId").toLongLong(), o.value("stream_id").toInteger());
            QCOMPARE(r.value("name").toString(), o.value("name").toString());
            QCOMPARE(r.value("num").toLongLong(), o.value("num").toInteger());
            QCOMPARE(r.value("categoryId").toString(), text(o.value("category_id")));
            QCOMPARE(r.value("oldCategoryId").toString(), text(o.value("category_id")));
            QCOMPARE(r.value("epgChannelId").toString(), text(o.value("epg_channel_id")));
            // The text comparison above cannot tell NULL from an empty string, as both read as "".
            // This check demands a stored empty string for channels without a guide id.
            QVERIFY(!r.value("epgChannelId").isNull());
            QCOMPARE(r.value("userid").toString(), activeKey());
            // None of these flags is negative, so a sum of 0 means that all three are 0: a first
            // download has no user state to bring in.
            QCOMPARE(
                r.value("isFav").toInt() + r.value("isLocked").toInt() + r.value("recentlyWatchedId").toInt(),
                0);
            perCategory[text(o.value("category_id"))] += 1;
        }
        // Guards the test data. Without such channels the "UNCATEGORIES" count below would not be
        // exercised.
        QVERIFY2(perCategory.value(QString()) > 0, "the demo catalogue has channels without a category");

        // The expected order is the pseudo categories, then the server's categories in its own
        // order, and the empty id last. A server category without channels is not expected at all.
        QStringList expected { "ALL", "RECENT", "FAV" };
        for (const QJsonValue &c : serverList(m_server.baseUrl(), k.categoriesAction)) {
            const QString id = text(c.toObject().value("category_id"));
            if (perCategory.value(id) > 0) expected << id;
        }
        expected << QString();
        QCOMPARE(categoryIds(k), expected);
        QCOMPARE(categoryTotal(k, "ALL"), rows.size());
        QCOMPARE(categoryTotal(k, "RECENT"), 0);
        QCOMPARE(categoryTotal(k, "FAV"), 0);
        // perCategory also has an entry under the empty id, so this loop covers "UNCATEGORIES"
        // along with the server's categories.
        for (auto it = perCategory.cbegin(); it != perCategory.cend(); ++it)
            QCOMPARE(categoryTotal(k, it.key()), it.value());
        const auto names
            = column(query("SELECT categoryName FROM LIVE_CATEGORY ORDER BY id"), "categoryName");
        QCOMPARE(names.mid(0, 3), QStringList({ "ALL", "CONTINUE WATCHING", "FAVOURITES" }));
        QCOMPARE(names.last(), QStringLiteral("UNCATEGORIES"));

        // The guide follows on its own.
        QTRY_VERIFY_WITH_TIMEOUT(g.allEpg.size() > 0, 30000);
        // The guide is loaded after downloadLiveTV() has already answered, hence the polling
        // above. By the time the list in memory is filled, the stored programmes must match it in
        // number.
        QCOMPARE(count("EPG", "userid=?", { activeKey() }), g.allEpg.size());
    }

    // Movies and series: more than 30 items are stored newest first (highest id) with 30 "ADDED" copies;
    // 30 or fewer keep the server's order and get none.
    void newestCopies_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("size");
        // 30 and 31 stand on either side of the limit: 31 must be reordered and copied, 30 must
        // not. The series rows check the same rule further away from it.
        QTest::newRow("31 movies") << Kind::Movies << 31;
        QTest::newRow("30 movies") << Kind::Movies << 30;
        QTest::newRow("45 series") << Kind::Series << 45;
        QTest::newRow("20 series") << Kind::Series << 20;
    }

    void newestCopies()
    {
        QFETCH(Kind, kind);
        QFETCH(int, size);
        // This server has the size the row asks for and its own address, so the account from
        // init() is replaced by one on this server before anything is downloaded.
        DemoServer server({ kind == Kind::Movies ? "--movies" : "--series", QString::number(size) });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        activate(server.baseUrl());
        const KindInfo k = info(kind);
        DbHelper db;
        QCOMPARE(download(kind, db), 1);

        QStringList serverIds;
        for (const QJsonValue &v : serverList(server.baseUrl(), k.itemsAction))
            serverIds << text(v.toObject().value(k.idKey));
        QCOMPARE(serverIds.size(), size);
        const QStringList storedIds = column(items(k), k.idColumn);
        const auto copies
            = query(QStringLiteral("SELECT * FROM %1 WHERE categoryId='ADDED' ORDER BY id").arg(k.items));
        if (size > 30) {
            // The ids are texts but have to be ordered as numbers: compared as text, "9" would
            // come before "10" in a newest-first list.
            QStringList newestFirst = serverIds;
            std::sort(newestFirst.begin(), newestFirst.end(),
                [](const QString &a, const QString &b) { return a.toLongLong() > b.toLongLong(); });
            QCOMPARE(storedIds, newestFirst);
            // The copies must be the head of the same order. With 45 series, the first 30 have a
            // copy and the remaining 15 have none.
            QCOMPARE(column(copies, k.idColumn), newestFirst.mid(0, 30));
            // A copy's categoryId is "ADDED", so oldCategoryId is what still links it to its
            // server category. It must agree with the item's own row, found by the server id.
            for (const auto &c : copies)
                QCOMPARE(c.value("oldCategoryId").toString(),
                    query(QStringLiteral("SELECT oldCategoryId FROM %1 WHERE %2=? AND categoryId!='ADDED'")
                              .arg(k.items, k.idColumn),
                        { c.value(k.idColumn) })
                        .first()
                        .value("oldCategoryId")
                        .toString());
        } else {
            QCOMPARE(storedIds, serverIds);
            QVERIFY(copies.isEmpty());
        }
        // The "ADDED" category row is written even when there are no copies; only its count tells
        // the two cases apart, 30 or 0.
        QCOMPARE(categoryIds(k).mid(0, 4), QStringList({ "ALL", "RECENT", "FAV", "ADDED" }));
        QCOMPARE(categoryTotal(k, "ADDED"), size > 30 ? 30 : 0);
        QCOMPARE(categoryTotal(k, "ALL"), size);
    }

    // A second download keeps the user's state: a favourite's flag, lock and resume state move to the
    // fresh row; copies of items still offered stay, those of items gone are deleted; a locked category
    // stays locked with its items, a new one is free.
    void userStateCarriedOver_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("live") << Kind::Live;
        QTest::newRow("movies") << Kind::Movies;
        QTest::newRow("series") << Kind::Series;
    }

    void userStateCarriedOver()
    {
        QFETCH(Kind, kind);
        const KindInfo k = info(kind);
        DbHelper db;
        QCOMPARE(download(kind, db), 1);
        const auto first = items(k);
        // The items at 0 to 3 each have a part below: 0 gives the locked category, 1 the
        // favourite, 2 the history entry, and 3 the pattern for an item the server no longer has.
        QVERIFY(first.size() > 3);

        QVariantMap state { { "isFav", 1 }, { "isLocked", 0 } };
        // Holds the values for all kinds at once. The loop below picks the columns that the kind
        // has, so live channels get only the two flags, movies two more columns and series five.
        const QVariantMap values { { "recentlyWatched", 61000.5 }, { "movielength", 120000.0 },
            { "recentwatched", 30000.25 }, { "episodelength", 60000.0 },
            { "episodeName", "S01E02 - The Storm" }, { "episodeId", "2041" }, { "sesasonId", 1 } };
        for (const QString &c : k.state)
            state.insert(c, values.value(c));
        const QVariantMap favourite = first.at(1);
        // A different running number: the copy belongs to its item by the server's id.
        QVariantMap favouriteState = state;
        favouriteState.insert("num", 424242);
        addCopy(k, favourite, "FAV", favouriteState);
        addCopy(k, first.at(2), "RECENT", { { "recentlyWatchedId", 5 } });
        QVariantMap gone = first.at(3);
        // The demo list must not contain this id, so the next download finds no item for either
        // copy. The other columns are real, which leaves the id as the only reason to delete them.
        gone.insert(k.idColumn, 987654321);
        addCopy(k, gone, "FAV", { { "isFav", 1 } });
        addCopy(k, gone, "RECENT", { { "recentlyWatchedId", 6 } });
        // Lock the category of the first item.
        const QString lockedCategory = first.at(0).value("categoryId").toString();
        // Locks the category row only and leaves its items unlocked. Item locks found after the
        // second download were therefore set by that download.
        exec(QStringLiteral("UPDATE %1 SET isLocked=1 WHERE categoryId=?").arg(k.categories),
            { lockedCategory });

        // All the state above was written behind the downloader's back; this second run has to
        // read it, replace the items and put it back.
        QCOMPARE(download(kind, db), 1);

        // Leaves out the copies, so that the flags are read from the newly written item. Exactly
        // one row also shows that the second download replaced the old item instead of adding to
        // it.
        const auto fresh = query(
            QStringLiteral("SELECT * FROM %1 WHERE %2=? AND categoryId NOT IN ('FAV','RECENT','ADDED')")
                .arg(k.items, k.idColumn),
            { favourite.value(k.idColumn) });
        QCOMPARE(fresh.size(), 1);
        QCOMPARE(fresh.first().value("isFav").toInt(), 1);
        for (const QString &c : k.state)
            QCOMPARE(fresh.first().value(c).toString(), values.value(c).toString());

        // Two copies went into each of the two categories, one of an item still offered and one of
        // a missing item. One is left in each, and the counts in the category rows must have
        // followed.
        QCOMPARE(count(k.items, "categoryId='FAV'"), 1);
        QCOMPARE(count(k.items, "categoryId='RECENT'"), 1);
        QCOMPARE(count(k.items, QStringLiteral("%1=987654321").arg(k.idColumn)), 0);
        QCOMPARE(categoryTotal(k, "FAV"), 1);
        QCOMPARE(categoryTotal(k, "RECENT"), 1);

        if (!lockedCategory.isEmpty())
            QCOMPARE(query(QStringLiteral("SELECT isLocked FROM %1 WHERE categoryId=?").arg(k.categories),
                         { lockedCategory })
                         .first()
                         .value("isLocked")
                         .toInt(),
                1);
        // Checks both directions: items of the locked category are locked, and all others are
        // free.
        for (const auto &r : items(k))
            QCOMPARE(r.value("isLocked").toInt(), r.value("categoryId").toString() == lockedCategory ? 1 : 0);
        QCOMPARE(count(k.categories, "isLocked=1"), 1);
    }

    // A movie watched but never made a favourite keeps its resume position across a download: the
    // position is on its "CONTINUE WATCHING" copy, and the fresh row takes it from there.
    void resumePositionFromRecentCopy()
    {
        const KindInfo k = info(Kind::Movies);
        DbHelper db;
        QCOMPARE(download(Kind::Movies, db), 1);
        const QVariantMap watched = items(k).at(4);
        // Only a history copy is made, with no "FAV" row, so the position can come from nowhere
        // else.
        addCopy(k, watched, "RECENT",
            { { "recentlyWatchedId", 1 }, { "recentlyWatched", 720000.0 }, { "movielength", 7200000.0 } });

        QCOMPARE(download(Kind::Movies, db), 1);

        const auto rows
            = query(QStringLiteral("SELECT * FROM MOVIES WHERE streamId=?"), { watched.value("streamId") });
        // At least the fresh item and its history copy must be there. The query does not filter by
        // category, so an "ADDED" copy of the same movie is held to the same position by the loop.
        QVERIFY(rows.size() >= 2);
        for (const auto &r : rows) {
            QCOMPARE(r.value("recentlyWatched").toDouble(), 720000.0);
            QCOMPARE(r.value("movielength").toDouble(), 7200000.0);
            // Taking the position from the history copy must not turn the movie into a favourite.
            QCOMPARE(r.value("isFav").toInt(), 0);
        }
    }

    // "UNCATEGORIES" and "RECENTLY ADDED" can be locked like server categories: the lock survives a download,
    // and so does the lock of the items without a category.
    void pseudoCategoryLocks()
    {
        const KindInfo k = info(Kind::Movies);
        DbHelper db;
        QCOMPARE(download(Kind::Movies, db), 1);
        // Without uncategorised movies the item checks at the end would have nothing to look at.
        QVERIFY(categoryTotal(k, QString()) > 0);
        // Sets the lock on the two category rows only. The uncategorised movies must pick theirs
        // up during the download that follows.
        exec("UPDATE MOVIES_CATEGORY SET isLocked=1 WHERE categoryId IN ('', 'ADDED')");
        QCOMPARE(download(Kind::Movies, db), 1);
        QCOMPARE(count(k.categories, "isLocked=1"), 2);
        QCOMPARE(count(k.categories, "isLocked=1 AND categoryId IN ('', 'ADDED')"), 2);
        QCOMPARE(count(k.items, "categoryId='' AND isLocked=0"), 0);
        QVERIFY(count(k.items, "categoryId='' AND isLocked=1") > 0);
        // "ADDED" is left out because its rows are copies and may come from locked items. All
        // other movies must have stayed free.
        QCOMPARE(count(k.items, "categoryId NOT IN ('', 'ADDED') AND isLocked=1"), 0);
    }

    // The list loaders read the account's rows in stored order and settle the category to open on,
    // without notifying.
    void listLoaders_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("selected"); // selected index before the load
        QTest::addColumn<int>("recent"); // count stored in "CONTINUE WATCHING"
        QTest::addColumn<int>("index"); // selected index after
        QTest::addColumn<QString>("category");

        // An index is a position in the category list: 0 is "ALL", 1 "RECENT" and 2 "FAV". Index 2
        // stays as it is, and otherwise the stored count of "RECENT" can decide.
        QTest::newRow("live: favourites stay") << Kind::Live << 2 << 1 << 2 << "FAV";
        QTest::newRow("live: continue watching when it has entries") << Kind::Live << 0 << 1 << 1 << "RECENT";
        QTest::newRow("live: all when it has none") << Kind::Live << 0 << 0 << 0 << "ALL";
        // Live TV moves to "RECENT" only from index 0. From 5 it falls back to 0 although there is
        // an entry, while the movies row below goes from 5 to 1.
        QTest::newRow("live: another index goes back to all") << Kind::Live << 5 << 1 << 0 << "ALL";
        QTest::newRow("movies: favourites stay") << Kind::Movies << 2 << 0 << 2 << "FAV";
        QTest::newRow("movies: continue watching from any index") << Kind::Movies << 5 << 1 << 1 << "RECENT";
        QTest::newRow("movies: all") << Kind::Movies << 1 << 0 << 0 << "ALL";
        QTest::newRow("series: continue watching") << Kind::Series << 0 << 3 << 1 << "RECENT";
        QTest::newRow("series: all") << Kind::Series << 3 << 0 << 0 << "ALL";
    }

    void listLoaders()
    {
        QFETCH(Kind, kind);
        QFETCH(int, selected);
        QFETCH(int, recent);
        QFETCH(int, index);
        QFETCH(QString, category);
        const KindInfo k = info(kind);
        {
            // The downloading helper is gone before the loading one is made, so what the second
            // holds in its lists must have come from the database.
            DbHelper downloader;
            QCOMPARE(download(kind, downloader), 1);
        }
        // Only the count is changed and no history rows are added. The selection therefore follows
        // totalChannel: a series count of 3 leads to "RECENT" although the category is empty.
        exec(QStringLiteral("UPDATE %1 SET totalChannel=? WHERE categoryId='RECENT'").arg(k.categories),
            { recent });
        auto &g = GlobalMethodsVarialbles::instance();
        // Three different values, so that db.sort() shows which kind's setting the loader took.
        g.liveSortValue = 1;
        g.movieSortValue = 2;
        g.seriesSortValue = 3;

        DbHelper db;
        QSignalSpy spy(&db, &DbHelper::notified);
        qsizetype categories = 0, rows = 0;
        int sort = -1, selectedAfter = -1;
        QString categoryAfter;
        switch (kind) {
        case Kind::Live:
            db.liveSelectedCatIndex(selected);
            // Setting the index may itself notify. The spy is emptied after it, so that the count
            // of 0 checked at the end speaks for the loaders alone.
            spy.clear();
            categories = wait(db.getAllLiveCategory(activeKey())).size();
            rows = wait(db.getAllChannels(activeKey())).size();
            QCOMPARE(db.liveCategories.size(), categories);
            QCOMPARE(db.allLiveChannels.size(), rows);
            selectedAfter = db.liveSelectedCatIndex();
            categoryAfter = db.selectChannelCatWise();
            sort = 1;
            break;
        case Kind::Movies:
            db.movieSelectedCatIndex(selected);
            spy.clear();
            categories = wait(db.getAllCategoriesMovie()).size();
            rows = wait(db.getAllMovies()).size();
            QCOMPARE(db.movieCategories.size(), categories);
            QCOMPARE(db.allMovies.size(), rows);
            selectedAfter = db.movieSelectedCatIndex();
            categoryAfter = db.selectMovieCategory();
            sort = 2;
            break;
        case Kind::Series:
            db.seriesSelectedCatIndex(selected);
            spy.clear();
            categories = wait(db.getAllCategoriesSeries()).size();
            rows = wait(db.getAllSeries()).size();
            QCOMPARE(db.seriesCategories.size(), categories);
            QCOMPARE(db.allSeries.size(), rows);
            selectedAfter = db.seriesSelectedCatIndex();
            categoryAfter = db.selectSeriesCategory();
            sort = 3;
            break;
        }
        QCOMPARE(spy.count(), 0);
        // Here the loaders are compared with the whole tables, copies included, which works
        // because the database holds just one account.
        QCOMPARE(categories, count(k.categories));
        QCOMPARE(rows, count(k.items));
        QCOMPARE(selectedAfter, index);
        QCOMPARE(categoryAfter, category);
        QCOMPARE(db.sort(), sort);
    }

    // An account without stored categories leaves the selection as it was.
    void emptyListKeepsSelection()
    {
        DbHelper db;
        // A loader that settles the selection would end on 0, 1 or 2, as listLoaders() shows, so 5
        // and "42" can only survive if nothing was touched.
        db.movieSelectedCatIndex(5);
        db.selectMovieCategory(QStringLiteral("42"));
        QVERIFY(wait(db.getAllCategoriesMovie()).isEmpty());
        QCOMPARE(db.movieSelectedCatIndex(), 5);
        QCOMPARE(db.selectMovieCategory(), QStringLiteral("42"));
    }

    // An empty list empties the catalogue; the user's favourites and history (with their resume state)
    // stay until a list comes that no longer holds their item.
    void emptyList()
    {
        const QByteArray categories = R"([{"category_id":"1","category_name":"News","parent_id":0}])";
        const QString dir = replayDir(
            "empty", { { "get_live_streams.json", "[]" }, { "get_live_categories.json", categories } });
        DemoServer server({ "--replay", dir });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const KindInfo k = info(Kind::Live);
        DbHelper db;
        // This first download still comes from the shared demo server; it provides the channels
        // from which the favourite and the history entry are copied.
        QCOMPARE(download(Kind::Live, db), 1);
        addCopy(k, items(k).first(), "FAV", { { "isFav", 1 } });
        addCopy(k, items(k).first(), "RECENT", { { "recentlyWatchedId", 1 } });
        // Only the address changes. Calling activate() here could switch to another account, and
        // the second download would then not meet the rows stored by the first.
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = server.baseUrl();

        QCOMPARE(download(Kind::Live, db), 1);
        QCOMPARE(count(k.items, "categoryId NOT IN ('FAV','RECENT')"), 0);
        QCOMPARE(count(k.items, "categoryId IN ('FAV','RECENT')"), 2);
        // "News" is in the server's category list but has no channel, so it gets no row. The
        // pseudo categories and "UNCATEGORIES" are written even for an empty catalogue.
        QCOMPARE(categoryIds(k), QStringList({ "ALL", "RECENT", "FAV", "" }));
        // In the order of the rows: nothing in "ALL", one history entry, one favourite and nothing
        // without a category.
        QCOMPARE(column(query("SELECT totalChannel FROM LIVE_CATEGORY ORDER BY id"), "totalChannel"),
            QStringList({ "0", "1", "1", "0" }));

        // The list now has one usable channel, whose id belongs to neither copy. That is the
        // difference from the empty list: now the copies' items count as gone.
        const QString other = replayDir("other",
            { { "get_live_streams.json",
                  R"([{"num":1,"name":"New","stream_id":987654321,"category_id":"1"}])" },
                { "get_live_categories.json", categories } });
        DemoServer next({ "--replay", other });
        QVERIFY2(next.start(), qPrintable(next.errorString()));
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = next.baseUrl();
        QCOMPARE(download(Kind::Live, db), 1);
        // The query has no category filter, so a single id proves that both copies were deleted
        // along with everything else.
        QCOMPARE(column(query("SELECT streamId FROM LIVE_CHANNEL"), "streamId"), QStringList { "987654321" });
        QCOMPARE(categoryTotal(k, "FAV"), 0);
        QCOMPARE(categoryTotal(k, "RECENT"), 0);
    }

    // A list in which nothing can be used (an error text, an error object, items without ids) is no
    // catalogue: the download fails and what is stored stays, favourites and history included.
    void unusableListFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("channels: an error text") << "get_live_streams.json" << QByteArray(R"(["error"])");
        QTest::newRow("channels: an error object")
            << "get_live_streams.json" << QByteArray(R"([{"error":"Too many connections"}])");
        // One item has no id field and the other has null for it, so neither can be identified and
        // the list has no usable entry.
        QTest::newRow("channels: no ids")
            << "get_live_streams.json" << QByteArray(R"([{"num":1,"name":"A"},{"num":2,"stream_id":null}])");
        QTest::newRow("categories: an error object")
            << "get_live_categories.json" << QByteArray(R"([{"error":"Too many connections"}])");
    }

    void unusableListFails()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, reply);
        const KindInfo k = info(Kind::Live);
        DbHelper db;
        QCOMPARE(download(Kind::Live, db), 1);
        // A favourite and a history entry are added before the snapshots are taken, so the
        // comparison also shows that a failed download loses no user data.
        addCopy(k, items(k).first(), "FAV", { { "isFav", 1 } });
        addCopy(k, items(k).at(1), "RECENT", { { "recentlyWatchedId", 1 } });
        const auto storedItems = dump(k.items);
        const auto categories = dump(k.categories);

        DemoServer server({ "--replay", replayDir("unusable", { { file, reply } }) });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = server.baseUrl();
        QCOMPARE(download(Kind::Live, db), 0);
        QCOMPARE(dump(k.categories), categories);
        // A broken category list comes after the items, which are then already the new ones.
        if (file.contains(QLatin1String("streams"))) QCOMPARE(dump(k.items), storedItems);
        // Checked for all rows of the table: even when the items have already been replaced and
        // only the categories failed, both copies must still be there.
        QCOMPARE(count(k.items, "categoryId IN ('FAV','RECENT')"), 2);
    }

    // A server category whose id reads as one of ours ("ALL", "FAV", "RECENT", "ADDED", "") stays apart
    // from the pseudo categories, under its server name: its items are no copies and do not multiply with
    // every download. Copies that an earlier version made of such items go.
    void categoryIdsLikeOurs()
    {
        const QByteArray channels = R"([
            {"num":1,"name":"Fav one","stream_id":11,"category_id":"FAV"},
            {"num":2,"name":"Recent one","stream_id":12,"category_id":"RECENT"},
            {"num":3,"name":"All one","stream_id":13,"category_id":"ALL"},
            {"num":4,"name":"Added one","stream_id":14,"category_id":"ADDED"},
            {"num":5,"name":"Empty id","stream_id":15,"category_id":""},
            {"num":6,"name":"No category","stream_id":16,"category_id":null},
            {"num":7,"name":"News one","stream_id":17,"category_id":"1"}
        ])";
        const QByteArray categories = R"([
            {"category_id":"FAV","category_name":"Fav picks","parent_id":0},
            {"category_id":"RECENT","category_name":"Recent picks","parent_id":0},
            {"category_id":"ALL","category_name":"All picks","parent_id":0},
            {"category_id":"ADDED","category_name":"Added picks","parent_id":0},
            {"category_id":"","category_name":"Misc","parent_id":0},
            {"category_id":"1","category_name":"News","parent_id":0}
        ])";
        DemoServer server({ "--replay",
            replayDir("like-ours",
                { { "get_live_streams.json", channels }, { "get_live_categories.json", categories } }) });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        activate(server.baseUrl());
        GlobalMethodsVarialbles::instance().epgSourceUrl.clear();
        const KindInfo k = info(Kind::Live);
        // Puts in a leftover row by hand: it stands in "FAV" but is not flagged as a favourite,
        // and its original category is "FAV" too. The count of 7 below holds only if the download
        // removes it.
        exec("INSERT INTO LIVE_CHANNEL(userid,num,name,streamId,categoryId,oldCategoryId,isFav,isLocked,"
             "recentlyWatchedId) VALUES(?,1,'Fav one',11,'FAV','FAV',0,0,0)",
            { activeKey() });
        DbHelper db;
        QCOMPARE(download(Kind::Live, db), 1);
        // The second run is what shows multiplication: if stored items were taken for copies and
        // kept, the table would now hold more than the seven channels sent.
        QCOMPARE(download(Kind::Live, db), 1);

        QCOMPARE(count(k.items), 7);
        // The server sent four channels with these category ids, so none being stored means that
        // the downloader gave those categories other ids.
        QCOMPARE(count(k.items, "categoryId IN ('FAV','RECENT','ALL','ADDED')"), 0);
        QCOMPARE(categoryTotal(k, "ALL"), 7);
        QCOMPARE(categoryTotal(k, "FAV"), 0);
        QCOMPARE(categoryTotal(k, "RECENT"), 0);
        QCOMPARE(categoryTotal(k, QString()), 1); // the channel without a category
        const auto rows
            = query("SELECT categoryId, categoryName, totalChannel FROM LIVE_CATEGORY ORDER BY id");
        QCOMPARE(column(rows, "categoryName"),
            QStringList({ "ALL", "CONTINUE WATCHING", "FAVOURITES", "Fav picks", "Recent picks", "All picks",
                "Added picks", "Misc", "News", "UNCATEGORIES" }));
        // As a set the ids must be as many as in the list, so no two categories share one, not
        // even "Misc", which was sent with an empty id, and "UNCATEGORIES".
        const QStringList ids = column(rows, "categoryId");
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
        // Each server category lists its one channel.
        for (const auto &r : rows.mid(3, 6)) {
            QCOMPARE(r.value("totalChannel").toInt(), 1);
            QCOMPARE(count(k.items, "categoryId=?", { r.value("categoryId") }), 1);
        }
    }

    // Failures before anything is written leave the stored catalogue exactly as it was, and answer 0.
    void failuresKeepCatalogue_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("fault"); // "" = nothing listens

        // A fault is written as the request it applies to, then "=" and what goes wrong. All of
        // them hit the item list, the first of the two requests, so nothing has been written when
        // they strike.
        QTest::newRow("live: status 500") << Kind::Live << "get_live_streams=500";
        QTest::newRow("live: not JSON") << Kind::Live << "get_live_streams=notjson";
        QTest::newRow("live: refused") << Kind::Live << "";
        QTest::newRow("movies: empty body") << Kind::Movies << "get_vod_streams=empty";
        QTest::newRow("movies: cut in the middle") << Kind::Movies << "get_vod_streams=cut";
        QTest::newRow("movies: stalled past the time-out") << Kind::Movies << "get_vod_streams=stall:20";
        QTest::newRow("movies: trickling past the deadline") << Kind::Movies << "get_vod_streams=trickle";
        QTest::newRow("series: not a list") << Kind::Series << "get_series=notlist";
        QTest::newRow("series: status 500") << Kind::Series << "get_series=500";
    }

    void failuresKeepCatalogue()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, fault);
        const KindInfo k = info(kind);
        DbHelper db;
        QCOMPARE(download(kind, db), 1);
        const auto storedItems = dump(k.items);
        const auto categories = dump(k.categories);

        // Declared outside the if so that the faulty server is still running during the second
        // download. It stays null for the refused case, where the address has no listener.
        std::unique_ptr<DemoServer> faulty;
        QString url = QStringLiteral("http://127.0.0.1:1");
        if (!fault.isEmpty()) {
            faulty = std::make_unique<DemoServer>(QStringList { "--fault", fault });
            QVERIFY2(faulty->start(), qPrintable(faulty->errorString()));
            url = faulty->baseUrl();
        }
        // Lowered only after the good download, so that one has the normal time-out, while the
        // stalled and trickling cases end in reasonable time.
        Http::setTimeoutMs(1500);
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = url; // same account, another address
        QCOMPARE(download(kind, db), 0);
        QCOMPARE(dump(k.items), storedItems);
        QCOMPARE(dump(k.categories), categories);
    }

    // The overall deadline grows with what arrives: a list that takes longer than the bare deadline but
    // keeps coming at a steady pace is stored whole. Meanwhile the loader says how far it has come.
    void slowSteadyListArrives()
    {
        const KindInfo k = info(Kind::Movies);
        DbHelper db;
        DemoServer slow({ "--fault", "get_vod_streams=slow:3000" });
        QVERIFY2(slow.start(), qPrintable(slow.errorString()));
        Http::setTimeoutMs(1500);
        // Makes sure the test proves something: if the bare deadline were longer than the
        // transfer, the list would arrive even without an extension.
        QVERIFY(Http::deadlineMs(0) < 4000); // the body takes about six seconds at this pace
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = slow.baseUrl();
        auto &nav = Navigator::instance();
        QStringList shown;
        const auto watch
            = connect(&nav, &Navigator::loaderTextChanged, this, [&] { shown << nav.loaderText(); });
        nav.showLoader();
        QCOMPARE(download(Kind::Movies, db), 1);
        // The demo server offers 60 movies. That is more than 30, so the table also holds "ADDED"
        // copies, which are left out of this count.
        QCOMPARE(count(k.items, "categoryId NOT IN ('ADDED')"), 60);
        // Polls because the text may change only after the download has answered. The number is
        // that of the items, without their "ADDED" copies.
        QTRY_COMPARE(nav.loaderText(), QStringLiteral("Storing 60 items"));
        nav.closeLoader();
        // The lambda writes to the local list by reference, and the test object it is tied to
        // outlives this function. Left connected, a later change of the loader text would write to
        // a list that no longer exists.
        disconnect(watch);
        // The first digit must not be 0, so "Received 12 KB" counts as progress and "Received 0
        // KB" does not.
        const QRegularExpression received(QStringLiteral("^Received [1-9]\\d* KB$"));
        QVERIFY2(shown.indexOf(received) >= 0, qPrintable(shown.join(u'|')));
    }

    // The two requests are not one transaction: when the categories fail, the items are already new.
    void categoryFailureAfterItems()
    {
        const KindInfo k = info(Kind::Movies);
        DbHelper db;
        QCOMPARE(download(Kind::Movies, db), 1);
        const auto categories = dump(k.categories);
        // 45 movies instead of the 60 stored first, so the number of rows tells which of the two
        // lists is in the table.
        DemoServer server({ "--movies", "45", "--fault", "get_vod_categories=500" });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        GlobalMethodsVarialbles::instance().serverInfo.serverurl = server.baseUrl();
        QCOMPARE(download(Kind::Movies, db), 0);
        QCOMPARE(items(k).size(), 45);
        // The category rows are still those of the first download, so "ALL" goes on saying 60
        // while 45 movies are stored, until a download succeeds.
        QCOMPARE(dump(k.categories), categories);
    }

    // A write that fails (here a trigger refuses every new movie) rolls back the delete with it.
    void failedWriteKeepsRows()
    {
        const KindInfo k = info(Kind::Movies);
        DbHelper db;
        QCOMPARE(download(Kind::Movies, db), 1);
        const auto before = dump(k.items);
        // The trigger strikes at the first insert, when the old rows have already been deleted
        // within the transaction. If that delete were committed separately, the dump below would
        // differ.
        exec("CREATE TRIGGER refuse BEFORE INSERT ON MOVIES BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        QCOMPARE(download(Kind::Movies, db), 0);
        QCOMPARE(dump(k.items), before);
    }

    // A download started while one of its kind runs joins it: one request, one set of rows, one answer.
    void concurrentDownloadsJoin()
    {
        // Counts matching text in the server's log. A name that begins another action, such as
        // get_series for get_series_categories, would count both; get_vod_streams has no such
        // overlap here.
        auto requests = [this](const QString &action) {
            return m_server.log().count(QStringLiteral("action=") + action);
        };
        // The log also holds requests from earlier tests, so only the difference from this number
        // means anything.
        const int before = requests("get_vod_streams");
        // Two helpers are used on purpose: the joining has to work across objects, not just for
        // two calls on the same one.
        DbHelper db, other;
        // The three tasks are started before any is waited for, so they overlap. The series
        // download is of another kind and must run beside the movies without joining them.
        auto a = db.downloadMovies();
        auto b = other.downloadMovies();
        auto c = db.downloadSeries();
        QCOMPARE(wait(std::move(a)), 1);
        QCOMPARE(wait(std::move(b)), 1);
        QCOMPARE(wait(std::move(c)), 1);
        const int vod = requests("get_vod_streams");
        // Two movie downloads and one request: the second caller got its answer from the first
        // one's run.
        QCOMPARE(vod, before + 1);
        QCOMPARE(count("MOVIES", "categoryId NOT IN ('ADDED')"), 60);
        QCOMPARE(count("MOVIES_CATEGORY", "categoryId='ALL'"), 1);
        // Once finished, the next one runs again.
        QCOMPARE(download(Kind::Movies, db), 1);
        QCOMPARE(requests("get_vod_streams"), vod + 1);
        // Still 60 and not 120: the later download replaced the rows.
        QCOMPARE(count("MOVIES", "categoryId NOT IN ('ADDED')"), 60);
    }

    // Downloads of one kind for two accounts at once each run for their own account.
    void concurrentDownloadsOfTwoAccounts()
    {
        const int before = m_server.log().count(QStringLiteral("action=get_vod_streams"));
        const QString first = activeKey();
        DbHelper db, other;
        auto a = db.downloadMovies();
        // Switches the active account while the first download is under way. That download must go
        // on storing under the key it started with and not under the one active when its reply
        // arrives.
        const QString second = activate(m_server.baseUrl(), QStringLiteral("unlimited"));
        auto b = other.downloadMovies();
        QCOMPARE(wait(std::move(a)), 1);
        QCOMPARE(wait(std::move(b)), 1);
        // Two requests were made, so two downloads of the same kind are not joined when their
        // accounts differ.
        QCOMPARE(m_server.log().count(QStringLiteral("action=get_vod_streams")), before + 2);
        // Fetched only after the log has been checked, because this call is itself a
        // get_vod_streams request and would raise the count by one.
        const qint64 movies = serverList(m_server.baseUrl(), "get_vod_streams").size();
        for (const QString &key : { first, second })
            QCOMPARE(count("MOVIES", "userid=? AND categoryId!='ADDED'", { key }), movies);
    }

    // Real providers' replies, replayed: every usable item is stored, nothing fails.
    void realReplies_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("file");
        // These names are folders below the replay data. All four are used for live TV and series,
        // while the movies loop below covers three of them.
        for (const char *p : { "tnt", "iris", "hellraiser", "eternal" }) {
            QTest::addRow("%s live", p) << p << Kind::Live << "get_live_streams.json";
            QTest::addRow("%s series", p) << p << Kind::Series << "get_series.json";
        }
        for (const char *p : { "tnt", "iris", "hellraiser" })
            QTest::addRow("%s movies", p) << p << Kind::Movies << "get_vod_streams.json";
    }

    void realReplies()
    {
        QFETCH(QString, provider);
        QFETCH(Kind, kind);
        QFETCH(QString, file);
        DemoServer server({ "--replay", dataPath("replay/" + provider) });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        activate(server.baseUrl());
        GlobalMethodsVarialbles::instance().epgSourceUrl.clear();
        const KindInfo k = info(kind);
        // The expected values come from the recorded file itself, not through the server or the
        // downloader, so neither can hide a lost item.
        const QJsonArray reply
            = QJsonDocument::fromJson(fileBytes(dataPath("replay/" + provider + "/" + file))).array();
        DbHelper db;
        QCOMPARE(download(kind, db), 1);

        const auto rows = items(k);
        // Equal sizes mean that nothing was skipped, which requires each entry in these recordings
        // to have a usable id and name.
        QCOMPARE(rows.size(), reply.size());
        // Live TV never gets copies, because k.added is false for it. Movies and series get 30
        // when the recording has more than 30 entries, and otherwise none.
        QCOMPARE(count(k.items, "categoryId='ADDED'"), k.added && reply.size() > 30 ? 30 : 0);
        int uncategorised = 0;
        QHash<QString, QString> ratings;
        for (const QJsonValue &v : reply) {
            const QJsonObject o = v.toObject();
            uncategorised += text(o.value("category_id")).isEmpty() ? 1 : 0;
            // toString() gives an empty string for anything but JSON text, so a missing rating
            // becomes "" here and is expected as "0" further down. Should an id occur twice, the
            // later entry counts.
            ratings.insert(text(o.value(k.idKey)), o.value("rating").toString());
        }
        QCOMPARE(categoryTotal(k, QString()), uncategorised);
        QCOMPARE(categoryTotal(k, "ALL"), reply.size());
        for (const auto &r : rows) {
            QVERIFY(!r.value("categoryId").isNull());
            if (kind == Kind::Live)
                QVERIFY(!r.value("epgChannelId").isNull());
            else {
                const QString sent = ratings.value(r.value(k.idColumn).toString());
                QCOMPARE(r.value("rating").toString(), sent.isEmpty() ? QStringLiteral("0") : sent);
            }
        }
    }

    // A long list (read in two halves at once) keeps the server's order and skips what it cannot read in
    // either half.
    void longList()
    {
        QByteArray channels = "[";
        QStringList expected;
        for (int i = 1; i <= 25000; ++i) {
            if (i > 1) channels += ',';
            // Every 1000th channel gets a null id. That puts unusable entries in both halves of
            // the 25000: 12 up to number 12500 and 13 after it.
            const bool unusable = i % 1000 == 0;
            channels += QStringLiteral(R"({"num":%1,"name":"Channel %1","stream_id":%2,"category_id":"%3"})")
                            .arg(i)
                            .arg(unusable ? QStringLiteral("null") : QString::number(100000 - i))
                            .arg(i % 7)
                            .toUtf8();
            // The ids fall as the list goes on, from 99999 for the first channel to 75001 for the
            // last usable one, so rows sorted by rising id would not match.
            if (!unusable) expected << QString::number(100000 - i);
        }
        channels += "]";
        const QString dir = replayDir("long", { { "get_live_streams.json", channels } });
        DemoServer server({ "--replay", dir });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        activate(server.baseUrl());
        GlobalMethodsVarialbles::instance().epgSourceUrl.clear();
        DbHelper db;
        QCOMPARE(download(Kind::Live, db), 1);
        QCOMPARE(column(items(info(Kind::Live)), "streamId"), expected);
        // 25000 channels less the 25 without an id.
        QCOMPARE(categoryTotal(info(Kind::Live), "ALL"), 24975);
    }

    // Items of unexpected shapes: what can be read is stored (numbers as texts, texts as numbers), what
    // cannot is skipped, and the rest of the list is kept.
    void unusualItems()
    {
        // Three of the seven can be stored: 501, 503 and 506. Dropped are the null name, the
        // missing id, the plain string and the fractional id; the name 2012 is a number but can be
        // read as text.
        const QByteArray movies = R"([
            {"num":"1","name":"Text Number","stream_id":"501","rating":8,"category_id":7,"stream_icon":null},
            {"num":2,"name":null,"stream_id":502},
            {"num":3,"name":2012,"stream_id":503,"rating":"","category_id":"7"},
            {"num":4,"name":"No Id"},
            "not an object",
            {"num":5,"name":"Fraction Id","stream_id":5.5},
            {"num":6,"name":"Last","stream_id":506,"category_id":null}
        ])";
        const QByteArray series = R"([
            {"num":1,"name":null,"series_id":1},
            {"num":2,"name":"Kept","series_id":"2","cast":null},
            {"num":3,"name":"Also Kept","series_id":3}
        ])";
        // Category 8 has a numeric id, no parent and no items. It is there to show that such an
        // entry neither breaks the list nor gets a row.
        const QByteArray categories
            = R"([{"category_id":"7","category_name":"Seven","parent_id":"0"},{"category_id":8,"category_name":"Empty"}])";
        const QString dir = replayDir("unusual",
            { { "get_vod_streams.json", movies }, { "get_vod_categories.json", categories },
                { "get_series.json", series }, { "get_series_categories.json", categories } });
        DemoServer server({ "--replay", dir });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        activate(server.baseUrl());
        DbHelper db;
        QCOMPARE(download(Kind::Movies, db), 1);
        QCOMPARE(download(Kind::Series, db), 1);

        const auto m = items(info(Kind::Movies));
        QCOMPARE(column(m, "streamId"), QStringList({ "501", "503", "506" }));
        QCOMPARE(column(m, "name"), QStringList({ "Text Number", "2012", "Last" }));
        QCOMPARE(column(m, "num"), QStringList({ "1", "3", "6" }));
        // The number 8 is stored as text, while an empty rating and a missing one both become "0".
        QCOMPARE(column(m, "rating"), QStringList({ "8", "0", "0" }));
        // The server sent the number 7 once and the text "7" once. Both must end up in the same
        // category, which is why its total below is 2.
        QCOMPARE(column(m, "categoryId"), QStringList({ "7", "7", "" }));
        QCOMPARE(column(m, "streamIcon"), QStringList({ "", "", "" }));
        QCOMPARE(categoryIds(info(Kind::Movies)), QStringList({ "ALL", "RECENT", "FAV", "ADDED", "7", "" }));
        QCOMPARE(categoryTotal(info(Kind::Movies), "7"), 2);

        const auto s = items(info(Kind::Series));
        QCOMPARE(column(s, "name"), QStringList({ "Kept", "Also Kept" }));
        // The first series sends null for the cast and the second leaves the field out; both get
        // the same placeholder.
        QCOMPARE(column(s, "cast"), QStringList({ "N/A", "N/A" }));
    }
};

int main(int argc, char **argv)
{
    // The environment is isolated before the application object or any test code exists.
    // QCoreApplication must in turn precede the tests, because the waiting in them needs its event
    // loop.
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestContentSync test;
    // The exit code comes from qExec(), which gives 0 only when no test failed, so a test runner
    // can go by it.
    return QTest::qExec(&test, argc, argv);
}

#include "test_content_sync.moc"
