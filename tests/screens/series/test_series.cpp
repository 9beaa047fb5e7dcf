// The series screens' steps without a window: reading the seasons and episodes as servers send them, the
// grid's series tiles, matching and pruning the watching records on the information screen with the
// automatic start of the last episode, and the series player's recording, saving and next/previous. The
// records and the player run on the demo server's series stored by a real download.
#include "catalogue/catalogue_store.h"
#include "catalogue/series_info.h"
#include "catalogue_fixture.h"
#include "db/table_ops.h"
#include "demo_server.h"
#include "platform/preferences.h"
#include "screens/common/navigator.h"
#include "screens/common/poster_rows.h"
#include "screens/series/series_information_screen.h"
#include "screens/series/series_player.h"
#include "screens/series/series_rows.h"
#include "screens/series/series_screen.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "wait.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

SeriesCategory category(const QString &id, const QString &name, int total = 0)
{
    SeriesCategory c;
    c.categoryId = id;
    c.categoryName = name;
    c.totalChannel = total;
    return c;
}

SeriesModel series(qint64 id, const QString &name, const QString &cat, qint64 seriesId)
{
    SeriesModel s;
    s.id = id;
    s.num = id;
    s.name = name;
    s.categoryId = cat;
    s.oldCategoryId = cat;
    s.seriesId = seriesId;
    return s;
}

// An episode object of a reply.
QString episodeJson(const QString &id, const QString &season, const QString &title)
{
    return QStringLiteral(R"({"id":%1,"season":%2,"title":"%3","container_extension":"mp4"})")
        .arg(id, season, title);
}

QStringList seasonNames(const SeriesInfo &info)
{
    QStringList out;
    for (const SeriesCategory &s : info.seasons)
        out << s.categoryName.value_or(QString()) + QLatin1Char('/') + QString::number(s.totalChannel);
    return out;
}

QList<qint64> episodeIds(const SeriesInfo &info)
{
    QList<qint64> out;
    for (const Episode &e : info.episodes)
        out << e.episodeId.value_or(-1) * 100 + e.season;
    return out;
}

// Season 1: episodes 101, 102; season 2: 201, 202, 203.
const QByteArray kTwoSeasons = QStringLiteral(R"({"info":{"backdrop_path":["http://pics/b.jpg"]},"episodes":{
    "1":[%1,%2],"2":[%3,%4,%5]}})")
                                   .arg(episodeJson("\"101\"", "1", "S1E1"), episodeJson("102", "1", "S1E2"),
                                       episodeJson("\"201\"", "\"2\"", "S2E1"),
                                       episodeJson("202", "2", "S2E2"), episodeJson("203", "2", "S2E3"))
                                   .toUtf8();

Episode record(qint64 seriesId, qint64 season, qint64 episodeId, double position, const QString &account)
{
    Episode e;
    e.seriesId = seriesId;
    e.episodeId = episodeId;
    e.season = season;
    e.userid = account;
    e.title = QStringLiteral("E%1").arg(episodeId);
    e.containerExtention = QStringLiteral("mp4");
    e.recentWatched = position;
    e.episodeLength = 120000;
    return e;
}

} // namespace

class TestSeries : public QObject
{
    Q_OBJECT

    DemoServer m_server;
    QString m_account;

