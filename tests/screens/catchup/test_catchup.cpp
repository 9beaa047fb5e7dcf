// The catch-up screens' steps without a window: which channels and categories the archive lists show on
// a small catalogue built in memory, a channel's days and shows against the demo server (and what
// happens when there are none), and the catch-up player's addresses and show stepping.
#include "demo_server.h"
#include "net/player_api.h"
#include "screens/catchup/catchup_date_list.h"
#include "screens/catchup/catchup_models.h"
#include "screens/catchup/catchup_player_screen.h"
#include "screens/catchup/catchup_screen.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "wait.h"

#include <QSignalSpy>
#include <QTest>

namespace {

LiveCategory category(const QString &id, const QString &name, bool locked = false, int total = 0)
{
    LiveCategory c;
    c.categoryId = id;
    c.categoryName = name;
    c.isLocked = locked ? 1 : 0;
    c.totalChannel = total;
    return c;
}

LiveChannel channel(qint64 id, const QString &name, const QString &cat, bool archive, bool locked = false)
{
    LiveChannel c;
    c.id = id;
    c.num = id;
    c.name = name;
    c.categoryId = cat;
    c.oldCategoryId = cat;
    c.streamId = id * 10;
    c.tvArchive = archive ? 1 : 0;
    c.isLocked = locked ? 1 : 0;
    return c;
}

LiveChannel copyOf(const LiveChannel &c, qint64 id, const QString &pseudo)
{
    LiveChannel out = c;
    out.id = id;
    out.categoryId = pseudo;
    return out;
}

// News (1, stored total 9): Alpha News and Beta News keep an archive, Gamma not; Kids (2): none;
// Adult (3, locked): Epsilon News; Music (4): Phi Music, and Gee News whose row is locked;
// UNCATEGORIES: Eta News. Alpha News is also a favourite, Beta News recently watched.
void fillCatalogue(DbHelper &db)
{
    db.liveCategories = { category("ALL", "ALL"), category("RECENT", "CONTINUE WATCHING", false, 1),
        category("FAV", "FAVOURITES", false, 1), category("1", "News", false, 9), category("2", "Kids"),
        category("3", "Adult", true), category("4", "Music"), category("", "UNCATEGORIES") };
    const LiveChannel alpha = channel(1, "Alpha News", "1", true);
    const LiveChannel beta = channel(2, "Beta News", "1", true);
    db.allLiveChannels = { alpha, beta, channel(3, "Gamma", "1", false), channel(4, "Delta Kids", "2", false),
        channel(5, "Epsilon News", "3", true), channel(6, "Phi Music", "4", true),
        channel(7, "Gee News", "4", true, true), channel(8, "Eta News", "", true), copyOf(alpha, 9, "FAV"),
        copyOf(beta, 10, "RECENT") };
    db.touchLiveChannels();
}

QStringList names(const QList<LiveChannel> &list)
{
    QStringList out;
    for (const LiveChannel &c : list)
        out << c.name.value_or(QString());
    return out;
}

Show show(const QString &start, const QString &end, const QString &title)
{
    Show s;
    s.start = start;
    s.end = end;
    s.title = title;
    return s;
}

} // namespace

