// Favourites and recently watched on catalogues downloaded from the demo server: what the user marked
// and watched survives a new download, follows its item when the server renumbers or drops items, and
// leaves every list when its category is locked.
#include "library_fixture.h"

#include "demo_server.h"
#include "net/http_client.h"
#include "net/player_api.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace LibraryFixture;

namespace {

QString accountKeyOfActive()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

template<typename R>
QList<R> rowsOf(const QList<R> &rows, qint64 serverId, const QString &category = QString())
{
    QList<R> out;
    for (const R &r : rows) {
        if (ContentKind<R>::identity(r).value_or(0) == serverId
            && (category.isNull() || ContentKind<R>::category(r) == category))
            out.append(r);
    }
    return out;
}

template<typename R> R ordinaryRow(const QList<R> &rows)
{
    for (const R &r : rows) {
        const QString c = ContentKind<R>::category(r);
        if (c != DbHelper::kFav && c != DbHelper::kRecent && c != DbHelper::kAdded) return r;
    }
    qFatal("no ordinary row");
}

} // namespace

class TestLibraryDownloads : public QObject
{
    Q_OBJECT

    QTemporaryDir m_replay;
    std::unique_ptr<DemoServer> m_server;
    QString m_key;

    // The dashboard's instance carries the downloads; the shared one holds the lists the screens show.
    void downloadAll(DbHelper &dashboard)
    {
        QCOMPARE(wait(dashboard.downloadLiveTV()), 1);
        QCOMPARE(wait(dashboard.downloadMovies()), 1);
        QCOMPARE(wait(dashboard.downloadSeries()), 1);
    }

    void reload(DbHelper &shared)
    {
        wait(shared.getAllLiveCategory(m_key));
        wait(shared.getAllChannels(m_key));
        wait(shared.getAllCategoriesMovie());
        wait(shared.getAllMovies());
        wait(shared.getAllCategoriesSeries());
        wait(shared.getAllSeries());
        shared.recentEpisodes.clear();
    }

    // The server's movie list as it answers it now, for a test to change and have it replayed.
    QJsonArray currentMovies()
    {
        const HttpResponse reply = wait(Http::get(PlayerApi::actionUrl(m_server->baseUrl(),
            QStringLiteral("demo"), QStringLiteral("demo"), QStringLiteral("get_vod_streams"))));
        return QJsonDocument::fromJson(reply.body).array();
    }

