// Catalogue downloads at provider scale (100,000 movies, 30,000 and 200,000 live channels, 20,000 series)
// from the demo server on 127.0.0.1, each against a reference measured in the same run: the same two
// replies fetched with the same HTTP client, parsed with simdjson, and their rows inserted with one
// prepared statement in one transaction. Both the first download into an empty file and the update over
// the stored rows (the common case; the reference then deletes the account's rows first, in the same
// transaction). Also the longest stall of the user-interface thread during each download.
#include "../bench_report.h"
#include "bench_support.h"
#include "db/sqlite_db.h"
#include "net/http_client.h"
#include "net/player_api.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/memory.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>

using namespace Bench;

namespace {

enum class Kind { Live, Movies, Series };

// How the reference turns an item into the row the download writes: a column, its server key, and what
// stands in for null ("" for the keys the download turns null into "", else NULL; constants for state).
struct Column
{
    const char *name;
    const char *key; // nullptr: a constant
    const char *ifNull; // text written for null/absent, nullptr: NULL
    qint64 constant = 0;
};

struct KindShape
{
    const char *label, *itemsAction, *categoriesAction, *itemTable, *categoryTable;
    std::vector<Column> columns;
};

KindShape shape(Kind k)
{
    switch (k) {
    case Kind::Live:
        return { "live", "get_live_streams", "get_live_categories", "LIVE_CHANNEL", "LIVE_CATEGORY",
            { { "num", "num", nullptr }, { "name", "name", nullptr }, { "streamId", "stream_id", nullptr },
                { "streamIcon", "stream_icon", nullptr }, { "epgChannelId", "epg_channel_id", "" },
                { "tvArchive", "tv_archive", nullptr }, { "categoryId", "category_id", "" },
                { "oldCategoryId", "category_id", "" }, { "isFav", nullptr, nullptr },
                { "isLocked", nullptr, nullptr }, { "recentlyWatchedId", nullptr, nullptr } } };
    case Kind::Movies:
        return { "movies", "get_vod_streams", "get_vod_categories", "MOVIES", "MOVIES_CATEGORY",
            { { "num", "num", nullptr }, { "name", "name", nullptr }, { "streamId", "stream_id", nullptr },
                { "streamIcon", "stream_icon", "" }, { "rating", "rating", "0" },
                { "added", "added", nullptr }, { "categoryId", "category_id", "" },
                { "oldCategoryId", "category_id", "" },
                { "containerExtension", "container_extension", nullptr }, { "isFav", nullptr, nullptr },
                { "isLocked", nullptr, nullptr }, { "recentlyWatchedId", nullptr, nullptr },
                { "recentlyWatched", nullptr, nullptr }, { "movielength", nullptr, nullptr } } };
    case Kind::Series:
        return { "series", "get_series", "get_series_categories", "SERIES", "SERIES_CATEGORY",
            { { "num", "num", nullptr }, { "name", "name", nullptr }, { "seriesId", "series_id", nullptr },
                { "cover", "cover", "" }, { "plot", "plot", nullptr }, { "cast", "cast", "N/A" },
                { "director", "director", "N/A" }, { "genre", "genre", "N/A" },
                { "releaseDate", "releaseDate", "N/A" }, { "rating", "rating", "0" },
                { "youtubeTrailer", "youtube_trailer", nullptr }, { "categoryId", "category_id", "" },
                { "oldCategoryId", "category_id", "" }, { "isFav", nullptr, nullptr },
                { "isLocked", nullptr, nullptr }, { "episodeName", nullptr, "" },
                { "recentwatched", nullptr, nullptr }, { "episodelength", nullptr, nullptr },
                { "recentlyWatchedId", nullptr, nullptr } } };
    }
    return {};
}

const QString kAccount = QStringLiteral("demohttp://bench");

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        qFatal("reference insert failed: %s", sqlite3_errmsg(db));
}

void bindJson(sqlite3 *db, sqlite3_stmt *st, int i, simdjson::dom::element v, const char *ifNull)
{
    using simdjson::dom::element_type;
    switch (v.type()) {
    case element_type::STRING: {
        const std::string_view s = v.get_string().value_unsafe();
        check(db, sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_STATIC));
        return;
    }
    case element_type::INT64:
        check(db, sqlite3_bind_int64(st, i, v.get_int64().value_unsafe()));
        return;
    case element_type::UINT64:
        check(db, sqlite3_bind_int64(st, i, sqlite3_int64(v.get_uint64().value_unsafe())));
        return;
    case element_type::DOUBLE:
        check(db, sqlite3_bind_double(st, i, v.get_double().value_unsafe()));
        return;
    default:
        if (ifNull)
            check(db, sqlite3_bind_text(st, i, ifNull, -1, SQLITE_STATIC));
        else
            check(db, sqlite3_bind_null(st, i));
    }
}

