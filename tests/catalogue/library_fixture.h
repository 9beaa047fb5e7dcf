// A database file with one account's catalogue rows, the shared state's lists loaded from it, and readers
// that compare what is stored with what is held in memory.
#pragma once

#include "catalogue/content_kind.h"
#include "db/table_ops.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "state/kind_lists.h"
#include "stored_data.h"
#include "test_environment.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace LibraryFixture {

using Catalogue::ContentKind;

// Every builder below stamps its rows with this key, and load() makes it the active account. Rows
// under another userid can only be read through the account argument of stored() or with a query
// passed to rows().
inline const QString kAccount = QStringLiteral("demohttp://127.0.0.1:1");

using ::wait;
using StoredData::freshDatabase;

// Declared without a body: the three specialisations below supply it, so asking for another row
// type fails at link time instead of giving an empty row.
template<typename R> R make(qint64 num, qint64 serverId, const QString &category);

template<> inline LiveChannel make<LiveChannel>(qint64 num, qint64 serverId, const QString &category)
{
    LiveChannel c;
    c.userid = kAccount;
    c.num = num;
    c.name = QStringLiteral("Channel %1").arg(serverId);
    c.streamId = serverId;
    c.streamIcon = QString();
    c.tvArchive = 0;
    c.categoryId = category;
    // The original category stays "7" whatever category is passed. A row made for "FAV" or
    // "RECENT" therefore still points back to the server category that Library writes.
    c.oldCategoryId = QStringLiteral("7");
    return c;
}

template<> inline MovieModel make<MovieModel>(qint64 num, qint64 serverId, const QString &category)
{
    MovieModel m;
    m.userid = kAccount;
    m.num = num;
    m.name = QStringLiteral("Movie %1").arg(serverId);
    m.streamId = serverId;
    m.streamIcon = QStringLiteral("http://pictures/%1.jpg").arg(serverId);
    m.rating = QStringLiteral("7.5");
    m.added = QStringLiteral("1700000000");
    m.categoryId = category;
    m.oldCategoryId = QStringLiteral("7");
    m.containerExtension = QStringLiteral("mp4");
    return m;
}

template<> inline SeriesModel make<SeriesModel>(qint64 num, qint64 serverId, const QString &category)
{
    SeriesModel s;
    s.userid = kAccount;
    s.num = num;
    s.name = QStringLiteral("Series %1").arg(serverId);
    s.seriesId = serverId;
    s.cover = QString();
    s.plot = QStringLiteral("A plot.");
    s.cast = QStringLiteral("N/A");
    s.director = QStringLiteral("Someone");
    s.genre = QStringLiteral("Drama");
    s.releaseDate = QStringLiteral("2020-01-01");
    s.rating = QStringLiteral("8");
    s.categoryId = category;
    s.oldCategoryId = QStringLiteral("7");
    return s;
}

// The position goes into recentWatched as given, while the length is the same for all episodes.
// The title depends on episodeId alone, so episodes of two series with equal ids also share it.
inline Episode episode(qint64 seriesId, qint64 season, qint64 episodeId, double position)
{
    Episode e;
    e.seriesId = seriesId;
    e.episodeId = episodeId;
    e.userid = kAccount;
    e.season = season;
    e.title = QStringLiteral("Episode %1").arg(episodeId);
    e.containerExtention = QStringLiteral("mkv");
    e.movieImage = QString();
    e.recentWatched = position;
    e.episodeLength = 2400000;
    return e;
}

// Drops the column names and keeps the values in toMap() order. Two results can only be compared
// when both come from the same row type.
template<typename R> QVariantList values(const R &r)
{
    return r.toMap().values();
}

template<typename R> QList<QVariantList> valuesOf(const QList<R> &rows)
{
    QList<QVariantList> out;
    for (const R &r : rows)
        out.append(values(r));
    return out;
}

template<typename R> QList<R> rowsOfCategory(const QList<R> &rows, const QString &category)
{
    QList<R> out;
    for (const R &r : rows) {
        if (ContentKind<R>::category(r) == category) out.append(r);
    }
    return out;
}