    void replayMovies(const QJsonArray &list)
    {
        QFile f(m_replay.filePath(QStringLiteral("get_vod_streams.json")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_replay.isValid());
        m_server = std::make_unique<DemoServer>(QStringList { QStringLiteral("--replay"), m_replay.path() });
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void init()
    {
        QFile::remove(m_replay.filePath(QStringLiteral("get_vod_streams.json")));
        freshDatabase(QTest::currentTestFunction());
        DbHelper login;
        const auto result = wait(AccountLogin::newLogin(
            login.db(), m_server->baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY2(result.ok, qPrintable(result.message));
        m_key = accountKeyOfActive();
        QVERIFY(!m_key.isEmpty());
    }

    void favouritesAndWatchedSurviveADownload()
    {
        DbHelper dashboard;
        Library lib(false);
        DbHelper &ui = lib.db;
        downloadAll(dashboard);
        reload(ui);

        // A movie that also has a "RECENTLY ADDED" copy: watched, left at 10 minutes, then made a
        // favourite from its "RECENTLY ADDED" tile.
        const MovieModel added = rowsOfCategory(ui.allMovies, DbHelper::kAdded).value(0);
        QVERIFY(added.id);
        const qint64 movieId = added.streamId;
        QVERIFY(wait(ui.addRecentWatchMovie(ordinaryRow(rowsOf(ui.allMovies, movieId)))));
        wait(ui.updateRecentMovie(added, 600000.0, 5400000.0));
        wait(ui.addRemoveFavMovie(rowsOf(ui.allMovies, movieId, DbHelper::kAdded).first()));
        {
            const auto rows = rowsOf(lib.stored<MovieModel>(m_key), movieId);
            QCOMPARE(rows.size(), 4); // ordinary, "ADDED", "RECENT", "FAV"
            for (const MovieModel &m : rows) {
                QCOMPARE(m.isFav, 1);
                QCOMPARE(m.recentlyWatched, 600000.0);
            }
        }

        // A channel watched and made a favourite; a series whose episode was watched, made a favourite.
        const LiveChannel channel = ordinaryRow(ui.allLiveChannels);
        QVERIFY(wait(ui.addRecentWatchLive(channel)));
        wait(ui.addRemoveFavLive(channel));
        const SeriesModel series = ordinaryRow(ui.allSeries);
        Episode e = episode(series.seriesId, 1, 777001, 30000);
        e.userid = m_key;
        QVERIFY(wait(ui.addRecentWatchEpisode(e, series)));
        wait(ui.addRemoveFavSeries(rowsOf(ui.allSeries, series.seriesId, DbHelper::kRecent).first()));

        downloadAll(dashboard);
        reload(ui);

        // Still a favourite, its hearts red on the fresh rows, still in "CONTINUE WATCHING" with its
        // position.
        const auto movieRows = rowsOf(ui.allMovies, movieId);
        QCOMPARE(rowsOf(ui.allMovies, movieId, DbHelper::kFav).size(), 1);
        QCOMPARE(rowsOf(ui.allMovies, movieId, DbHelper::kRecent).size(), 1);
        QCOMPARE(rowsOf(ui.allMovies, movieId, DbHelper::kAdded).size(), 1);
        for (const MovieModel &m : movieRows)
            QCOMPARE(m.isFav, 1);
        QCOMPARE(rowsOf(ui.allMovies, movieId, DbHelper::kRecent).first().recentlyWatched, 600000.0);
        QCOMPARE(rowsOf(ui.allMovies, movieId, DbHelper::kRecent).first().movielength, 5400000.0);
        QCOMPARE(ui.moviesAllFav().size(), 1);
        QCOMPARE(ui.movieCategories.at(1).categoryId, DbHelper::kRecent);
        QCOMPARE(ui.movieCategories.at(1).totalChannel, 1);
        QCOMPARE(ui.movieCategories.at(2).totalChannel, 1);

        QCOMPARE(rowsOf(ui.allLiveChannels, *channel.streamId, DbHelper::kFav).size(), 1);
        QCOMPARE(rowsOf(ui.allLiveChannels, *channel.streamId, DbHelper::kRecent).size(), 1);
        QCOMPARE(ordinaryRow(rowsOf(ui.allLiveChannels, *channel.streamId)).isFav, 1);
        QCOMPARE(ui.liveChannelAllFav().size(), 1);
        QCOMPARE(ui.liveCategories.at(1).totalChannel, 1);
        QCOMPARE(ui.liveCategories.at(2).totalChannel, 1);

        const SeriesModel recentSeries = rowsOf(ui.allSeries, series.seriesId, DbHelper::kRecent).value(0);
        QCOMPARE(recentSeries.episodeId, QStringLiteral("777001"));
        QCOMPARE(recentSeries.recentwatched, 30000.0);
        // The favourite was made from the "CONTINUE WATCHING" tile, so it carries the episode too, and
        // the fresh row takes it over.
        QCOMPARE(
            ordinaryRow(rowsOf(ui.allSeries, series.seriesId)).episodeName, QStringLiteral("Episode 777001"));
        QCOMPARE(ui.seriesAllFav().size(), 1);
        QCOMPARE(ui.seriesCategories.at(1).totalChannel, 1);
        QCOMPARE(ui.seriesCategories.at(2).totalChannel, 1);

        // The operations go on working on the fresh rows: the favourite is removed from its tile in
        // "FAVOURITES", and the clear mark empties "CONTINUE WATCHING".
        wait(ui.addRemoveFavMovie(ui.moviesAllFav().first()));
        wait(ui.deleteRecentMovie(*rowsOf(ui.allMovies, movieId, DbHelper::kRecent).first().id));
        QVERIFY(ui.moviesAllFav().isEmpty());
        for (const MovieModel &m : rowsOf(lib.stored<MovieModel>(m_key), movieId))
            QCOMPARE(m.isFav, 0);
        QVERIFY(rowsOf(lib.stored<MovieModel>(m_key), movieId, DbHelper::kRecent).isEmpty());
        downloadAll(dashboard);
        reload(ui);
        QCOMPARE(ui.movieCategories.at(1).totalChannel, 0);
        QCOMPARE(ui.movieCategories.at(2).totalChannel, 0);
        for (const MovieModel &m : rowsOf(ui.allMovies, movieId))
            QCOMPARE(m.isFav, 0);
    }

    // The server renumbers its list and drops two movies: the copies follow their movies by stream id,
    // and the copies of the dropped ones go.
    void copiesFollowTheirItemsThroughACatalogueChange()
    {
        DbHelper dashboard;
        Library lib(false);
        DbHelper &ui = lib.db;
        QJsonArray list = currentMovies();
        QVERIFY(list.size() > 10);
        downloadAll(dashboard);
        reload(ui);

        const auto streamIdAt = [&](int i) {
            return qint64(list.at(i).toObject().value(QStringLiteral("stream_id")).toInteger());
        };
        const qint64 kept = streamIdAt(2), dropped = streamIdAt(5), watchedKept = streamIdAt(7),
                     watchedDropped = streamIdAt(8);
        for (const qint64 id : { kept, dropped })
            wait(ui.addRemoveFavMovie(ordinaryRow(rowsOf(ui.allMovies, id))));
        for (const qint64 id : { watchedKept, watchedDropped }) {
            QVERIFY(wait(ui.addRecentWatchMovie(ordinaryRow(rowsOf(ui.allMovies, id)))));
            wait(ui.updateRecentMovie(ordinaryRow(rowsOf(ui.allMovies, id)), 90000.0, 7200000.0));
        }

        // Numbers given afresh from the end: the favourite's old number now belongs to another movie.
        QJsonArray changed;
        for (const QJsonValue &v : list) {
            const qint64 id = v.toObject().value(QStringLiteral("stream_id")).toInteger();
            if (id != dropped && id != watchedDropped) changed.append(v);
        }
        for (int i = 0; i < changed.size(); ++i) {
            QJsonObject o = changed.at(i).toObject();
            o.insert(QStringLiteral("num"), changed.size() - i);
            changed.replace(i, o);
        }
        replayMovies(changed);
        downloadAll(dashboard);
        reload(ui);

        QVERIFY(rowsOf(ui.allMovies, dropped).isEmpty());
        QVERIFY(rowsOf(ui.allMovies, watchedDropped).isEmpty());
        QVERIFY(ordinaryRow(rowsOf(ui.allMovies, kept)).num
            != rowsOf(ui.allMovies, kept, DbHelper::kFav).value(0).num);
        QList<qint64> favourites;
        for (const MovieModel &m : ui.moviesAllFav())
            favourites << m.streamId;
        QCOMPARE(favourites, QList<qint64> { kept });
        for (const MovieModel &m : ui.allMovies)
            QVERIFY2(m.isFav == (m.streamId == kept ? 1 : 0), qPrintable(m.name.toString()));
        QCOMPARE(rowsOfCategory(ui.allMovies, DbHelper::kRecent).size(), 1);
        QCOMPARE(rowsOf(ui.allMovies, watchedKept, DbHelper::kRecent).value(0).recentlyWatched, 90000.0);
        QCOMPARE(ui.movieCategories.at(1).totalChannel, 1);
        QCOMPARE(ui.movieCategories.at(2).totalChannel, 1);

        // The next movie watched goes on top of "CONTINUE WATCHING".
        const qint64 next = streamIdAt(0);
        QVERIFY(wait(ui.addRecentWatchMovie(ordinaryRow(rowsOf(ui.allMovies, next)))));
        QCOMPARE(recentOrder(ui.allMovies).first().first, next);
        QCOMPARE(recentOrder(ui.allMovies).size(), 2);
    }

    // Parental control locks a category: its rows and every copy of them are locked, so the favourite
    // leaves the favourites lists, now and after the next download; the count still includes it.
    void lockedFavouritesLeaveTheGetters()
    {
        DbHelper dashboard;
        Library lib(false);
        DbHelper &ui = lib.db;
        downloadAll(dashboard);
        reload(ui);

        MovieModel movie;
        for (const MovieModel &m : ui.allMovies) {
            if (!m.oldCategoryId.isEmpty() && m.categoryId == m.oldCategoryId) {
                movie = m;
                break;
            }
        }
        QVERIFY(movie.id);
        const LiveChannel channel = ordinaryRow(ui.allLiveChannels);
        wait(ui.addRemoveFavMovie(movie));
        wait(ui.addRemoveFavLive(channel));
        QCOMPARE(ui.moviesAllFav().size(), 1);

        const QString key = m_key;
        const QString category = movie.oldCategoryId.toString();
        wait(ui.db().run([key, category](SqliteDb &s) {
            s.execute(QStringLiteral("UPDATE MOVIES_CATEGORY SET isLocked=1 WHERE userid=? AND categoryId=?"),
                { key, category });
            s.execute(QStringLiteral("UPDATE MOVIES SET isLocked=1 WHERE userid=? AND oldCategoryId=?"),
                { key, category });
        }));
        reload(ui);
        QVERIFY(ui.moviesAllFav().isEmpty());
        QCOMPARE(ui.liveChannelAllFav().size(), 1);

        downloadAll(dashboard);
        reload(ui);
        QVERIFY(ui.moviesAllFav().isEmpty());
        QCOMPARE(rowsOf(ui.allMovies, movie.streamId, DbHelper::kFav).size(), 1);
        QCOMPARE(ordinaryRow(rowsOf(ui.allMovies, movie.streamId)).isLocked, 1);
        QCOMPARE(ui.movieCategories.at(2).totalChannel, 1);
        QCOMPARE(ui.liveChannelAllFav().size(), 1);
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    qputenv("ZENTORA_NO_KEYCHAIN", "1");
    QCoreApplication app(argc, argv);
    TestLibraryDownloads test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_library_downloads.moc"