// Parses a list reply and inserts one row per object with one prepared statement.
void insertList(sqlite3 *db, const QByteArray &body, const char *table, const std::vector<Column> &columns)
{
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (parser.parse(body.constData(), size_t(body.size())).get(doc) != simdjson::SUCCESS)
        qFatal("reference: reply is not JSON");
    QByteArray sql = QByteArray("INSERT INTO ") + table + "(userid";
    for (const Column &c : columns)
        sql += QByteArray(",") + c.name;
    sql += ") VALUES(?" + QByteArray(",?").repeated(int(columns.size())) + ")";
    sqlite3_stmt *st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr));
    const QByteArray account = kAccount.toUtf8();
    check(db, sqlite3_bind_text(st, 1, account.constData(), int(account.size()), SQLITE_STATIC));
    for (simdjson::dom::element item : doc.get_array().value_unsafe()) {
        const simdjson::dom::object o = item.get_object().value_unsafe();
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column &c = columns[i];
            simdjson::dom::element v;
            if (!c.key) {
                if (c.ifNull)
                    check(db, sqlite3_bind_text(st, int(i) + 2, c.ifNull, -1, SQLITE_STATIC));
                else
                    check(db, sqlite3_bind_int64(st, int(i) + 2, c.constant));
            } else if (o.at_key(c.key).get(v) == simdjson::SUCCESS) {
                bindJson(db, st, int(i) + 2, v, c.ifNull);
            } else {
                bindJson(db, st, int(i) + 2, simdjson::dom::element(), c.ifNull);
            }
        }
        check(db, sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// The same transfer as the download's: the body read as it arrives.
QByteArray fetch(const QUrl &url)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const HttpResponse reply = wait(Http::download(url, &sink));
    if (!reply.ok()) qFatal("reference: request failed");
    return sink.buffer();
}

// Over stored rows (update) the account's rows are deleted first, in the same transaction.
double reference(Kind k, const QString &server, const QString &dbPath, bool update = false)
{
    const KindShape s = shape(k);
    settle();
    QElapsedTimer t;
    t.start();
    const QByteArray items
        = fetch(PlayerApi::actionUrl(server, "demo", "demo", QLatin1String(s.itemsAction)));
    const QByteArray categories
        = fetch(PlayerApi::actionUrl(server, "demo", "demo", QLatin1String(s.categoriesAction)));
    sqlite3 *db = nullptr;
    sqlite3_open(dbPath.toUtf8().constData(), &db);
    for (const QString &statement : DbHelper::schemaStatements())
        check(db, sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr));
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    if (update) {
        for (const char *table : { s.itemTable, s.categoryTable }) {
            const QByteArray sql
                = QByteArray("DELETE FROM ") + table + " WHERE userid='" + kAccount.toUtf8() + "'";
            check(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr));
        }
    }
    insertList(db, items, s.itemTable, s.columns);
    insertList(db, categories, s.categoryTable,
        { { "categoryId", "category_id", nullptr }, { "categoryName", "category_name", nullptr },
            { "parentId", "parent_id", nullptr }, { "isLocked", nullptr, nullptr },
            { "totalChannel", nullptr, nullptr } });
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return msSince(t);
}

struct Run
{
    double ms = 0;
    double stallMs = 0;
    double busyInStallMs = 0; // the UI thread's own work within that longest gap
    double longestBusyMs = 0;
};

Run ours(Kind k)
{
    settle();
    DbHelper db;
    StallMeter meter;
    QElapsedTimer t;
    meter.start();
    t.start();
    int result = 0;
    switch (k) {
    case Kind::Live:
        result = wait(db.downloadLiveTV());
        break;
    case Kind::Movies:
        result = wait(db.downloadMovies());
        break;
    case Kind::Series:
        result = wait(db.downloadSeries());
        break;
    }
    const double ms = msSince(t);
    const double stall = meter.stop();
    if (result != 1) qFatal("the download failed");
    return { ms, stall, meter.busyInLongestGapMs(), meter.longestBusyMs() };
}

} // namespace