// (server id, recentlyWatchedId) of the "RECENT" rows, in the order "CONTINUE WATCHING" shows them.
template<typename R> QList<QPair<qint64, qint64>> recentOrder(const QList<R> &rows)
{
    QList<R> recent = rowsOfCategory(rows, DbHelper::kRecent);
    // The highest recentlyWatchedId comes first: ids 3, 9, 5 are listed as 9, 5, 3. std::sort
    // gives equal ids no fixed order, so rows under test need different ones.
    std::sort(recent.begin(), recent.end(),
        [](const R &a, const R &b) { return a.recentlyWatchedId > b.recentlyWatchedId; });
    QList<QPair<qint64, qint64>> out;
    for (const R &r : recent)
        out.append({ ContentKind<R>::identity(r).value_or(0), r.recentlyWatchedId });
    return out;
}

// The first match wins. A miss gives a default-constructed row and not a failure, so a caller
// should check a field it knows before relying on the rest.
inline SeriesModel recentRow(const QList<SeriesModel> &rows, qint64 seriesId)
{
    for (const SeriesModel &s : rows) {
        if (s.seriesId == seriesId && s.categoryId == DbHelper::kRecent) return s;
    }
    return {};
}

// One account's catalogue. The constructor writes the category rows a download writes (pseudo categories
// with count 0, one server category "7" and "UNCATEGORIES") for the three kinds.
class Library
{
public:
    DbHelper db;

    // With false the category tables are left untouched, for tests about an account without
    // category rows; storedCount() then answers -1.
    explicit Library(bool withCategories = true)
    {
        if (!withCategories) return;
        const QList<QPair<QString, QString>> pseudo = { { DbHelper::kAll, QStringLiteral("ALL") },
            { DbHelper::kRecent, QStringLiteral("CONTINUE WATCHING") },
            { DbHelper::kFav, QStringLiteral("FAVOURITES") },
            { DbHelper::kAdded, QStringLiteral("RECENTLY ADDED") },
            { QStringLiteral("7"), QStringLiteral("Drama") }, { QString(), QStringLiteral("UNCATEGORIES") } };
        for (const QString &table : { QStringLiteral("LIVE_CATEGORY"), QStringLiteral("MOVIES_CATEGORY"),
                 QStringLiteral("SERIES_CATEGORY") }) {
            QList<ColumnMap> rows;
            for (const auto &[id, name] : pseudo) {
                // Live TV has no "RECENTLY ADDED" category, so its table gets five rows and the
                // other two get six.
                if (table == QLatin1String("LIVE_CATEGORY") && id == DbHelper::kAdded) continue;
                CategoryRecord c;
                c.userid = kAccount;
                c.categoryId = id;
                c.categoryName = name;
                c.parentId = 0;
                rows.append(c.toMap());
            }
            insertMaps(table, rows);
        }
    }

    template<typename R> void insert(const QList<R> &rows)
    {
        QList<ColumnMap> maps;
        for (const R &r : rows)
            maps.append(r.toMap());
        insertMaps(ContentKind<R>::itemTable, maps);
    }

    // The list is written in order within one transaction, committed only after the last row. The
    // readers below sort by id and so depend on ids rising in insertion order.
    void insertMaps(const QString &table, const QList<ColumnMap> &rows)
    {
        wait(db.db().run([table, rows](SqliteDb &s) {
            SqlTransaction tx(s);
            for (const ColumnMap &r : rows)
                TableOps::insertRow(s, table, r);
            tx.commit();
        }));
    }

    // What the screens' loaders do: every row of the account, in stored order.
    // The item lists come through the program's own loaders (which also note what they read, so that a
    // heart writes the flags by id); the account becomes the active one for them.
    void load()
    {
        // This has to come first, because getAllMovies() and getAllSeries() are given no account,
        // unlike getAllChannels().
        GlobalMethodsVarialbles::instance().userInfo.recordid = kAccount;
        wait(db.getAllChannels(kAccount));
        wait(db.getAllMovies());
        wait(db.getAllSeries());
        // Categories and episodes are assigned straight from the stored rows, so these lists start
        // out equal to the database and a later difference comes from the code under test.
        db.liveCategories = storedCategories<LiveChannel>();
        db.movieCategories = storedCategories<MovieModel>();
        db.seriesCategories = storedCategories<SeriesModel>();
        db.recentEpisodes = storedEpisodes();
    }

