// The live screen's steps without a window. Most cases run on a small catalogue built in memory, where
// every rule (search, sort, locks, "CONTINUE WATCHING" order, next/previous, zapping) can be seen row by
// row; the opening rules run against the demo server's catalogue stored by a real download.
#include "catalogue/favourites.h"
#include "demo_server.h"
#include "platform/preferences.h"
#include "screens/common/list_traits.h"
#include "screens/live/live_tv_screen.h"
#include "session/account_login.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "test_environment.h"
#include "util/clock.h"
#include "wait.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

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

LiveChannel channel(qint64 id, qint64 num, const QString &name, const QString &cat, qint64 streamId,
    const QString &epg = QStringLiteral("g"), bool locked = false)
{
    LiveChannel c;
    c.id = id;
    c.num = num;
    c.name = name;
    c.categoryId = cat;
    c.oldCategoryId = cat;
    c.streamId = streamId;
    c.epgChannelId = epg;
    c.isLocked = locked ? 1 : 0;
    return c;
}

LiveChannel copyOf(const LiveChannel &c, qint64 id, const QString &pseudo, qint64 recentId = 0)
{
    LiveChannel out = c;
    out.id = id;
    out.oldCategoryId = c.categoryId.value_or(QString());
    out.categoryId = pseudo;
    out.recentlyWatchedId = recentId;
    return out;
}

// News (1): "NEW Today"(s=30) "Sports news"(s=10) "alpha"(s=20); Kids (2): "newborn tv"(s=5, no guide);
// Adult (3, locked): "News late"(s=99); Music (4): "Zed"(s=7), "locked new"(s=8, row locked).
// RECENT copies: alpha (recent id 1) then NEW Today (recent id 2). FAV copy: NEW Today.
void fillCatalogue(DbHelper &db)
{
    db.liveCategories = { category("ALL", "ALL"), category("RECENT", "CONTINUE WATCHING", false, 2),
        category("FAV", "FAVOURITES", false, 1), category("1", "News"), category("2", "Kids"),
        category("3", "Adult", true), category("4", "Music"), category("", "UNCATEGORIES") };
    const LiveChannel newToday = channel(1, 101, "NEW Today", "1", 30);
    const LiveChannel sports = channel(2, 102, "Sports news", "1", 10);
    const LiveChannel alpha = channel(3, 103, "alpha", "1", 20);
    const LiveChannel newborn = channel(4, 201, "newborn tv", "2", 5, QString());
    const LiveChannel late = channel(5, 301, "News late", "3", 99);
    const LiveChannel zed = channel(6, 401, "Zed", "4", 7);
    const LiveChannel lockedNew = channel(7, 402, "locked new", "4", 8, "g", true);
    db.allLiveChannels
        = { newToday, sports, alpha, newborn, late, zed, lockedNew, copyOf(alpha, 8, "RECENT", 1),
              copyOf(newToday, 9, "RECENT", 2), copyOf(newToday, 10, "FAV"), copyOf(late, 11, "RECENT", 3) };
}

QStringList names(const QList<LiveChannel> &list)
{
    QStringList out;
    for (const LiveChannel &c : list)
        out << c.name.value_or(QString());
    return out;
}

QStringList names(const QList<LiveCategory> &list)
{
    QStringList out;
    for (const LiveCategory &c : list)
        out << c.categoryName.value_or(QString());
    return out;
}

// The number in the address the player was asked to open ("…/live/demo/demo/30.ts" gives 30).
qint64 streamOf(const QString &url)
{
    return url.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toLongLong();
}

// A view's copy of a rows model's rows (their keys) and of the values they showed when it read them, kept
// from the model's signals alone (a ListView reads inserted and changed rows as they are told; a row that
// only moved in the list keeps its delegate).
struct ViewCopy : QObject
{
    explicit ViewCopy(const RowIdentity &identity)
        : model({ { Qt::UserRole, "at" } }, [](int at, int) { return at; })
    {
        const auto read = [this, &identity](int r) {
            const int at = model.positionAt(r);
            return std::pair { identity.rowKey(at), identity.rowDigest(at) };
        };
        connect(
            &model, &QAbstractItemModel::rowsInserted, this, [this, read](const QModelIndex &, int a, int b) {
                for (int r = a; r <= b; ++r) {
                    rows.insert(r, read(r).first);
                    digests.insert(r, read(r).second);
                }
            });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int a, int b) {
            rows.remove(a, b - a + 1);
            digests.remove(a, b - a + 1);
        });
        connect(&model, &QAbstractItemModel::dataChanged, this,
            [this, read](const QModelIndex &a, const QModelIndex &b) {
                for (int r = a.row(); r <= b.row(); ++r)
                    std::tie(rows[r], digests[r]) = read(r);
            });
        connect(&model, &QAbstractItemModel::modelReset, this, [this, read] {
            rows.clear();
            digests.clear();
            for (int r = 0; r < model.rowCount(); ++r) {
                rows << read(r).first;
                digests << read(r).second;
            }
        });
    }
    RowsModel model;
    QVector<quint64> rows;
    QVector<quint64> digests;
};

} // namespace

class TestLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        auto &g = GlobalMethodsVarialbles::instance();
        g.serverUrl = QStringLiteral("http://127.0.0.1:1");
        g.userInfo.username = QStringLiteral("demo");
        g.userInfo.password = QStringLiteral("demo");
    }

    void init() { GlobalMethodsVarialbles::instance().liveSortValue = 0; }

    // Which channels each combination of search, category and sort shows.
    void channelList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("expected");
        // The search runs over all categories in stored order, with no copies and nothing locked.
        QTest::newRow("search any case")
            << "new"
            << "4" << 3 << QStringList { "NEW Today", "Sports news", "newborn tv" };
        QTest::newRow("search upper case") << "NEW T"
                                           << "ALL" << 0 << QStringList { "NEW Today" };
        QTest::newRow("search no match") << "xyz"
                                         << "ALL" << 0 << QStringList {};
        QTest::newRow("all default") << ""
                                     << "ALL" << 0
                                     << QStringList { "NEW Today", "Sports news", "alpha", "newborn tv",
                                            "Zed" };
        QTest::newRow("all latest") << ""
                                    << "ALL" << 1
                                    << QStringList { "NEW Today", "alpha", "Sports news", "Zed",
                                           "newborn tv" };
        QTest::newRow("all a to z") << ""
                                    << "ALL" << 2
                                    << QStringList { "alpha", "NEW Today", "newborn tv", "Sports news",
                                           "Zed" };
        QTest::newRow("all z to a") << ""
                                    << "ALL" << 3
                                    << QStringList { "Zed", "Sports news", "newborn tv", "NEW Today",
                                           "alpha" };
        QTest::newRow("category sorted") << ""
                                         << "1" << 2 << QStringList { "alpha", "NEW Today", "Sports news" };
        // Most recent first whatever the sort; the locked category's copy stays hidden.
        QTest::newRow("recent, default") << ""
                                         << "RECENT" << 0 << QStringList { "NEW Today", "alpha" };
        QTest::newRow("recent, a to z") << ""
                                        << "RECENT" << 2 << QStringList { "NEW Today", "alpha" };
        QTest::newRow("favourites") << ""
                                    << "FAV" << 0 << QStringList { "NEW Today" };
        QTest::newRow("locked category") << ""
                                         << "3" << 0 << QStringList {};
        QTest::newRow("locked row") << ""
                                    << "4" << 0 << QStringList { "Zed" };
    }
    void channelList()
    {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(int, sort);
        QFETCH(QStringList, expected);
        DbHelper db;
        fillCatalogue(db);
        LiveTVScreen screen;
        screen.setDb(&db);
        db.liveChannelSearch(search);
        db.selectChannelCatWise(category);
        db.sort(sort);
        QCOMPARE(names(screen.shownChannels()), expected);
    }

    void categoryList()
    {
        DbHelper db;
        fillCatalogue(db);
        LiveTVScreen screen;
        screen.setDb(&db);
        QCOMPARE(names(screen.shownCategories()),
            (QStringList {
                "ALL", "CONTINUE WATCHING", "FAVOURITES", "News", "Kids", "Music", "UNCATEGORIES" }));
        db.searchLiveCategory(QStringLiteral("NEWS"));
        QCOMPARE(names(screen.shownCategories()), QStringList { "News" });
    }

    // The full guide dialog's channels: only those with a guide; copies without a search, not with one.
    void epgChannelList()
    {
        DbHelper db;
        fillCatalogue(db);
        LiveTVScreen screen;
        screen.setDb(&db);
        QCOMPARE(names(screen.shownEpgChannels()),
            (QStringList { "NEW Today", "Sports news", "alpha", "Zed", "alpha", "NEW Today", "NEW Today" }));
        db.searchEpgChannel(QStringLiteral("new"));
        QCOMPARE(names(screen.shownEpgChannels()), (QStringList { "NEW Today", "Sports news" }));
    }

    // Next and previous from a position of the shown list: the index reached and the channel opened.
    void nextPrevious_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("opened");
        // ALL (default order): NEW Today 30, Sports news 10, alpha 20, newborn tv 5, Zed 7.
        QTest::newRow("next") << "" << 1 << true << 2 << qint64(20);
        QTest::newRow("previous") << "" << 2 << false << 1 << qint64(10);
        QTest::newRow("next on the last goes back one") << "" << 4 << true << 3 << qint64(5);
        QTest::newRow("previous on the first reopens it") << "" << 0 << false << 0 << qint64(30);
        // The search result "new": NEW Today 30, Sports news 10, newborn tv 5.
        QTest::newRow("next walks the search") << "new" << 1 << true << 2 << qint64(5);
        QTest::newRow("search, last") << "new" << 2 << true << 1 << qint64(10);
    }
    void nextPrevious()
    {
        QFETCH(QString, search);
        QFETCH(int, start);
        QFETCH(bool, forward);
        QFETCH(int, index);
        QFETCH(qint64, opened);
        DbHelper db;
        fillCatalogue(db);
        db.selectChannelCatWise(QStringLiteral("ALL"));
        db.liveChannelSearch(search);
        LiveTVScreen screen;
        screen.setDb(&db);
        QSignalSpy open(&screen, &LiveTVScreen::openStream);
        screen.chooseChannel(start);
        screen.playNextPrevious(forward);
        QCOMPARE(screen.selectedChannelIndex(), index);
        QCOMPARE(open.size(), 2);
        QCOMPARE(streamOf(open.last().at(0).toString()), opened);
        QCOMPARE(db.channelName(), screen.currentChannel().value().name.value_or(QString()));
    }

    void choosingACategoryClearsTheSearchAndKeepsTheChannel()
    {
        DbHelper db;
        fillCatalogue(db);
        db.selectChannelCatWise(QStringLiteral("ALL"));
        LiveTVScreen screen;
        screen.setDb(&db);
        screen.chooseChannel(2);
        db.liveChannelSearch(QStringLiteral("new"));
        QSignalSpy top(&screen, &LiveTVScreen::channelsToTop);
        QSignalSpy open(&screen, &LiveTVScreen::openStream);
        screen.chooseCategory(4); // ALL, CONTINUE WATCHING, FAVOURITES, News, Kids
        QCOMPARE(db.liveChannelSearch(), QString());
        QCOMPARE(db.selectChannelCatWise(), QStringLiteral("2"));
        QCOMPARE(screen.selectedCatIndex(), 4);
        QCOMPARE(screen.selectedChannelIndex(), 0);
        QCOMPARE(names(screen.shownChannels()), QStringList { "newborn tv" });
        QCOMPARE(top.size(), 1);
        QCOMPARE(open.size(), 0);
        QCOMPARE(screen.currentChannel().value().name.value_or(QString()), QStringLiteral("alpha"));
        // The same on the player's channel list, which also keeps the search.
        screen.chooseCategoryOnPlayer(3);
        QCOMPARE(names(screen.shownChannels()), (QStringList { "NEW Today", "Sports news", "alpha" }));
        QCOMPARE(open.size(), 0);
    }

    // One screen through a sequence of searches and changes to the loaded rows: what it remembers between
    // refreshes (names, orders, earlier searches) must follow every change, also one made in place (whose
    // writer moves the list's revision, as the favourites and recent code do).
    void listsFollowChangesToTheLoadedRows()
    {
        DbHelper db;
        fillCatalogue(db);
        LiveTVScreen screen;
        screen.setDb(&db);
        db.selectChannelCatWise(QStringLiteral("ALL"));
        db.sort(2);
        QCOMPARE(names(screen.shownChannels()),
            (QStringList { "alpha", "NEW Today", "newborn tv", "Sports news", "Zed" }));
        db.liveChannelSearch(QStringLiteral("n"));
        QCOMPARE(names(screen.shownChannels()), (QStringList { "NEW Today", "Sports news", "newborn tv" }));
        db.liveChannelSearch(QStringLiteral("ne"));
        QCOMPARE(names(screen.shownChannels()), (QStringList { "NEW Today", "Sports news", "newborn tv" }));
        db.liveChannelSearch(QStringLiteral("new t"));
        QCOMPARE(names(screen.shownChannels()), (QStringList { "NEW Today" }));

        // Renamed in place (same list size): the narrowed search and the sorted order see the new name.
        db.allLiveChannels[5].name = QStringLiteral("New Zed");
        db.touchLiveChannels();
        db.liveChannelSearch(QStringLiteral("ne"));
        QCOMPARE(names(screen.shownChannels()),
            (QStringList { "NEW Today", "Sports news", "newborn tv", "New Zed" }));
        db.liveChannelSearch(QString());
        QCOMPARE(names(screen.shownChannels()),
            (QStringList { "alpha", "NEW Today", "New Zed", "newborn tv", "Sports news" }));

        // A row and a category locked in place disappear; unlocked they come back.
        db.allLiveChannels[2].isLocked = 1;
        db.touchLiveChannels();
        db.liveCategories[4].isLocked = 1; // Kids
        db.notifyListeners();
        QCOMPARE(names(screen.shownChannels()), (QStringList { "NEW Today", "New Zed", "Sports news" }));
        db.liveCategories[4].isLocked = 0;
        db.notifyListeners();
        QCOMPARE(names(screen.shownChannels()),
            (QStringList { "NEW Today", "New Zed", "newborn tv", "Sports news" }));

        // A fresh load of the same size with other names replaces everything remembered.
        QList<LiveChannel> fresh = db.allLiveChannels;
        for (LiveChannel &c : fresh)
            c.name = QStringLiteral("x") + c.name.value_or(QString());
        db.allLiveChannels = fresh;
        db.touchLiveChannels();
        fresh.clear();
        db.liveChannelSearch(QStringLiteral("xn"));
        QCOMPARE(names(screen.shownChannels()), (QStringList { "xNEW Today", "xnewborn tv", "xNew Zed" }));
    }

    // The index brings itself up to date row by row after small writes and anew after big ones; either
    // way every question must get the answer of an index built from scratch on the same list. Random
    // writes of every kind a writer makes (copies appended, rows removed anywhere, rows renamed, locked,
    // moved to another category or inserted in place, a whole new load), each followed by every sort,
    // category and search, asked of both.
    void indexAfterWritesAnswersAsAFreshOne()
    {
        QRandomGenerator rng(11);
        const QStringList words
            = { "News", "news", "Sport", "alpha", "Zed", "ne", "", "new t", "Äpfel", "kids" };
        const auto randomName = [&] {
            return words.at(rng.bounded(words.size())) + QLatin1Char(' ')
                + words.at(rng.bounded(words.size()));
        };
        const QStringList cats = { "1", "2", "3", "4", "" };
        const auto randomChannel = [&](qint64 id) {
            LiveChannel c = channel(id, id, randomName(), cats.at(rng.bounded(cats.size())), rng.bounded(40),
                rng.bounded(4) == 0 ? QString() : QStringLiteral("g"), rng.bounded(12) == 0);
            c.tvArchive = rng.bounded(3) == 0 ? 1 : 0;
            if (rng.bounded(10) == 0)
                c = copyOf(c, id, rng.bounded(2) ? QStringLiteral("FAV") : QStringLiteral("RECENT"),
                    rng.bounded(30));
            return c;
        };
        QList<LiveCategory> categories = { category("ALL", "ALL"), category("RECENT", "CONTINUE WATCHING"),
            category("FAV", "FAVOURITES"), category("1", "One"), category("2", "Two"),
            category("3", "Three", true), category("4", "Four"), category("5", "Five"),
            category("", "UNCATEGORIES") };
        QList<LiveChannel> list;
        qint64 nextId = 1;
        for (int i = 0; i < 300; ++i)
            list << randomChannel(nextId++);
        const QStringList searches = { "", "n", "ne", "new", "new t", "äpf", "zz" };
        const QStringList shownCategories = { "ALL", "RECENT", "FAV", "1", "3", "5", "" };
        using Index = ListIndex<LiveChannel>;
        constexpr auto guide = ListTraits<LiveChannel>::HasGuide;
        constexpr auto archive = ListTraits<LiveChannel>::HasArchive;
        Index kept;
        quint64 revision = 1;
        for (int step = 0; step < 80; ++step) {
            for (int sort = 0; sort < 4; ++sort) {
                Index fresh;
                for (const QString &cat : shownCategories) {
                    for (const QString &search : searches) {
                        const ListQuery query { search, cat, sort };
                        QCOMPARE(kept.rows(list, revision, categories, query),
                            fresh.rows(list, revision, categories, query));
                    }
                }
            }
            for (const QString &search : searches) {
                QCOMPARE(kept.markedRows(list, revision, categories, search, guide),
                    Index().markedRows(list, revision, categories, search, guide));
                // The catch-up screen's question: channels with an archive, stored order.
                const ListQuery archived { search, QStringLiteral("1"), 0, archive };
                QCOMPARE(kept.rows(list, revision, categories, archived),
                    Index().rows(list, revision, categories, archived));
            }

            const int at = int(rng.bounded(list.size()));
            LiveChannel &row = list[at];
            switch (rng.bounded(9)) {
            case 0:
                list << copyOf(list.at(at), nextId++, QStringLiteral("FAV"));
                break;
            case 1:
                list << copyOf(list.at(at), nextId++, QStringLiteral("RECENT"), rng.bounded(30));
                break;
            case 2:
                // Anywhere, or the last row (a heart taken back right after it was given).
                list.removeAt(rng.bounded(2) ? at : int(list.size()) - 1);
                break;
            case 3:
                row.name = randomName();
                break;
            case 4:
                row.isLocked = row.isLocked ? 0 : 1;
                break;
            case 5:
                row.categoryId = QStringLiteral("5");
                row.oldCategoryId = QStringLiteral("5");
                break;
            case 6:
                row.streamId = rng.bounded(40);
                row.epgChannelId = QString();
                row.tvArchive = row.tvArchive.value_or(0) ? 0 : 1;
                break;
            case 7:
                list.insert(at, randomChannel(nextId++));
                list.insert(at, randomChannel(nextId++));
                break;
            default:
                if (step % 20 == 8) { // now and then a new load
                    list.clear();
                    for (int i = 0; i < 300; ++i)
                        list << randomChannel(nextId++);
                } else {
                    row.isFav = 1; // a write the lists do not show
                }
            }
            ++revision;
        }
    }

    // Hearts given and taken back (a copy appended, copies removed, rows put back after a failed write),
    // each telling the index what it wrote: the index answers and shows as a fresh one does, also when an
    // edit is missed or comes after another write; views fed its answers end with those rows and the
    // values they show (the models follow the index's account of each write); the identity column finds
    // the rows a scan of the records finds.
    void indexFollowsHeartsByTheirEdits()
    {
        QRandomGenerator rng(7);
        QList<LiveCategory> categories = { category("ALL", "ALL"), category("RECENT", "CONTINUE WATCHING"),
            category("FAV", "FAVOURITES"), category("1", "One"), category("2", "Two", true) };
        QList<LiveChannel> list;
        for (int i = 0; i < 120; ++i) {
            LiveChannel c = channel(i + 1, i + 1, QStringLiteral("channel %1").arg(i % 37), i % 3 ? "1" : "2",
                1000 + i % 90, i % 4 ? QStringLiteral("g") : QString());
            c.userid = QStringLiteral("u");
            list << c;
        }
        using Index = ListIndex<LiveChannel>;
        Index kept;
        quint64 revision = 1;
        Favourites::TakenRows<LiveChannel> lastTaken;
        ListEdit edit;
        Favourites::IdentityColumn identities;
        // Asked a few at a time (as a screen asks), so that answers kept from before a write are asked again.
        const QList<ListQuery> queries
            = { { QString(), "ALL", 0 }, { QString(), "FAV", 0 }, { QString(), "1", 2 },
                  { QString(), "ALL", 2 }, { QString(), "FAV", 2 }, { QString(), "RECENT", 0 },
                  { "channel 1", "ALL", 0 }, { QString(), "1", 0 }, { QString(), "2", 0 } };
        std::vector<std::unique_ptr<ViewCopy>> views;
        for (qsizetype q = 0; q < queries.size(); ++q)
            views.push_back(std::make_unique<ViewCopy>(kept));
        for (int step = 0; step < 240; ++step) {
            const qsizetype group = (step / 6) % (queries.size() / 3);
            for (qsizetype q = group * 3; q < group * 3 + 3; ++q) {
                const ListQuery &query = queries.at(q);
                const QVector<int> rows = kept.rows(list, revision, categories, query, &edit);
                Index fresh;
                QCOMPARE(rows, fresh.rows(list, revision, categories, query));
                for (const int row : rows)
                    QCOMPARE(kept.rowDigest(row), fresh.rowDigest(row));
                ViewCopy &view = *views[std::size_t(q)];
                view.model.setRows(rows, kept);
                QCOMPARE(view.rows.size(), rows.size());
                for (qsizetype r = 0; r < rows.size(); ++r) {
                    QCOMPARE(view.rows.at(r), kept.rowKey(rows.at(r)));
                    QCOMPARE(view.digests.at(r), fresh.rowDigest(rows.at(r)));
                }
            }
            constexpr auto guide = ListTraits<LiveChannel>::HasGuide;
            QCOMPARE(kept.markedRows(list, revision, categories, QString(), guide, &edit),
                Index().markedRows(list, revision, categories, QString(), guide));
            const LiveChannel item = list.at(rng.bounded(120));
            QCOMPARE(Favourites::rowsOf(list, item, identities.of(list, revision, edit)),
                Favourites::rowsOf(list, item));
            edit = {};
            const int what = int(rng.bounded(10));
            if (what == 0 && !lastTaken.isEmpty()) {
                // A failed take-back: the rows come back where they were.
                const LiveChannel &back = lastTaken.first().second;
                Favourites::settle(list, categories, back, Favourites::rowsOf(list, back), true, std::nullopt,
                    -1, lastTaken, &edit);
                lastTaken.clear();
            } else if (what == 1) {
                // A second copy of a favourite (two quick taps): the settle keeps one.
                list << copyOf(item, 5000 + step, QStringLiteral("FAV"));
                list << copyOf(item, 6000 + step, QStringLiteral("FAV"));
                kept.rows(list, ++revision, categories, ListQuery { QString(), QStringLiteral("ALL") });
                Favourites::settle(
                    list, categories, item, Favourites::rowsOf(list, item), true, 7000 + step, -1, {}, &edit);
            } else {
                const QList<qsizetype> rows = Favourites::rowsOf(list, item);
                const bool add = !Favourites::isFavourite(list, rows);
                const auto taken
                    = Favourites::settle(list, categories, item, rows, add, std::nullopt, -1, {}, &edit);
                if (!taken.first.isEmpty()) lastTaken = taken.first;
            }
            ++revision;
            edit.revision = revision;
            if (what == 2)
                list[int(rng.bounded(list.size()))].name = QStringLiteral("renamed"); // no edit told
            if (what == 2 || what == 3) ++revision; // another write after the heart: its edit is stale
        }
    }

    // What the channel list's view is told after the writes a heart, a played channel or a clear mark
    // make (as the favourites and recent code make them): only the rows affected, so the view keeps its
    // focused row and scroll position; a notification that changes nothing tells nothing.
    void channelRowsFollowSmallWrites_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("write");
        QTest::addColumn<QStringList>("told");
        // ALL: NEW Today, Sports news, alpha, newborn tv, Zed. FAVOURITES (with two more hearts made
        // first): NEW Today, Sports news, alpha. CONTINUE WATCHING: NEW Today, alpha.
        QTest::newRow("heart in ALL") << "ALL" << 0 << QStringList { "change 4-4" };
        QTest::newRow("heart taken back in FAVOURITES") << "FAV" << 1 << QStringList { "remove 1-1" };
        QTest::newRow("played, in CONTINUE WATCHING") << "RECENT" << 2 << QStringList { "insert 0-0" };
        QTest::newRow("cleared from CONTINUE WATCHING") << "RECENT" << 3 << QStringList { "remove 0-0" };
        QTest::newRow("the player notifies") << "ALL" << 4 << QStringList {};
        // Short lists change row by row even for a new search (the rows model's own test has the large
        // changes that reset).
        QTest::newRow("a search") << "ALL" << 5 << QStringList { "remove 2-2", "remove 3-3" };
    }
    void channelRowsFollowSmallWrites()
    {
        QFETCH(QString, category);
        QFETCH(int, write);
        QFETCH(QStringList, told);
        DbHelper db;
        fillCatalogue(db);
        const auto heart = [&](int at, qint64 id) {
            db.allLiveChannels[at].isFav = 1;
            db.allLiveChannels.append(copyOf(db.allLiveChannels.at(at), id, QStringLiteral("FAV")));
        };
        heart(1, 20);
        heart(2, 21);
        db.touchLiveChannels();
        db.selectChannelCatWise(category);
        LiveTVScreen screen;
        screen.setDb(&db);
        RowsModel *model = screen.liveChannels();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList log;
        connect(
            model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
                log << QStringLiteral("insert %1-%2").arg(first).arg(last);
            });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex &, int first, int last) {
            log << QStringLiteral("remove %1-%2").arg(first).arg(last);
        });
        connect(
            model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &a, const QModelIndex &b) {
                log << QStringLiteral("change %1-%2").arg(a.row()).arg(b.row());
            });
        connect(model, &QAbstractItemModel::modelReset, this, [&] { log << QStringLiteral("reset"); });
        const QStringList before = names(screen.shownChannels());

        switch (write) {
        case 0: // Zed
            heart(5, 30);
            break;
        case 1: // Sports news: its copy goes, its flag is cleared
            db.allLiveChannels[1].isFav = 0;
            db.allLiveChannels.removeIf([](const LiveChannel &c) { return c.id == 20; });
            break;
        case 2: // Zed, watched last
            db.allLiveChannels.append(copyOf(db.allLiveChannels.at(5), 30, QStringLiteral("RECENT"), 4));
            break;
        case 3: // NEW Today
            db.allLiveChannels.removeIf([](const LiveChannel &c) { return c.id == 9; });
            break;
        case 4:
            db.playing(true);
            break;
        default:
            db.liveChannelSearch(QStringLiteral("new"));
        }
        db.touchLiveChannels();
        db.notifyListeners();
        screen.refresh();
        QCOMPARE(log, told);
        // The rows the view was told of are the rows the screen shows.
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->data(model->index(r), LiveRoles::NameRole).toString();
        QCOMPARE(shown, names(screen.shownChannels()));
        QVERIFY(write == 4 || shown != before || write == 0);
        if (write == 0) QVERIFY(model->data(model->index(4), LiveRoles::FavRole).toBool());
    }

    void channelNumberZapping()
    {
        DbHelper db;
        fillCatalogue(db);
        db.selectChannelCatWise(QStringLiteral("ALL"));
        LiveTVScreen screen;
        screen.setDb(&db);
        QSignalSpy open(&screen, &LiveTVScreen::openStream);
        // Enter after the digits.
        for (int d : { 4, 0, 1 })
            screen.typeDigit(d);
        QCOMPARE(screen.typedNumber(), QStringLiteral("401"));
        QVERIFY(screen.commitNumber());
        QCOMPARE(streamOf(open.last().at(0).toString()), qint64(7));
        QCOMPARE(screen.selectedChannelIndex(), 4);
        // A number not in the shown list (a locked channel) opens nothing.
        for (int d : { 3, 0, 1 })
            screen.typeDigit(d);
        QVERIFY(!screen.commitNumber());
        QCOMPARE(open.size(), 1);
        // A pause after the digits zaps by itself.
        for (int d : { 1, 0, 2 })
            screen.typeDigit(d);
        QTRY_COMPARE_WITH_TIMEOUT(open.size(), 2, LiveTVScreen::kNumberPauseMs + 1000);
        QCOMPARE(streamOf(open.last().at(0).toString()), qint64(10));
        QCOMPARE(screen.typedNumber(), QString());
    }

    // The chosen sort applies at once and is what the next start reads.
    void sortSurvivesARestart()
    {
        Preferences::setFileName(TestEnvironment::root() + QStringLiteral("/sort.ini"));
        DbHelper db;
        fillCatalogue(db);
        db.selectChannelCatWise(QStringLiteral("1"));
        LiveTVScreen screen;
        screen.setDb(&db);
        screen.setSortValue(3);
        QCOMPARE(names(screen.shownChannels()), (QStringList { "Sports news", "NEW Today", "alpha" }));
        QCOMPARE(GlobalMethodsVarialbles::instance().liveSortValue, 3);
        QSettings stored(TestEnvironment::root() + QStringLiteral("/sort.ini"), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("SORTLIVE")).toString(), QStringLiteral("3"));
        screen.setSortValue(7); // not a sort: ignored
        QCOMPARE(db.sort(), 3);
    }

    void recordingRule()
    {
        DbHelper db;
        fillCatalogue(db);
        LiveTVScreen screen;
        screen.setDb(&db);
        db.selectChannelCatWise(QStringLiteral("RECENT"));
        screen.chooseChannel(0); // NEW Today from CONTINUE WATCHING
        QVERIFY(screen.currentShownAsRecent());
        db.selectChannelCatWise(QStringLiteral("4"));
        screen.chooseChannel(0); // Zed, never watched
        QVERIFY(!screen.currentShownAsRecent());
    }

    // ---- Against the demo server: a real download, then the opening rules
    // ----------------------------------

    void opening()
    {
        DemoServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        DbHelper::setDatabasePath(TestEnvironment::root() + QStringLiteral("/open.db"));
        Preferences::setFileName(TestEnvironment::root() + QStringLiteral("/open.ini"));
        DbHelper login;
        const auto result = wait(AccountLogin::newLogin(
            login.db(), server.baseUrl(), QStringLiteral("demo"), QStringLiteral("demo")));
        Q_UNUSED(result);
        QVERIFY(!GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString()).isEmpty());
        QCOMPARE(wait(login.downloadLiveTV()), 1);

        DbHelper db;
        // Nothing watched yet: "ALL", its first channel, and the guide lines once the guide is loaded.
        {
            LiveTVScreen screen;
            screen.setDb(&db);
            QSignalSpy open(&screen, &LiveTVScreen::openStream);
            wait(screen.open());
            QVERIFY(screen.categoriesLoaded() && screen.channelsLoaded() && screen.epgLoaded());
            QCOMPARE(db.liveSelectedCatIndex(), 0);
            QCOMPARE(db.selectChannelCatWise(), QStringLiteral("ALL"));
            QCOMPARE(open.size(), 1);
            const LiveChannel first = screen.shownChannels().constFirst();
            QCOMPARE(streamOf(open.at(0).at(0).toString()), first.streamId.value());
            QVERIFY(open.at(0).at(0).toString().startsWith(
                server.baseUrl() + QStringLiteral("/live/demo/demo/")));
            QCOMPARE(db.channelName(), first.name.value_or(QString()));
            QVERIFY(!db.epgTitle1().isEmpty());

            // Played from ALL: recorded once; played from CONTINUE WATCHING: not again.
            QVERIFY(!screen.currentShownAsRecent());
            QVERIFY(wait(screen.recordCurrent()));
            QVERIFY(wait(screen.recordCurrent()));
            screen.chooseChannel(3);
            QVERIFY(wait(screen.recordCurrent()));
            int recent = 0;
            for (const LiveChannel &c : db.allLiveChannels)
                recent += c.categoryId == QStringLiteral("RECENT");
            QCOMPARE(recent, 2);
            for (int row = 0; row < 4; ++row)
                wait(db.addRemoveFavLive(screen.shownChannels().at(row)));
            // The open screen's lists follow both changes.
            db.selectChannelCatWise(QStringLiteral("FAV"));
            QCOMPARE(screen.shownChannels().size(), 4);
            db.selectChannelCatWise(QStringLiteral("RECENT"));
            QCOMPARE(screen.shownChannels().size(), 2);
        }
        // Something watched: CONTINUE WATCHING, most recent first.
        {
            LiveTVScreen screen;
            screen.setDb(&db);
            QSignalSpy open(&screen, &LiveTVScreen::openStream);
            wait(screen.open());
            QCOMPARE(db.liveSelectedCatIndex(), 1);
            QCOMPARE(screen.selectedCatIndex(), 1);
            const QList<LiveChannel> shown = screen.shownChannels();
            QCOMPARE(shown.size(), 2);
            QVERIFY(shown.at(0).recentlyWatchedId > shown.at(1).recentlyWatchedId);
            QCOMPARE(streamOf(open.at(0).at(0).toString()), shown.at(0).streamId.value());
            QVERIFY(screen.currentShownAsRecent());

            // The clear mark takes the channel out of CONTINUE WATCHING, in the table and in memory.
            screen.clearRecent(0);
            QTRY_COMPARE(screen.shownChannels().size(), 1);
            QSignalSpy again(&screen, &LiveTVScreen::openStream);
            LiveTVScreen reopened;
            DbHelper fresh;
            reopened.setDb(&fresh);
            wait(reopened.open());
            QCOMPARE(fresh.selectChannelCatWise(), QStringLiteral("RECENT"));
            QCOMPARE(reopened.shownChannels().size(), 1);
        }
        // From a favourite tile: FAVOURITES, its fourth channel; a position outside the list gives the first.
        for (const auto &[startIndex, expectedRow] : { std::pair { 3, 3 }, std::pair { 40, 0 } }) {
            LiveTVScreen screen;
            screen.setDb(&db);
            screen.setStartMode(2);
            screen.setStartIndex(startIndex);
            QSignalSpy open(&screen, &LiveTVScreen::openStream);
            wait(screen.open());
            QCOMPARE(db.selectChannelCatWise(), QStringLiteral("FAV"));
            QCOMPARE(screen.selectedCatIndex(), 2);
            QCOMPARE(screen.selectedChannelIndex(), expectedRow);
            QCOMPARE(streamOf(open.at(0).at(0).toString()),
                screen.shownChannels().at(expectedRow).streamId.value());
        }
    }

    // A long list opens on its first rows, asked of the file, while the whole list is read and indexed;
    // the whole list then takes over without resetting the view: its first rows are the rows shown
    // (ASCII names: the file's lower-casing is the index's), in every sort, for a search and with locks.
    void openingShowsTheFirstRowsFirst_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("locks");
        QTest::newRow("default") << 0 << QString() << false;
        QTest::newRow("latest") << 1 << QString() << false;
        QTest::newRow("A to Z") << 2 << QString() << false;
        QTest::newRow("Z to A, locked category and channels") << 3 << QString() << true;
        QTest::newRow("search") << 0 << QStringLiteral("sPoRt") << false;
    }
    void openingShowsTheFirstRowsFirst()
    {
        QFETCH(int, sort);
        QFETCH(QString, search);
        QFETCH(bool, locks);
        auto &g = GlobalMethodsVarialbles::instance();
        const auto account = g.userInfo.recordid;
        const auto restore = qScopeGuard([&] { g.userInfo.recordid = account; });
        g.userInfo.recordid = QStringLiteral("u");
        g.liveSortValue = sort;
        DbHelper::setDatabasePath(
            TestEnvironment::root() + QStringLiteral("/first-%1.db").arg(QTest::currentDataTag()));
        {
            QList<LiveCategory> categories;
            for (const char *id : { "ALL", "RECENT", "FAV", "1", "2", "3" }) {
                LiveCategory c;
                c.categoryId = QLatin1String(id);
                c.categoryName = c.categoryId;
                c.userid = QStringLiteral("u");
                c.isLocked = locks && c.categoryId == QLatin1String("2");
                categories << c;
            }
            const QStringList words = { QStringLiteral("Sport"), QStringLiteral("news"),
                QStringLiteral("Arena"), QStringLiteral("kids"), QStringLiteral("HD"), QStringLiteral("zed"),
                QStringLiteral("sports") };
            QRandomGenerator rng(11);
            QList<LiveChannel> channels;
            for (int i = 0; i < 600; ++i) {
                LiveChannel c;
                c.userid = QStringLiteral("u");
                c.num = i + 1;
                c.name = QStringLiteral("%1 %2")
                             .arg(words.at(rng.bounded(int(words.size()))))
                             .arg(rng.bounded(40));
                c.streamId = 1000 + rng.bounded(300);
                c.categoryId = QString::number(1 + i % 3);
                c.oldCategoryId = *c.categoryId;
                c.isLocked = locks && i % 7 == 0;
                channels << c;
            }
            // Copies are listed neither in ALL nor by a search.
            LiveChannel copy = channels.at(4);
            copy.categoryId = QStringLiteral("FAV");
            channels << copy;
            DbHelper writer;
            wait(writer.replaceCategories(QStringLiteral("LIVE_CATEGORY"), QStringLiteral("u"), categories));
            wait(writer.replaceItems(QStringLiteral("LIVE_CHANNEL"), QStringLiteral("u"), channels, {}));
        }

        DbHelper db;
        db.liveChannelSearch(search);
        LiveTVScreen screen;
        screen.setDb(&db);
        RowsModel *rows = screen.liveChannels();
        QAbstractItemModelTester tester(rows);
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QList<qint64> early;
        bool loadedEarly = true;
        connect(&screen, &LiveTVScreen::openStream, this, [&] {
            loadedEarly = screen.channelsLoaded();
            for (const LiveChannel &c : screen.shownChannels())
                early << c.id.value_or(-1);
        });
        wait(screen.open());
        QList<qint64> all;
        for (const LiveChannel &c : screen.shownChannels())
            all << c.id.value_or(-1);
        QVERIFY(!loadedEarly);
        QVERIFY(all.size() > 100);
        QCOMPARE(early.size(), 100);
        QCOMPARE(early, all.mid(0, early.size()));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(screen.selectedChannelIndex(), 0);

        // Opened again by a view, the whole list still in memory: the view asks for the rows while it is
        // being built, before the opening starts. They wait for the opening, which again shows the first
        // rows first and then the whole list, indexed off the UI thread.
        LiveTVScreen again;
        again.classBegin();
        again.setDb(&db);
        RowsModel *againRows = again.liveChannels();
        again.componentComplete();
        QVERIFY(againRows->rows().isEmpty());
        QVERIFY(againRows->loading());
        QList<qint64> earlyAgain;
        bool loadedEarlyAgain = true;
        connect(&again, &LiveTVScreen::openStream, this, [&] {
            loadedEarlyAgain = again.channelsLoaded();
            for (const LiveChannel &c : again.shownChannels())
                earlyAgain << c.id.value_or(-1);
        });
        wait(again.open());
        QList<qint64> allAgain;
        for (const LiveChannel &c : again.shownChannels())
            allAgain << c.id.value_or(-1);
        QVERIFY(!loadedEarlyAgain);
        QCOMPARE(earlyAgain, early);
        QCOMPARE(allAgain, all);
        QVERIFY(!againRows->loading());
    }

    // The guide lines and the programme list at a pinned time; a channel without a guide.
    void guideAtAGivenTime()
    {
        DbHelper db;
        EpgGuide guide;
        const QDateTime base = QDateTime::currentDateTime().addDays(1);
        const QDateTime t0(base.date(), QTime(20, 0));
        QList<Epg> programmes;
        for (int i = 0; i < 5; ++i) {
            Epg e;
            e.userid = QStringLiteral("u");
            e.channel = QStringLiteral("g");
            e.start = t0.addSecs(3600 * i);
            e.stop = t0.addSecs(3600 * (i + 1));
            e.title = QStringLiteral("Show %1").arg(i);
            e.desc = QStringLiteral("About %1").arg(i);
            programmes << e;
        }
        db.epgRows = EpgGuide::fromList(programmes);
        fillCatalogue(db);
        LiveTVScreen screen;
        screen.setDb(&db);
        // 21:15: "Show 1" runs (a quarter through), "Show 0" has ended and is not listed.
        Clock::setNow(t0.addSecs(3600 + 900));
        db.selectChannelCatWise(QStringLiteral("1"));
        screen.chooseChannel(0);
        QVERIFY2(db.epgTitle1().contains(QStringLiteral("Show 1")), qPrintable(db.epgTitle1()));
        QVERIFY2(db.epgTitle2().contains(QStringLiteral("Show 2")), qPrintable(db.epgTitle2()));
        QCOMPARE(db.epgProgress(), 0.25);
        screen.showChannelGuide();
        EpgRowsModel *list = screen.epgList();
        QCOMPARE(list->count(), 4);
        const QModelIndex first = list->index(0);
        // The times follow the user's time format.
        auto &g = GlobalMethodsVarialbles::instance();
        g.timeFormatPattern = QStringLiteral("hh");
        QCOMPARE(list->data(first, EpgRowsModel::StartRole).toString(), QStringLiteral("09:00 PM"));
        g.timeFormatPattern = QStringLiteral("HH");
        QCOMPARE(list->data(first, EpgRowsModel::StartRole).toString(), QStringLiteral("21:00"));
        QCOMPARE(list->data(first, EpgRowsModel::StopRole).toString(), QStringLiteral("22:00"));
        QCOMPARE(list->data(first, EpgRowsModel::TitleRole).toString(), QStringLiteral("Show 1"));
        // No guide: the four lines say so.
        db.selectChannelCatWise(QStringLiteral("2"));
        screen.chooseChannel(0);
        for (const QString &line : { db.epgTitle1(), db.epgTitle2(), db.epgTitle3(), db.epgTitle4() })
            QCOMPARE(line, QStringLiteral("NO EPG FOUND"));
        screen.showChannelGuide();
        QCOMPARE(screen.epgList()->count(), 0);
        Clock::setNow({});
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_live.moc"