int main(int argc, char **argv)
{
    // The program's allocator settings, as main has them.
    Memory::configureAllocator();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    QCoreApplication app(argc, argv);

    std::optional<Server> server, bigLive;
    auto &g = GlobalMethodsVarialbles::instance();
    g.userInfo.recordid = kAccount;
    g.userInfo.username = QStringLiteral("demo");
    g.userInfo.password = QStringLiteral("demo");
    g.epgSourceUrl.clear(); // the guide has its own benchmark
    std::printf(
        "longest gap of a 10 ms timer on the idle UI thread (machine baseline): %.1f ms\n", idleStallMs());
    std::fflush(stdout);

    int file = 0;
    auto fresh = [&] { return home.path() + QStringLiteral("/db-%1.db").arg(++file); };
    const struct
    {
        Kind kind;
        const char *name; // also the name of the GOAL lines
        int items;
    } kinds[] = { { Kind::Movies, "movies", 100000 }, { Kind::Live, "live", 30000 },
        { Kind::Live, "live_200000", 200000 }, { Kind::Series, "series", 20000 } };

    // "bench_catalogue_downloads [movies|live|live_200000|series|journal]..." runs only those.
    const QStringList only = app.arguments().mid(1);
    for (const auto &k : kinds) {
        if (!only.isEmpty() && !only.contains(QLatin1String(k.name))) continue;
        // 200,000 channels come from a server of their own.
        std::optional<Server> &from = k.items == 200000 ? bigLive : server;
        if (!from) {
            if (k.items == 200000)
                from.emplace(QStringList { "--live", "200000", "--movies", "0", "--series", "0" });
            else
                from.emplace(QStringList { "--live", "30000", "--movies", "100000", "--series", "20000" });
        }
        g.serverInfo.serverurl = from->baseUrl();
        // Alternate reference and download on fresh files, each followed by its update over the rows it
        // stored; the best of each counts (other work on the machine only ever slows a run down).
        QList<double> refs, refUpdates;
        QList<Run> runs, updates;
        // Small lists take a few hundred milliseconds, where the machine's other load weighs most: more
        // rounds.
        const int rounds = k.items >= 100000 ? 3 : 6;
        for (int round = 0; round < rounds; ++round) {
            const QString refFile = fresh();
            refs << reference(k.kind, from->baseUrl(), refFile);
            refUpdates << reference(k.kind, from->baseUrl(), refFile, true);
            DbHelper::setDatabasePath(fresh());
            runs << ours(k.kind);
            updates << ours(k.kind);
        }
        // Each round's ratio pairs runs made moments apart (alike in the machine's other load); the
        // median of the rounds counts.
        QList<double> ratios, updateRatios;
        for (int round = 0; round < rounds; ++round) {
            ratios << runs[round].ms / refs[round];
            updateRatios << updates[round].ms / refUpdates[round];
        }
        auto medianMs = [](const QList<Run> &list) {
            QList<double> ms;
            for (const Run &r : list)
                ms << r.ms;
            return median(ms);
        };
        Run worst = runs.first();
        double busy = 0;
        for (const QList<Run> *list : { &runs, &updates }) {
            for (const Run &r : *list) {
                worst = r.stallMs > worst.stallMs ? r : worst;
                busy = std::max(busy, r.longestBusyMs);
            }
        }
        const double stall = worst.stallMs;
        std::printf("%s (%d items): download %.0f ms, reference %.0f ms, ratio %.2f; update over stored rows "
                    "%.0f ms, reference %.0f ms, ratio %.2f; "
                    "longest UI stall %.1f ms (the UI thread working %.1f ms of it); longest UI work between "
                    "two ticks %.1f ms (medians of %d rounds)\n",
            k.name, k.items, medianMs(runs), median(refs), median(ratios), medianMs(updates),
            median(refUpdates), median(updateRatios), stall, worst.busyInStallMs, busy, rounds);
        std::fflush(stdout);
        goal(QStringLiteral("%1_download_vs_reference").arg(k.name), median(ratios), 1.3);
        goal(QStringLiteral("%1_update_vs_reference").arg(k.name), median(updateRatios), 1.3);
        goal(QStringLiteral("%1_download_ui_stall_ms").arg(k.name), stall, 50);
    }

    // The journal the database keeps: the write-ahead log the program uses against the rollback journal,
    // alternating on fresh files (first download) and over the stored catalogue (update); best of each.
    if (only.isEmpty() || only.contains(QLatin1String("journal"))) {
        if (!server)
            server.emplace(QStringList { "--live", "30000", "--movies", "100000", "--series", "20000" });
        g.serverInfo.serverurl = server->baseUrl();
        double best[2][2] = { { 1e12, 1e12 }, { 1e12, 1e12 } }; // [wal|rollback][fresh|update]
        for (int round = 0; round < 3; ++round) {
            for (int mode = 0; mode < 2; ++mode) {
                SqliteDb::setJournal(mode == 0 ? SqliteDb::Journal::WriteAhead : SqliteDb::Journal::Rollback);
                DbHelper::setDatabasePath(fresh());
                best[mode][0] = std::min(best[mode][0], ours(Kind::Movies).ms);
                best[mode][1] = std::min(best[mode][1], ours(Kind::Movies).ms);
            }
        }
        SqliteDb::setJournal(SqliteDb::Journal::WriteAhead);
        std::printf(
            "journal, movies (100000 items): write-ahead log %.0f ms, update %.0f ms; rollback journal "
            "%.0f ms, update %.0f ms\n",
            best[0][0], best[0][1], best[1][0], best[1][1]);
        std::fflush(stdout);
        goal(QStringLiteral("journal_wal_vs_rollback_update"), best[0][1] / best[1][1], 1.0);
    }
    return 0;
}