    // The demo series, downloaded once into the database the cases share.
    bool downloaded()
    {
        if (m_account.isEmpty()) {
            if (!m_server.start()) return false;
            DbHelper::setDatabasePath(TestEnvironment::root() + QStringLiteral("/series.db"));
            Preferences::setFileName(TestEnvironment::root() + QStringLiteral("/series.ini"));
            DbHelper login;
            (void)wait(AccountLogin::newLogin(
                login.db(), m_server.baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")));
            if (wait(login.downloadSeries()) != 1) return false;
            m_account = GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
        }
        return !m_account.isEmpty();
    }

    static QList<Episode> storedEpisodes(DbHelper &db, qint64 seriesId)
    {
        return wait(db.db().run([seriesId](SqliteDb &s) {
            QList<Episode> out;
            for (const SqlRow &r :
                s.query(QStringLiteral("SELECT * FROM EPISODE WHERE seriesId=?"), { seriesId }))
                out << Episode::fromMap(r);
            return out;
        }));
    }

private Q_SLOTS:
    // Replies as servers send them: what the season bar and the strip get.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("seasons");
        // episode id * 100 + its season
        QTest::addColumn<QList<qint64>>("episodes");
        QTest::addColumn<int>("skipped");
        QTest::newRow("keyed, ids and seasons as text or number")
            << kTwoSeasons << true << QStringList { "Season 1/2", "Season 2/3" }
            << QList<qint64> { 10101, 10201, 20102, 20202, 20302 } << 0;
        // The reply's order, not sorted (as text "10" would come before "2"); specials kept.
        QTest::newRow("reply order, season 0")
            << QStringLiteral(R"({"episodes":{"2":[%1],"10":[%2],"0":[%3]}})")
                   .arg(episodeJson("5", "2", "a"), episodeJson("6", "10", "b"), episodeJson("7", "0", "c"))
                   .toUtf8()
            << true << QStringList { "Season 2/1", "Season 10/1", "Season 0/1" }
            << QList<qint64> { 502, 610, 700 } << 0;
        QTest::newRow("a list of season lists, info an empty list")
            << QStringLiteral(R"({"info":[],"episodes":[[%1],[%2,%3]]})")
                   .arg(episodeJson("5", "1", "a"), episodeJson("6", "3", "b"), episodeJson("7", "3", "c"))
                   .toUtf8()
            << true << QStringList { "Season 1/1", "Season 3/2" } << QList<qint64> { 501, 603, 703 } << 0;
        // A key that is no number gets its tab; an episode without a season takes its season's number;
        // an episode without an id, or not an object, is left out alone.
        QTest::newRow("odd keys and episodes")
            << QStringLiteral(
                   R"({"episodes":{"Extras":[%1],"4":[{"id":"8","title":"x"},{"title":"no id"},7]}})")
                   .arg(episodeJson("5", "\"0\"", "a"))
                   .toUtf8()
            << true << QStringList { "Season Extras/1", "Season 4/1" } << QList<qint64> { 500, 804 } << 2;
        QTest::newRow("no seasons") << QByteArray(R"({"seasons":[],"info":[],"episodes":[]})") << true
                                    << QStringList {} << QList<qint64> {} << 0;
        QTest::newRow("no episodes") << QByteArray(R"({"info":{}})") << false << QStringList {}
                                     << QList<qint64> {} << 0;
        QTest::newRow("not json") << QByteArray("<html>") << false << QStringList {} << QList<qint64> {} << 0;
        QTest::newRow("a refusal") << QByteArray(R"({"user_info":{"auth":0}})") << false << QStringList {}
                                   << QList<qint64> {} << 0;
        QFile show(CatalogueFixture::dataPath(QStringLiteral("replay/ektotv/get_series_info.json")));
        QVERIFY(show.open(QIODevice::ReadOnly));
        QTest::newRow("recorded reply") << show.readAll() << true << QStringList { "Season 1/2" }
                                        << QList<qint64> { 93566601, 93572701 } << 0;
    }
    void reading()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        QFETCH(QStringList, seasons);
        QFETCH(QList<qint64>, episodes);
        QFETCH(int, skipped);
        const SeriesInfo info = SeriesInfoReader::read(body, 77, QStringLiteral("acc"));
        QCOMPARE(info.readable, readable);
        QCOMPARE(seasonNames(info), seasons);
        QCOMPARE(episodeIds(info), episodes);
        QCOMPARE(info.skipped, skipped);
        for (const Episode &e : info.episodes)
            QCOMPARE(e.seriesId.value_or(0), 77);
    }