    QList<SqlRow> rows(const QString &sql, const QVariantList &binds = {})
    {
        const auto result = wait(db.db().run([sql, binds](SqliteDb &s) { return s.query(sql, binds); }));
        return QList<SqlRow>(result.begin(), result.end());
    }

    QVariant scalar(const QString &sql)
    {
        return wait(db.db().run([sql](SqliteDb &s) { return s.scalar(sql); }));
    }

    void exec(const QString &sql)
    {
        wait(db.db().run([sql](SqliteDb &s) { s.exec(sql); }));
    }

    // Only the table name is put into the SQL text; the account is bound. SELECT * hands fromMap()
    // all columns, so a comparison with memory covers the whole row.
    template<typename R> QList<R> stored(const QString &account = kAccount)
    {
        QList<R> out;
        for (const SqlRow &r :
            rows(QStringLiteral("SELECT * FROM %1 WHERE userid=? ORDER BY id").arg(ContentKind<R>::itemTable),
                { account }))
            out.append(R::fromMap(r));
        return out;
    }

    template<typename R> QList<typename ContentKind<R>::Category> storedCategories()
    {
        using C = typename ContentKind<R>::Category;
        QList<C> out;
        for (const SqlRow &r : rows(QStringLiteral("SELECT * FROM %1 WHERE userid=? ORDER BY id")
                                        .arg(ContentKind<R>::categoryTable),
                 { kAccount }))
            out.append(C::fromMap(r));
        return out;
    }

    QList<Episode> storedEpisodes()
    {
        QList<Episode> out;
        for (const SqlRow &r :
            rows(QStringLiteral("SELECT * FROM EPISODE WHERE userid=? ORDER BY id"), { kAccount }))
            out.append(Episode::fromMap(r));
        return out;
    }

    // Season and episode id are the whole key here, without the series. If two series share both,
    // the row stored first is returned; a miss gives a default-constructed Episode.
    Episode storedEpisode(qint64 season, qint64 episodeId)
    {
        for (const Episode &e : storedEpisodes()) {
            if (e.season == season && e.episodeId == episodeId) return e;
        }
        return {};
    }

    // Answers -1 when the category has no row, which keeps a missing category apart from an empty
    // one with count 0.
    template<typename R> int storedCount(const QString &category)
    {
        for (const auto &c : storedCategories<R>()) {
            if (c.categoryId == category) return int(c.totalChannel);
        }
        return -1;
    }

    // The counterpart of storedCount() for the lists held by db, with the same -1 for a missing
    // category. Comparing the two shows a count that was changed on one side only.
    template<typename R> int memoryCount(const QString &category)
    {
        for (const auto &c : KindLists<R>::categories(db)) {
            if (c.categoryId == category) return int(c.totalChannel);
        }
        return -1;
    }

    // Changes the table alone: the count in memory stays as it is until load() runs again. A
    // category without a row is not created, and the update then changes nothing.
    template<typename R> void setStoredCount(const QString &category, int count)
    {
        wait(db.db().run([category, count](SqliteDb &s) {
            s.execute(QStringLiteral("UPDATE %1 SET totalChannel=? WHERE userid=? AND categoryId=?")
                          .arg(ContentKind<R>::categoryTable),
                { count, kAccount, category });
        }));
    }

    // The lists and category counts in memory equal the stored rows, row by row and column by column.
    template<typename R> void verifyInStep()
    {
        // Order counts as well as content, so equal rows in a different sequence fail. A failing
        // QCOMPARE returns from this method only, which skips the category check while the calling
        // test runs on.
        QCOMPARE(valuesOf(KindLists<R>::items(db)), valuesOf(stored<R>()));
        QCOMPARE(valuesOf(KindLists<R>::categories(db)), valuesOf(storedCategories<R>()));
    }

    void verifyEpisodesInStep() { QCOMPARE(valuesOf(db.recentEpisodes), valuesOf(storedEpisodes())); }
};

} // namespace LibraryFixture