class TestCatchup : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;

    void account(const QString &server, const QString &user, const QString &pass)
    {
        auto &g = GlobalMethodsVarialbles::instance();
        g.serverUrl = server;
        g.userInfo.username = user;
        g.userInfo.password = pass;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnvironment::isolate();
        m_server = std::make_unique<DemoServer>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void init() { account(m_server->baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")); }

    // The categories: "ALL" first with every archive channel once; a category only with archive channels,
    // counted by them; locked categories and the pseudo categories never.
    void categories()
    {
        DbHelper db;
        fillCatalogue(db);
        CatchupScreen screen;
        screen.setDb(&db);
        QStringList shown;
        for (const LiveCategory &c : screen.shownCategories())
            shown << c.categoryName.value_or(QString()) + QLatin1Char('=') + QString::number(c.totalChannel);
        QCOMPARE(shown,
            QStringList({ QStringLiteral("ALL=4"), QStringLiteral("News=2"), QStringLiteral("Music=1"),
                QStringLiteral("UNCATEGORIES=1") }));
    }

    void channels_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");
        const QStringList all { "Alpha News", "Beta News", "Phi Music", "Eta News" };
        QTest::newRow("ALL: each archive channel once") << ""
                                                        << "ALL" << all;
        QTest::newRow("a category") << ""
                                    << "1" << QStringList { "Alpha News", "Beta News" };
        QTest::newRow("a category without archive") << ""
                                                    << "2" << QStringList {};
        QTest::newRow("a locked category") << ""
                                           << "3" << QStringList {};
        QTest::newRow("the search ignores the category, never shows locked ones")
            << "NEWS"
            << "4" << QStringList { "Alpha News", "Beta News", "Eta News" };
    }
    void channels()
    {
        QFETCH(QString, search);
        QFETCH(QString, selected);
        QFETCH(QStringList, expected);
        DbHelper db;
        fillCatalogue(db);
        CatchupScreen screen;
        screen.setDb(&db);
        db.searchCatchupChannel(search);
        db.selectCatchup(selected);
        screen.refresh();
        QCOMPARE(names(screen.shownChannels()), expected);
    }

    // Choosing a category clears the search; choosing a channel hands it on.
    void choosing()
    {
        DbHelper db;
        fillCatalogue(db);
        CatchupScreen screen;
        screen.setDb(&db);
        db.searchCatchupChannel(QStringLiteral("eta"));
        screen.chooseCategory(1);
        QCOMPARE(db.searchCatchupChannel(), QString());
        QCOMPARE(db.selectCatchup(), QStringLiteral("1"));
        QSignalSpy opened(&screen, &CatchupScreen::openDateList);
        screen.chooseChannel(1);
        QCOMPARE(opened.size(), 1);
        const auto chosen = CatchupRecords::channelOf(opened.first().first().toMap());
        QVERIFY(chosen);
        QCOMPARE(chosen->name.value_or(QString()), QStringLiteral("Beta News"));
    }

    // The first demo channel's archive: days newest first, each counting the shows it lists; a show opens
    // the player with its day.
    void daysAndShows()
    {
        DbHelper db;
        CatchupDateList list;
        list.setDb(&db);
        LiveChannel news = channel(1, "Zentora News", "1", true);
        news.streamId = 1;
        list.setChannel(CatchupRecords::channelMap(news));
        QSignalSpy closed(&list, &CatchupDateList::closeRequested);
        QVERIFY(wait(list.open()));
        QCOMPARE(closed.size(), 0);
        QVERIFY(db.catchupDateList.size() >= 3);
        for (int day = 0; day < db.catchupDateList.size(); ++day) {
            list.chooseDay(day);
            const LiveCategory &entry = db.catchupDateList.at(day);
            QCOMPARE(entry.totalChannel, db.showList.size());
            QCOMPARE(list.shows()->rowCount(), db.showList.size());
            // Every show starts on its day; the day entry names the first one's start.
            const QDate date = QDate::fromString(entry.categoryName.value_or(QString()), "dd-MMM-yyyy");
            QVERIFY(date.isValid());
            QCOMPARE(entry.categoryId.value_or(QString()), db.showList.first().start);
            for (const Show &s : std::as_const(db.showList))
                QVERIFY2(s.start.startsWith(date.toString(Qt::ISODate)), qPrintable(s.start));
            if (day > 0)
                QVERIFY(date < QDate::fromString(
                            db.catchupDateList.at(day - 1).categoryName.value_or(QString()), "dd-MMM-yyyy"));
        }
        // The archive's oldest day and today may hold a single show, depending on the hour: the second
        // show of the fullest day.
        int fullest = 0;
        for (int day = 1; day < db.catchupDateList.size(); ++day) {
            if (db.catchupDateList.at(day).totalChannel > db.catchupDateList.at(fullest).totalChannel)
                fullest = day;
        }
        list.chooseDay(fullest);
        QVERIFY(db.showList.size() >= 2);
        QSignalSpy player(&list, &CatchupDateList::openPlayer);
        list.chooseShow(1);
        QCOMPARE(player.size(), 1);
        const QVariantMap props = player.first().first().toMap();
        QCOMPARE(props.value("showIndex").toInt(), 1);
        QCOMPARE(props.value("dayIndex").toInt(), fullest);
        QCOMPARE(CatchupRecords::showOf(props.value("show").toMap()).title, db.showList.at(1).title);
    }

    // A show's times follow the user's time format, as the guide's do.
    void showTimesFollowTheTimeFormat()
    {
        ArchiveListing::Programme p;
        p.startAt = QDateTime(QDate(2024, 3, 9), QTime(23, 30));
        p.endAt = QDateTime(QDate(2024, 3, 10), QTime(0, 30));
        auto &g = GlobalMethodsVarialbles::instance();
        const QString before = g.timeFormatPattern;
        g.timeFormatPattern = QStringLiteral("hh");
        const QString twelve = CatchupDateList::showOf(p).timeRange;
        g.timeFormatPattern = QStringLiteral("HH");
        const QString twentyFour = CatchupDateList::showOf(p).timeRange;
        g.timeFormatPattern = before;
        QCOMPARE(twelve, QStringLiteral("11:30 PM - 12:30 AM"));
        QCOMPARE(twentyFour, QStringLiteral("23:30 - 00:30"));
    }

    // No listing to show: back to the channels with a message.
    void nothingToShow_data()
    {
        QTest::addColumn<qint64>("channelId");
        QTest::addColumn<bool>("deadServer");
        QTest::newRow("an empty listing") << qint64(7) << false;
        QTest::newRow("a channel the server keeps no archive of") << qint64(8) << false;
        QTest::newRow("no answer") << qint64(1) << true;
    }
    void nothingToShow()
    {
        QFETCH(qint64, channelId);
        QFETCH(bool, deadServer);
        if (deadServer) account(DemoServer::deadAddress(), QStringLiteral("demo"), QStringLiteral("demo"));
        DbHelper db;
        CatchupDateList list;
        list.setDb(&db);
        LiveChannel c = channel(channelId, "c", "1", true);
        c.streamId = channelId;
        list.setChannel(CatchupRecords::channelMap(c));
        QSignalSpy closed(&list, &CatchupDateList::closeRequested);
        QSignalSpy message(&GlobalMethodsVarialbles::instance(), &GlobalMethodsVarialbles::snackBarRequested);
        QVERIFY(!wait(list.open()));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(message.size(), 1);
        QCOMPARE(message.first().first().toString(), CatchupDateList::kNoCatchup);
    }

    // The timeshift address of the show playing, credentials encoded where they are inserted.
    void address()
    {
        account(
            QStringLiteral("http://tv.example:8080"), QStringLiteral("me & you"), QStringLiteral("p/w#1"));
        DbHelper db;
        CatchupPlayerScreen player;
        player.setDb(&db);
        player.setChannel(CatchupRecords::channelMap(channel(4, "c", "1", true)));
        player.setShow(
            CatchupRecords::showMap(show("2024-03-01 20:00:00", "2024-03-01 21:30:00", "Evening News")));
        QCOMPARE(player.playbackUrl(),
            QStringLiteral("http://tv.example:8080/timeshift/") + PlayerApi::encodeCredential("me & you")
                + "/" + PlayerApi::encodeCredential("p/w#1") + "/90/2024-03-01:20-00/40.ts");
        QVERIFY(!player.playbackUrl().contains(QLatin1Char(' ')));
        // Times that cannot be read give no address: nothing is opened.
        player.setShow(CatchupRecords::showMap(show("soon", "2024-03-01 21:30:00", "x")));
        QCOMPARE(player.playbackUrl(), QString());
    }

    // Next and previous within the day, with the title of the date list's day.
    void stepping_data()
    {
        QTest::addColumn<int>("shows");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("to");
        QTest::newRow("next") << 3 << 0 << true << 1;
        QTest::newRow("next on the last plays the one before") << 3 << 2 << true << 1;
        QTest::newRow("previous") << 3 << 2 << false << 1;
        QTest::newRow("previous on the first reopens it") << 3 << 0 << false << 0;
        QTest::newRow("a single show: next reopens it") << 1 << 0 << true << 0;
    }
    void stepping()
    {
        QFETCH(int, shows);
        QFETCH(int, from);
        QFETCH(bool, forward);
        QFETCH(int, to);
        DbHelper db;
        for (int i = 0; i < shows; ++i)
            db.showList << show(QStringLiteral("2024-03-01 %1:00:00").arg(10 + i),
                QStringLiteral("2024-03-01 %1:30:00").arg(10 + i), QStringLiteral("Show %1").arg(i));
        CatchupPlayerScreen player;
        player.setDb(&db);
        player.setChannel(CatchupRecords::channelMap(channel(1, "Zentora News", "1", true)));
        LiveCategory day = category("2024-03-01 10:00:00", "01-Mar-2024");
        player.setDateEntry(CatchupRecords::categoryMap(day));
        player.setShow(CatchupRecords::showMap(db.showList.at(from)));
        player.setShowIndex(from);
        QSignalSpy opened(&player, &PlaybackSource::openStream);
        player.playNextPrevious(forward);
        QCOMPARE(player.showIndex(), to);
        QCOMPARE(db.channelName(), QStringLiteral("01-Mar-2024 - Show %1").arg(to));
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().first().toString().endsWith(
            QStringLiteral("/30/2024-03-01:%1-00/10.ts").arg(10 + to)));
        // A retry reopens the show now playing.
        QCOMPARE(player.playbackUrl(), opened.first().first().toString());
        // Nothing is recorded as recently watched.
        QVERIFY(player.playingRecorded());
    }
};

QTEST_GUILESS_MAIN(TestCatchup)
#include "test_catchup.moc"