    // The grid's tiles: a "CONTINUE WATCHING" series shows the episode last watched and its progress;
    // "Latest" orders by series id.
    void grid()
    {
        DbHelper db;
        db.seriesCategories = { category("ALL", "ALL"), category("RECENT", "CONTINUE WATCHING", 1),
            category("FAV", "FAVOURITES"), category("ADDED", "RECENTLY ADDED"), category("1", "Drama") };
        SeriesModel recent = series(4, "Alpha", "RECENT", 20);
        recent.episodeName = QStringLiteral("Alpha S02E03");
        recent.recentwatched = 30000;
        recent.episodelength = 120000;
        recent.recentlyWatchedId = 1;
        db.allSeries = { series(1, "Alpha", "1", 20), series(2, "Bravo", "1", 35),
            series(3, "Charlie", "1", 5), recent };
        db.touchSeries();
        SeriesScreen screen;
        screen.setDb(&db);
        db.selectSeriesCategory(QStringLiteral("RECENT"));
        screen.refresh();
        QCOMPARE(screen.items()->count(), 1);
        const QModelIndex tile = screen.items()->index(0);
        QCOMPARE(tile.data(PosterRows::NameRole).toString(), QStringLiteral("Alpha S02E03"));
        QCOMPARE(tile.data(PosterRows::ProgressRole).toDouble(), 0.25);
        QVERIFY(tile.data(PosterRows::RecentRole).toBool());

        db.selectSeriesCategory(QStringLiteral("ALL"));
        db.sort(1);
        screen.refresh();
        QStringList names;
        for (const SeriesModel &s : screen.shownItems())
            names << s.name.toString();
        QCOMPARE(names, (QStringList { "Bravo", "Alpha", "Charlie" }));
        QCOMPARE(screen.items()->index(0).data(PosterRows::ProgressRole).toDouble(), -1.0);

        // A tile chosen: its favourite flag and its key go on.
        QSignalSpy info(&screen, &PosterGridScreen::informationRequested);
        screen.chooseItem(0);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().first().toMap().value("seriesId").toDouble(), 35.0);
    }

    // The watching records meet the reply: a record shows on its episode (same id and season), a record
    // whose episode has gone is deleted, and a series with a last-watched episode starts it at once.
    void recordsAndAutomaticStart()
    {
        QVERIFY(downloaded());
        DbHelper db;
        wait(db.getAllCategoriesSeries());
        wait(db.getAllSeries());
        const SeriesModel own = db.allSeries.first();
        const qint64 sid = own.seriesId;
        // Kept: episode 203 of season 2. Gone: 999, and 202 as an episode of season 1.
        for (const Episode &e : { record(sid, 2, 203, 60000, m_account), record(sid, 1, 999, 5000, m_account),
                 record(sid, 1, 202, 5000, m_account) })
            wait(db.db().run(
                [e](SqliteDb &s) { TableOps::insertRow(s, QStringLiteral("EPISODE"), e.toMap()); }));
        // The series' "CONTINUE WATCHING" row points at episode 3 of season 2.
        SeriesModel recent = own;
        recent.id = 999999;
        recent.categoryId = QStringLiteral("RECENT");
        recent.episodeName = QStringLiteral("S2E3");
        recent.episodeId = QStringLiteral("203");
        recent.sesasonId = 2;
        db.allSeries.append(recent);
        db.touchSeries();

        SeriesInformationScreen screen;
        screen.setDb(&db);
        screen.setSeriesCategoryId(QStringLiteral("RECENT"));
        screen.setSeriesIdValue(double(sid));
        QSignalSpy play(&screen, &SeriesInformationScreen::playRequested);
        QVERIFY(wait(screen.take(kTwoSeasons, wait(db.getRecentlyWatchedEpisode(sid)))));
        QCOMPARE(screen.backdrop(), QStringLiteral("http://pics/b.jpg"));
        QCOMPARE(play.size(), 1);
        const QVariantMap props = play.first().first().toMap();
        QCOMPARE(props.value("seasonPosition").toInt(), 1);
        QCOMPARE(props.value("episodePosition").toInt(), 2);
        QCOMPARE(screen.selectedSeason(), 1);
        QCOMPARE(db.selectEpisodesSeasonWise(), 2);
        screen.refresh();
        QCOMPARE(screen.episodes()->count(), 3);
        QCOMPARE(screen.episodes()->index(2).data(SeriesRows::ProgressRole).toDouble(), 0.5);
        QCOMPARE(screen.episodes()->index(1).data(SeriesRows::ProgressRole).toDouble(), -1.0);
        const QList<Episode> left = storedEpisodes(db, sid);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().episodeId.value_or(0), 203);
        QCOMPARE(db.recentEpisodes.size(), 1);

        // Opened from its own category (no last episode): season 1 is shown, nothing starts. A reply that
        // left an episode out prunes nothing: the record may be that episode's.
        wait(db.db().run([e = record(sid, 1, 999, 5000, m_account)](
                             SqliteDb &s) { TableOps::insertRow(s, QStringLiteral("EPISODE"), e.toMap()); }));
        SeriesInformationScreen other;
        other.setDb(&db);
        other.setSeriesCategoryId(own.categoryId.value_or(QString()));
        other.setSeriesIdValue(double(sid));
        QSignalSpy otherPlay(&other, &SeriesInformationScreen::playRequested);
        QByteArray partial = kTwoSeasons;
        partial.replace("\"2\":[", "\"2\":[{\"title\":\"broken\"},");
        QVERIFY(wait(other.take(partial, wait(db.getRecentlyWatchedEpisode(sid)))));
        QCOMPARE(otherPlay.size(), 0);
        QCOMPARE(other.selectedSeason(), 0);
        QCOMPARE(storedEpisodes(db, sid).size(), 2);
    }

    // A failed request goes back to the grid with a message; a series of the demo server loads.
    void fetch()
    {
        QVERIFY(downloaded());
        DbHelper db;
        wait(db.getAllSeries());
        auto &g = GlobalMethodsVarialbles::instance();
        const SeriesModel s = db.allSeries.first();
        const auto run = [&](const QString &server) -> qsizetype {
            const QString before = g.serverUrl;
            g.serverUrl = server;
            auto screen = std::make_unique<SeriesInformationScreen>();
            screen->setDb(&db);
            screen->setSeriesCategoryId(s.categoryId.value_or(QString()));
            screen->setSeriesIdValue(double(s.seriesId));
            QSignalSpy closed(screen.get(), &SeriesInformationScreen::closeRequested);
            wait(screen->fetch());
            g.serverUrl = before;
            return Navigator::instance().loaderShown() ? -1 : closed.size();
        };
        QCOMPARE(run(m_server.baseUrl()), 0);
        QVERIFY(!db.seasons.isEmpty());
        QCOMPARE(db.seasons.first().categoryName, QStringLiteral("Season 1"));
        for (const QString &fault :
            { QStringLiteral("get_series_info=500"), QStringLiteral("get_series_info=notjson") }) {
            DemoServer faulty({ QStringLiteral("--fault"), fault });
            QVERIFY(faulty.start());
            QCOMPARE(run(faulty.baseUrl()), 1);
            QVERIFY2(db.seasons.isEmpty(), qPrintable(fault));
        }
    }

    // The player: resume, recording at the first data (the episode's row and the series' "CONTINUE
    // WATCHING" row), saving on leaving, next and previous within the season, and an episode played to
    // its end (the position shown back at 0) saving nothing.
    void player()
    {
        QVERIFY(downloaded());
        DbHelper db;
        wait(db.getAllCategoriesSeries());
        wait(db.getAllSeries());
        const SeriesModel own = db.allSeries.at(1);
        const qint64 sid = own.seriesId;
        SeriesInformationScreen info;
        info.setDb(&db);
        info.setSeriesCategoryId(own.categoryId.value_or(QString()));
        info.setSeriesIdValue(double(sid));
        QVERIFY(wait(info.take(kTwoSeasons, {})));

        SeriesPlayer player;
        player.setDb(&db);
        player.setSeriesCategoryId(own.categoryId.value_or(QString()));
        player.setSeriesIdValue(double(sid));
        player.setSeasonPosition(1);
        player.setEpisodePosition(0);
        player.begin();
        QCOMPARE(player.title(), QStringLiteral("S2E1"));
        QVERIFY(player.playbackUrl().endsWith(QStringLiteral("/series/demo/demo/201.mp4")));
        QCOMPARE(player.resumePosition().value_or(-1), 0.0);
        QVERIFY(!player.playingRecorded());
        db.positionSlider(1000);
        db.duration(2400000);
        QVERIFY(wait(player.recordPlaying()));
        QVERIFY(player.playingRecorded());
        const auto recentRow = [&] {
            for (const SeriesModel &s : std::as_const(db.allSeries))
                if (s.seriesId == sid && s.categoryId == QStringLiteral("RECENT")) return s;
            return SeriesModel {};
        };
        QCOMPARE(recentRow().episodeId, QStringLiteral("201"));
        const qint64 place = recentRow().recentlyWatchedId;

        // Next: episode 202; its first data moves the series row to it, in the same place.
        QSignalSpy opened(&player, &PlaybackSource::openStream);
        player.playNextPrevious(true);
        QCOMPARE(player.currentIndex(), 1);
        QVERIFY(opened.last().first().toString().endsWith(QStringLiteral("/202.mp4")));
        QVERIFY(wait(player.recordPlaying()));
        QCOMPARE(recentRow().episodeId, QStringLiteral("202"));
        QCOMPARE(recentRow().recentlyWatchedId, place);
        QCOMPARE(storedEpisodes(db, sid).size(), 2);

        // Left at 5:00: the episode's row and the series row hold 300000, and so does the strip.
        db.positionSlider(300000);
        player.closing();
        QTest::qWait(200);
        QCOMPARE(recentRow().recentwatched, 300000.0);
        for (const Episode &e : storedEpisodes(db, sid))
            QCOMPARE(e.recentWatched, e.episodeId == 202 ? 300000.0 : 1000.0);
        info.chooseSeason(1);
        QCOMPARE(info.episodes()->index(1).data(SeriesRows::ProgressRole).toDouble(), 300000.0 / 2400000.0);

        // Next on the last episode plays the one before it; previous on the first stays.
        SeriesPlayer walk;
        walk.setDb(&db);
        walk.setSeriesCategoryId(own.categoryId.value_or(QString()));
        walk.setSeriesIdValue(double(sid));
        walk.setSeasonPosition(1);
        walk.setEpisodePosition(2);
        walk.begin();
        db.positionSlider(0);
        walk.playNextPrevious(true);
        QCOMPARE(walk.currentIndex(), 1);
        QCOMPARE(walk.resumePosition().value_or(-1), 300000.0);
        walk.chooseSeasonOnPlayer(0);
        walk.chooseEpisodeOnPlayer(0);
        walk.playNextPrevious(false);
        QCOMPARE(walk.title(), QStringLiteral("S1E1"));
        // Played to its end: the player shows 0 and nothing is saved.
        walk.closing();
        QTest::qWait(200);
        QCOMPARE(recentRow().recentwatched, 300000.0);
    }

    // The series list is read straight from its statement: the same records as the row maps give, a
    // "CONTINUE WATCHING" row with its episode fields among them.
    void storedRowsReadAlike()
    {
        QVERIFY(downloaded());
        DbHelper db;
        const QList<SeriesModel> read = wait(db.getAllSeries());
        const auto rows = wait(db.db().run([account = m_account](SqliteDb &s) {
            return CatalogueStore::query(s, QStringLiteral("SERIES"), account, false);
        }));
        QCOMPARE(qsizetype(rows.size()), read.size());
        bool recent = false;
        for (qsizetype i = 0; i < read.size(); ++i) {
            QCOMPARE(
                read.at(i).toMap().values(), SeriesModel::fromMap(rows.at(std::size_t(i))).toMap().values());
            recent = recent || !read.at(i).episodeName.isEmpty();
        }
        QVERIFY(recent);
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestSeries t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_series.moc"
