// The programme guide: reading XMLTV documents (zones, cut and broken documents, gzip, the XMLTV
// samples), downloading and storing it, and the now-and-next lines. Runs in the Europe/Paris zone
// (UTC+1, +2 in summer).
#include "catalogue_fixture.h"
#include "db/db_connection.h"
#include "db/sqlite_db.h"
#include "guide/guide_snapshot.h"
#include "guide/guide_store.h"
#include "net/http_client.h"
#include "state/epg_downloader.h"
#include "util/clock.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <sqlite3.h>
#include <zlib.h>

#include <ctime>

using namespace CatalogueFixture;

namespace {

// The texts of one programme element as the tests write them, in the order the brace initialisers
// rely on. The times are plain text, so a test can pass a time without a zone or one that cannot
// be read.
struct Programme
{
    QString channel, start, stop, title, desc;
};

QByteArray programmeXml(const Programme &p)
{
    // All five texts go into one arg() call, so a "%1" inside a title would stay as it is instead
    // of being replaced by a later value. Nothing is escaped: a text with "&" or "<" has to be
    // given as XML already. An empty description still writes a desc element, so a test that needs
    // none writes its own element.
    return QStringLiteral(
        "  <programme start=\"%1\" stop=\"%2\" channel=\"%3\">\n    <title lang=\"en\">%4</title>\n"
        "    <desc lang=\"en\">%5</desc>\n  </programme>\n")
        .arg(p.start, p.stop, p.channel, p.title, p.desc)
        .toUtf8();
}

QByteArray document(const QList<Programme> &programmes)
{
    // The declaration and the "tv" root make a complete document; programmes keep the order of the
    // list, so a test can give them out of time order.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const Programme &p : programmes)
        out += programmeXml(p);
    return out + "</tv>\n";
}

// Local "yyyyMMddHHmmss" of today's date at the given local time, written with the UTC offset in force.
QString localXmltv(const QTime &time, int dayOffset = 0)
{
    // The offset is the one in force at that date and time, not at the present moment, so the text
    // names the right instant on either side of a clock change. For Paris in winter the offset is
    // 3600 and the text ends in "+0100"; in summer it is 7200 and ends in "+0200".
    const QDateTime t(Clock::now().date().addDays(dayOffset), time);
    const int offset = t.offsetFromUtc();
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The pattern ends in a space, which parts the time from its sign. Hours and minutes are
    // worked out from the absolute offset, each padded to two digits: 19800 seconds give 5 and 30,
    // so "+0530".
    return t.toString(QStringLiteral("yyyyMMddHHmmss ")) + sign
        + QStringLiteral("%1%2")
              .arg(qAbs(offset) / 3600, 2, 10, QLatin1Char('0'))
              .arg(qAbs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QByteArray gzip(const QByteArray &data)
{
    z_stream z {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // With room for deflateBound() and some more, one deflate() call with Z_FINISH completes the
    // stream; a smaller buffer would need a loop.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; without this cut, uninitialised bytes would follow
    // the gzip stream.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QList<QVariantMap> guideRows(const QString &key)
{
    // Ordered by row number, the rows show the order the install wrote them in. The tests compare
    // that with the order by start, so sorting by start here would hide a wrong order.
    return query(
        QStringLiteral("SELECT channel, start, stop, title, desc FROM EPG WHERE userid=? ORDER BY id"),
        { key });
}

QStringList field(const QList<QVariantMap> &rows, const QString &name)
{
    // A NULL column becomes "<null>", so an absent title or description can be told from an empty
    // one.
    QStringList out;
    for (const auto &r : rows)
        out << (r.value(name).isNull() ? QStringLiteral("<null>") : r.value(name).toString());
    return out;
}

// The guide stored before an install that may fail. Its title, "Previous", occurs in no other
// document here, so finding it alone afterwards proves that the old rows are still there and
// nothing was added.
const QList<Programme> kPrevious { { "old", "20240301080000 +0000", "20240301090000 +0000", "Previous",
    "Kept" } };

// The largest address space the process has held (VmPeak), in kB.
qint64 peakAddressSpaceKb()
{
    // Where the file cannot be opened or has no such line the answer is -1, and the difference of
    // two such answers is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // Files under /proc report a size of 0, so the whole text is read first and then split into
    // lines.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The seven characters of the label are cut off; what is left is padding, the number and
        // "kB", of which the first word is taken.
        if (line.startsWith("VmPeak:")) return line.mid(7).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int install(const QByteArray &doc)
{
    // Runs the install to its end before returning: 1 when the document was installed, 0 when it
    // was not.
    return wait(EpgDownloader::installEpg(doc));
}

// Every entry of a guide with everything it holds, descriptions included.
QStringList entries(const EpgGuide &guide)
{
    // The row number is part of each text, so two lists are equal only if the rows behind them are
    // the same too. An absent number shows as -1, an absent title or description as "<null>".
    QStringList out;
    for (const Epg &e : guide.toList()) {
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(e.id.value_or(-1))
                   .arg(e.channel)
                   .arg(e.start.toMSecsSinceEpoch())
                   .arg(e.stop.toMSecsSinceEpoch())
                   .arg(
                       e.title.value_or(QStringLiteral("<null>")), e.desc.value_or(QStringLiteral("<null>")));
    }
    return out;
}

// The account's guide as a load gives it, as its rows alone give it, and whether its load snapshot served.
struct Loads
{
    // Both lists are made by entries(), so comparing them covers row numbers and descriptions as
    // well as times, channels and titles.
    QStringList loaded, fromRows;
    bool fromSnapshot = false;
};

Loads loads(const QString &key)
{
    // Takes the account's key rather than the active account, so a guide can still be examined
    // after another account was activated.
    DbHelper probe;
    return wait(probe.db().run([key](SqliteDb &db) {
        Loads out;
        // Asked before anything is forgotten: an answer here means that a snapshot exists and was
        // accepted for the rows as they stand.
        out.fromSnapshot = GuideSnapshot::load(db, key, false, nullptr).has_value();
        out.loaded = entries(GuideStore::read(db, key));
        // Without the snapshot for a moment: rolled back, it stays for the next load.
        SqlTransaction tx(db);
        // The bytes need a name of their own, since the string_view passed on only points at them
        // and a temporary would be gone by then.
        const QByteArray utf8 = key.toUtf8();
        GuideSnapshot::forget(db, std::string_view(utf8.constData(), size_t(utf8.size())));
        // With the snapshot forgotten inside the open transaction, the same read has to build the
        // guide from the rows.
        out.fromRows = entries(GuideStore::read(db, key));
        return out;
    }));
}

// A coroutine's parameters live in its frame (a capturing lambda's captures would not outlive the call).
QCoro::Task<int> downloadThenMark(bool *finished)
{
    // The flag is set once the download has its result, which lets a test see whether it is still
    // running without waiting for it. The caller's flag must live until the task has ended.
    const int result = co_await EpgDownloader::downloadEpg();
    *finished = true;
    co_return result;
}

} // namespace

// One demo server serves all tests, while init() gives each test and each data row a database and
// an account of its own. Installs also change the guide held in GlobalMethodsVarialbles, which
// many tests check beside the stored rows. Tests that change the zone put it back themselves, as
// init() does not.
class TestEpg : public QObject
{
    Q_OBJECT

    DemoServer m_server;
    // The key activate() gave for the account in use, found as userid in the guide's rows. A test
    // that activates a second account keeps using it for the first.
    QString m_key;

    // A guide already stored, that failures must leave as it was.
    void storePrevious()
    {
        // A failed comparison returns from this helper only; the calling test is marked as failed
        // but goes on. The second check makes sure that the row is really there, so that finding
        // it later means something.
        QCOMPARE(install(document(kPrevious)), 1);
        QCOMPARE(field(guideRows(m_key), "title"), QStringList { "Previous" });
    }

private Q_SLOTS:
    // Runs once before the tests. If the server does not start, Qt Test runs none of them, and the
    // message says why.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    // Qt Test calls it before each test function and, for a test with data, before each row.
    void init()
    {
        // Function and row together make the name, for example "zones-UTC, winter", so that no row
        // finds the guide another one stored. Without data rows the name ends in the dash.
        freshDatabase(QTest::currentTestFunction() + QStringLiteral("-") + QTest::currentDataTag());
        m_key = activate(m_server.baseUrl());
        // Takes back what an earlier test may have set: download() pins the clock to a day in
        // 2026, and the failing downloads shorten the time-out to 1500 ms.
        Clock::setNow({});
        Http::setTimeoutMs(Http::kDefaultTimeoutMs);
    }

    // Times keep their zone and are stored as local time with the rules in force at that instant.
    void zones_data()
    {
        // The first column is the text in the document, the second the Paris wall-clock text
        // expected in the row.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stored");

        // 20:15 UTC is 21:15 in Paris, one hour ahead in March.
        QTest::newRow("UTC, winter") << "20240301201500 +0000"
                                     << "2024-03-01 21:15:00.000";
        QTest::newRow("one hour east") << "20240301201500 +0100"
                                       << "2024-03-01 20:15:00.000";
        // 20:15 at six hours west is 02:15 UTC on the next day, so in Paris it is 03:15 and the
        // date moves on as well.
        QTest::newRow("six hours west") << "20240301201500 -0600"
                                        << "2024-03-02 03:15:00.000";
        // A time without a zone counts as UTC, not as local time: the result equals that of
        // "+0000".
        QTest::newRow("no zone") << "20240301201500"
                                 << "2024-03-01 21:15:00.000";
        // Twelve digits are enough; the missing seconds become 00.
        QTest::newRow("minutes only") << "202403012015"
                                      << "2024-03-01 21:15:00.000";
        QTest::newRow("UTC, summer") << "20240715120000 +0000"
                                     << "2024-07-15 14:00:00.000";
        // Paris moves to summer time at 01:00 UTC on this day. Half an hour before that the offset
        // is still one hour, so 00:30 becomes 01:30; the next row, half an hour after it, gets two
        // hours and becomes 03:30.
        QTest::newRow("before the spring switch") << "20240331003000 +0000"
                                                  << "2024-03-31 01:30:00.000";
        QTest::newRow("after the spring switch") << "20240331013000 +0000"
                                                 << "2024-03-31 03:30:00.000";
        // The clocks go back at 01:00 UTC, so 00:30 plus two hours and, in the next row, 01:30
        // plus one hour both give 02:30. The stored text alone cannot tell the two instants apart;
        // loadSnapshot() loads such a pair.
        QTest::newRow("last summer hour") << "20241027003000 +0000"
                                          << "2024-10-27 02:30:00.000";
        QTest::newRow("first winter hour") << "20241027013000 +0000"
                                           << "2024-10-27 02:30:00.000";
    }

    void zones()
    {
        QFETCH(QString, start);
        QFETCH(QString, stored);
        // The fixed stop in 2030 lies after every start in the table, so one value serves all
        // rows. Being in January, it is stored one hour ahead of UTC.
        QCOMPARE(install(document({ { "c", start, "20300101000000 +0000", "T", "D" } })), 1);
        const auto rows = guideRows(m_key);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("start").toString(), stored);
        QCOMPARE(rows.first().value("stop").toString(), QStringLiteral("2030-01-01 01:00:00.000"));
    }

    // The same feed on a machine at UTC stores the times as given.
    void zoneOfTheMachine()
    {
        // The variable alone is not enough for a running process; tzset() makes the C library read
        // it again.
        qputenv("TZ", "UTC");
        tzset();
        // Noon on 1 March is one hour ahead of UTC in Paris, so an offset of 0 shows that Qt has
        // taken up the new zone.
        const bool switched = QDateTime(QDate(2024, 3, 1), QTime(12, 0)).offsetFromUtc() == 0;
        if (switched) {
            QCOMPARE(
                install(document({ { "c", "20240301201500 +0000", "20240301211500 +0000", "T", "D" } })), 1);
            QCOMPARE(guideRows(m_key).first().value("start").toString(),
                QStringLiteral("2024-03-01 20:15:00.000"));
        }
        // The zone goes back before the QSKIP below, which leaves the function, so the tests that
        // follow run in Paris again.
        qputenv("TZ", "Europe/Paris");
        tzset();
        // Where the zone could not be switched nothing was checked, and the test is reported as
        // skipped instead of passed.
        if (!switched) QSKIP("this Qt keeps the zone it read at start");
    }

    // The XMLTV samples: what each installs (programmes without a stop are skipped).
    void samples_data()
    {
        // For a result of 0 the last three columns stay empty: samples() then checks the previous
        // guide and returns before it reads them.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("firstStart");
        QTest::addColumn<QString>("firstDesc");

        QTest::newRow("full DTD example")
            << "ektotv-xmltv-example.xml" << 1
            << QStringList { "Programme One", "Programme Three: YYYYMMDD", "Programme Four: YYYYMM",
                   "Programme Five: YYYY" }
            << "2022-03-31 20:00:00.000"
            << "This programme entry showcases all possible features of the DTD";
        // On this date Paris has summer time: 17:00 there is 15:00 UTC, which is 18:00 at +0300.
        QTest::newRow("comment and +0300")
            << "ektotv-xmltv-comments.xml" << 1 << QStringList { "Breaking Bad" } << "2022-03-31 17:00:00.000"
            << "Breaking Bad";
        QTest::newRow("unclosed title") << "ektotv-xmltv-broken.xml" << 0 << QStringList() << ""
                                        << "";
        // 08:30 in Paris in July is 06:30 UTC, or 00:30 at -0600. The programme without children
        // is still installed, with NULL as its title.
        QTest::newRow("-0600 and a programme without children")
            << "epg-parser-basic.xml" << 1 << QStringList { "NOW on PBS", "<null>" }
            << "2008-07-15 08:30:00.000"
            << "Jordan's Queen Rania has made job creation a priority to help curb the staggering "
               "unemployment rates among youths in the Middle East.";
        // A zone may also be given by name: 10:00 in Paris is 09:00 in BST. Not every name is
        // known, as the CEST case in documents_data() shows.
        QTest::newRow("entities, BST")
            << "xmltv-project-amp.xml" << 1 << QStringList { "News" } << "2002-10-10 10:00:00.000"
            << "News";
        QTest::newRow("channel first")
            << "xmltv-project-attrs.xml" << 1 << QStringList { "Attrib Rameau" } << "2001-08-29 01:05:00.000"
            << "Attrib Rameau";
        // With equal starts nothing but the order of the document decides, so a sort that is not
        // stable would fail here.
        QTest::newRow("same start keeps order")
            << "xmltv-project-clump.xml" << 1 << QStringList { "First in clump", "Second in clump" }
            << "2002-04-20 19:25:00.000"
            << "b";
        QTest::newRow("duplicates") << "xmltv-project-dups.xml" << 1 << QStringList { "B" }
                                    << "2001-12-28 12:31:01.000"
                                    << "B";
        // A programme whose stop equals its start is kept, and programmes that overlap do not push
        // each other out.
        QTest::newRow("overlaps, zero lengths")
            << "xmltv-project-overlap.xml" << 1
            << QStringList { "Zero length, should not overlap with one starting at same time",
                   "One hour long", "Zero length in the middle", "G", "H", "I", "J", "K" }
            << "2000-01-01 01:00:00.000"
            << "Zero length, should not overlap with one starting at same time";
        // A document whose programmes are all skipped counts as a failed install, so the result is
        // 0 and not an empty guide.
        QTest::newRow("no stop anywhere") << "xmltv-project-test.xml" << 0 << QStringList() << ""
                                          << "";
        QTest::newRow("ISO-8859-1, no stop") << "xmltv-project-test_livre.xml" << 0 << QStringList() << ""
                                             << "";
        QTest::newRow("whitespace, no stop") << "xmltv-project-whitespace.xml" << 0 << QStringList() << ""
                                             << "";
    }

    void samples()
    {
        QFETCH(QString, file);
        QFETCH(int, result);
        QFETCH(QStringList, titles);
        QFETCH(QString, firstStart);
        QFETCH(QString, firstDesc);
        // With a guide already stored, a failing sample can be seen to leave it and a good one to
        // replace it, since "Previous" is not among the expected titles.
        storePrevious();
        QCOMPARE(install(fileBytes(dataPath("xmltv/" + file))), result);
        const auto rows = guideRows(m_key);
        if (result == 0) {
            QCOMPARE(field(rows, "title"), QStringList { "Previous" });
            return;
        }
        QCOMPARE(field(rows, "title"), titles);
        QCOMPARE(rows.first().value("start").toString(), firstStart);
        QCOMPARE(rows.first().value("desc").toString(), firstDesc);
        // The guide left in memory must hold as many programmes as were stored.
        QCOMPARE(GlobalMethodsVarialbles::instance().allEpg.size(), rows.size());
    }

    // Cut, broken and odd documents: a cut keeps the programmes before it; a fault before the last
    // "</programme>", a missing "tv" root or the absence of programmes fails and keeps the stored guide.
    void documents_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QStringList>("titles"); // empty: the install fails

        // The root is left open here, so that each case decides how its document ends.
        const QByteArray head = "<?xml version=\"1.0\"?>\n<tv>\n";
        // Three programmes of an hour, one after the other, so the titles in the order A, B, C are
        // also the order by start.
        const QByteArray a = programmeXml({ "c", "20240301200000 +0000", "20240301210000 +0000", "A", "a" });
        const QByteArray b = programmeXml({ "c", "20240301210000 +0000", "20240301220000 +0000", "B", "b" });
        const QByteArray c = programmeXml({ "c", "20240301220000 +0000", "20240301230000 +0000", "C", "c" });
        QTest::newRow("complete") << head + a + b + c + "</tv>" << QStringList { "A", "B", "C" };
        QTest::newRow("cut inside a programme")
            << head + a + b + c.left(c.size() / 2) << QStringList { "A", "B" };
        // The six characters kept are "</prog": the programme's content is complete, but its end
        // is not, so C is lost.
        QTest::newRow("cut inside the end tag")
            << head + a + b + c.left(c.indexOf("</programme>") + 6) << QStringList { "A", "B" };
        QTest::newRow("cut after the last programme") << head + a + b + c << QStringList { "A", "B", "C" };
        // The misspelt end tag in B has the complete C after it. A cut cannot explain that, so the
        // whole document is refused and even A is not installed.
        QTest::newRow("broken before the last programme")
            << head + a + QByteArray(b).replace("</title>", "</titel>") + c + "</tv>" << QStringList();
        // Twenty characters off the end remove the programme's end tag and reach back into
        // "</desc>", leaving no complete programme to keep.
        QTest::newRow("no end of programme at all") << head + a.left(a.size() - 20) << QStringList();
        // Well-formed XML with a readable programme, refused for the name of its root alone.
        QTest::newRow("no tv root") << "<?xml version=\"1.0\"?>\n<guide>\n" + a + "</guide>" << QStringList();
        QTest::newRow("programmes alone") << a + b << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("not XML") << QByteArray("{\"user_info\":{\"auth\":0}}") << QStringList();
        QTest::newRow("tv without programmes") << head + "<channel id=\"c\"/></tv>" << QStringList();
        // Five programmes between A and C each have one fault: no start, no stop, no channel, a
        // start in another format, an unknown zone. Only those are dropped; the document still
        // installs.
        QTest::newRow("unreadable attributes are skipped") << head + a
                + "<programme stop=\"20240301220000\" channel=\"c\"><title>no start</title></programme>"
                + "<programme start=\"20240301210000\" channel=\"c\"><title>no stop</title></programme>"
                + "<programme start=\"20240301210000\" stop=\"20240301220000\"><title>no "
                  "channel</title></programme>"
                + "<programme start=\"2024-03-01 21:00\" stop=\"20240301220000\" channel=\"c\"><title>bad "
                  "start</title></programme>"
                + "<programme start=\"20240301210000 CEST\" stop=\"20240301220000\" "
                  "channel=\"c\"><title>unknown zone</title></programme>"
                + c + "</tv>" << QStringList { "A", "C" };
        QTest::newRow("every programme unreadable")
            << head + "<programme channel=\"c\"><title>x</title></programme></tv>" << QStringList();
        // Given as C, A, B and stored as A, B, C: the rows follow the start times, not the
        // document.
        QTest::newRow("sorted by start") << head + c + a + b + "</tv>" << QStringList { "A", "B", "C" };
    }

    void documents()
    {
        QFETCH(QByteArray, doc);
        QFETCH(QStringList, titles);
        storePrevious();
        QCOMPARE(install(doc), titles.isEmpty() ? 0 : 1);
        // One comparison serves both outcomes: the expected titles after a good install, the
        // previous guide after a failed one.
        QCOMPARE(field(guideRows(m_key), "title"), titles.isEmpty() ? QStringList { "Previous" } : titles);
        // After a failed installEpg() the guide in memory is expected to be empty, although the
        // stored rows remain: no titles, size 0. A failed download differs, as downloadFailures()
        // still finds the previous guide in memory.
        QCOMPARE(GlobalMethodsVarialbles::instance().allEpg.size(), titles.size());
    }

    // A guide is stored ordered by start, every programme with its own description (short, long,
    // absent), whether its document came channel by channel (a few runs in time order, merged), latest
    // first (as many runs as programmes, sorted) or so in thousands of programmes (read back without a
    // buffer per run); the guide in memory reads them back from the database.
    void descriptionsFollowTheirProgrammes_data()
    {
        // With 30 programmes channel by channel there are three runs, each in time order; in the
        // other two rows each programme starts before the one written ahead of it.
        QTest::addColumn<int>("programmes");
        QTest::addColumn<bool>("latestFirst");
        QTest::newRow("channel by channel") << 30 << false;
        QTest::newRow("latest first") << 300 << true;
        QTest::newRow("latest first, thousands") << 20000 << true;
    }

    void descriptionsFollowTheirProgrammes()
    {
        QFETCH(int, programmes);
        QFETCH(bool, latestFirst);
        const QDateTime base(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC);
        auto at
            = [&](int k) { return base.addSecs(60 * k).toString(QStringLiteral("yyyyMMddHHmmss +0000")); };
        auto channelOf = [](int k) { return QStringLiteral("c%1").arg(k % 3); };
        // Programme k starts k minutes in: the stored order is k's.
        QStringList descs;
        // Programmes 3 and 8 get descriptions of 70003 and 70008 characters; numbers 4, 9, 14 and
        // so on get none; the others get a short text with their own number, so a description on
        // the wrong programme shows at once.
        for (int k = 0; k < programmes; ++k) {
            // Longer than any read-back buffer, and some programmes without any child element.
            descs << (k % 5 == 3 && k < 10 ? QString(70000 + k, QLatin1Char('x'))
                    : k % 5 == 4           ? QString()
                                           : QStringLiteral("d%1").arg(k));
        }
        // The loop conditions let one of the two fillings run. Channel by channel the starting
        // points are 2, 0 and 1, so the document begins with channel c2, and even the first
        // programmes of the runs are not in time order.
        QList<int> order;
        for (int c = 0; c < 3 && !latestFirst; ++c) {
            for (int k = (c + 2) % 3; k < programmes; k += 3)
                order << k;
        }
        for (int k = programmes - 1; k >= 0 && latestFirst; --k)
            order << k;
        QByteArray doc = "<tv>";
        for (const int k : order) {
            // Without a description the programme is written with no children at all, so its
            // description has to be stored as NULL and not as an empty text.
            doc += descs.at(k).isEmpty()
                ? QStringLiteral("<programme start=\"%1\" stop=\"%2\" channel=\"%3\"/>")
                      .arg(at(k), at(k + 1), channelOf(k))
                      .toUtf8()
                : programmeXml({ channelOf(k), at(k), at(k + 1), channelOf(k), descs.at(k) });
        }
        doc += "</tv>";
        QCOMPARE(install(doc), 1);
        const auto rows = guideRows(m_key);
        QCOMPARE(rows.size(), qsizetype(programmes));
        // The guide as the install left it in memory, checked beside one loaded anew and the rows
        // themselves. All three must agree at every position k, because k is both the minute of
        // the start and the place in the order.
        const EpgGuide &guide = GlobalMethodsVarialbles::instance().allEpg;
        DbHelper db;
        const EpgGuide loaded = wait(db.getAllEpg(m_key));
        for (int k = 0; k < programmes; ++k) {
            QCOMPARE(rows.at(k).value("channel").toString(), channelOf(k));
            QCOMPARE(rows.at(k).value("desc").isNull(), descs.at(k).isEmpty());
            QCOMPARE(rows.at(k).value("desc").toString(), descs.at(k));
            QCOMPARE(guide.desc(k).value_or(QString()), descs.at(k));
            QCOMPARE(loaded.at(k).desc.value_or(QString()), descs.at(k));
            QCOMPARE(loaded.at(k).channel, channelOf(k));
        }
    }

    // Title and description are found by name; without them, the first and last child serve.
    void titleAndDescription_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("desc");

        QTest::newRow("title and desc") << QByteArray("<title>T</title><desc>D</desc>") << "T"
                                        << "D";
        // The description is found by its name here; taking the last child would give "News".
        QTest::newRow("desc before a category")
            << QByteArray("<title>T</title><desc>D</desc><category>News</category>") << "T"
            << "D";
        // With several titles the first in the document wins, whatever its language.
        QTest::newRow("first of two titles")
            << QByteArray("<title lang=\"de\">Titel</title><title lang=\"en\">Title</title><desc>D</desc>")
            << "Titel"
            << "D";
        // The single child is both the first and the last, so its text serves as title and as
        // description.
        QTest::newRow("only a title") << QByteArray("<title>Only</title>") << "Only"
                                      << "Only";
        QTest::newRow("no title element")
            << QByteArray("<sub-title>S</sub-title><category>C</category>") << "S"
            << "C";
        // The text of inner elements is joined with the text around them, and entities are
        // decoded.
        QTest::newRow("nested text joined")
            << QByteArray("<title>A <b>bold</b> move</title><desc>x &amp; y</desc>") << "A bold move"
            << "x & y";
        QTest::newRow("no children") << QByteArray() << "<null>"
                                     << "<null>";
    }

    void titleAndDescription()
    {
        QFETCH(QByteArray, children);
        QFETCH(QString, title);
        QFETCH(QString, desc);
        const QByteArray doc
            = "<tv><programme start=\"20240301200000\" stop=\"20240301210000\" channel=\"c\">" + children
            + "</programme></tv>";
        QCOMPARE(install(doc), 1);
        const auto rows = guideRows(m_key);
        QCOMPARE(field(rows, "title"), QStringList { title });
        QCOMPARE(field(rows, "desc"), QStringList { desc });
    }

    void gzipDocuments()
    {
        const QByteArray doc = document({ { "c", "20240301200000", "20240301210000", "Zipped", "z" },
            { "c", "20240301210000", "20240301220000", "Zipped too", "z" } });
        QCOMPARE(install(gzip(doc)), 1);
        QCOMPARE(field(guideRows(m_key), "title"), QStringList({ "Zipped", "Zipped too" }));
        // A compressed download cut short: the programmes before the cut.
        const QByteArray big
            = document(QList<Programme>(2000, { "c", "20240301200000", "20240301210000", "Many", "m" }));
        const QByteArray packed = gzip(big);
        QCOMPARE(install(packed.left(packed.size() / 2)), 1);
        // How many programmes the first half of the stream holds depends on the compression, so a
        // range is checked: more than 100 shows that what came before the cut was kept, fewer than
        // 2000 that something was really cut off.
        const qint64 n = count("EPG");
        QVERIFY2(n > 100 && n < 2000, qPrintable(QString::number(n)));
    }

    // Each account has its own guide; replacing one leaves the other.
    void guidesPerAccount()
    {
        QCOMPARE(install(document({ { "c", "20240301200000", "20240301210000", "First account", "" } })), 1);
        // Activating the second account gives m_server's other user a key of its own; the first
        // key is kept to load that guide at the end.
        const QString first = m_key;
        const QString second = activate(m_server.baseUrl(), QStringLiteral("demo2"));
        QCOMPARE(install(document({ { "c", "20240301200000", "20240301210000", "Second account", "" } })), 1);
        QCOMPARE(install(document({ { "c", "20240301200000", "20240301210000", "Second again", "" } })), 1);
        DbHelper db;
        QCOMPARE(wait(db.getAllEpg(first)).toList().first().title, OptText("First account"));
        QCOMPARE(wait(db.getAllEpg(second)).toList().first().title, OptText("Second again"));
        // Each load replaces what the helper held: after loading both accounts one by one it has
        // the single row of the second, not two.
        QCOMPARE(db.epgRows.size(), 1);
        QCOMPARE(GlobalMethodsVarialbles::instance().allEpg.size(), 1);
    }

    // A programme whose local date lies outside the years 1 to 9999 has no stored form that reads back:
    // it is left out, and the rest of the guide installs and loads.
    void programmesOutsideTheCalendar()
    {
        // The second programme is written in the year 9999, but 23:00 at fourteen hours west is
        // 13:00 UTC on the next day, which falls in the year 10000. The zone has to be applied
        // before the range is checked.
        QCOMPARE(install(document({ { "c", "00000101100000 +0000", "00000101110000 +0000", "Year zero", "" },
                     { "c", "99991231230000 -1400", "99991231235900 -1400", "Past the end", "" },
                     { "c", "20240301200000", "20240301210000", "Kept", "k" } })),
            1);
        QCOMPARE(field(guideRows(m_key), "title"), QStringList { "Kept" });
        DbHelper db;
        QCOMPARE(wait(db.getAllEpg(m_key)).size(), 1);
        QCOMPARE(GlobalMethodsVarialbles::instance().allEpg.size(), 1);
    }

    // A stored row that cannot be read back (written by another program, or damaged) costs that row, not
    // the account's whole guide.
    void unreadableStoredRowIsSkipped()
    {
        QCOMPARE(install(document({ { "c", "20240301200000", "20240301210000", "A", "a" },
                     { "c", "20240301210000", "20240301220000", "B", "b" },
                     { "c", "20240301220000", "20240301230000", "C", "c" } })),
            1);
        // Changing rows directly also sets the load snapshot aside, as loadSnapshot() checks, so
        // the load below has to read these damaged rows.
        exec("UPDATE EPG SET start='tomorrow' WHERE title='B'");
        exec("UPDATE EPG SET stop=NULL WHERE title='C'");
        DbHelper db;
        const QList<Epg> loaded = wait(db.getAllEpg(m_key)).toList();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().title, OptText("A"));
        QCOMPARE(db.epgRows.size(), 1);
    }

    // Loading reserves room for the rows there are, not for the span of their row numbers, which grows
    // with every reinstall of a guide.
    void loadReservesForTheRowsThereAre()
    {
        // The rows are written by hand to choose their numbers, 1 and 50,000,000. Room for the
        // whole span would take 200 MB at only four bytes a row, twice the limit checked below.
        const QString insert = QStringLiteral(
            "INSERT INTO EPG(id,userid,channel,start,stop,title,desc) VALUES(?,?,'c',?,?,'T','D')");
        exec(insert, { 1, m_key, "2024-03-01 20:00:00.000", "2024-03-01 21:00:00.000" });
        exec(insert, { 50000000, m_key, "2024-03-01 21:00:00.000", "2024-03-01 22:00:00.000" });
        DbHelper db;
        wait(db.getAllEpgSource()); // the connection and its worker exist before the measure
        const qint64 before = peakAddressSpaceKb();
        QCOMPARE(wait(db.getAllEpg(m_key)).size(), 2);
        const qint64 grown = peakAddressSpaceKb() - before;
        QVERIFY2(
            grown < 100 * 1024, qPrintable(QStringLiteral("address space grew by %1 MB").arg(grown / 1024)));
    }

    // Entries come out ordered by start, those with the same start in the order they were added, whether
    // they came as a few runs in time order (merged) or as many short ones (sorted).
    void orderByStart_data()
    {
        // The starts in the order they are added; orderByStart() works out the expected order
        // itself.
        QTest::addColumn<QList<qint64>>("starts");
        QTest::newRow("in order") << QList<qint64> { 1, 2, 2, 3 };
        // Three runs, 5 6 9, then 1 5 9, then 0 6 6 10. The values 5, 6 and 9 occur in more than
        // one of them, so the merge must take the earlier run first on a tie.
        QTest::newRow("runs with ties across them") << QList<qint64> { 5, 6, 9, 1, 5, 9, 0, 6, 6, 10 };
        QList<qint64> descending, sawtooth;
        for (int i = 0; i < 400; ++i) {
            // Halving gives pairs, 400 400 399 399 and so on: a new run begins at nearly every
            // second entry, and each pair must keep its order.
            descending << 400 - i / 2;
            // The values climb in steps of 7 and wrap at 101, so a run has about 14 entries and
            // equal starts lie 101 entries apart.
            sawtooth << (i * 7) % 101;
        }
        QTest::newRow("many short runs") << descending;
        QTest::newRow("sawtooth") << sawtooth;
    }

    void orderByStart()
    {
        QFETCH(QList<qint64>, starts);
        EpgGuideBuilder builder(QStringLiteral("k"), true);
        for (qsizetype i = 0; i < starts.size(); ++i) {
            // The title is the number of the entry in the order of adding, which lets the test
            // read back where each entry went.
            const std::string title = std::to_string(i);
            builder.add("c", starts.at(i), starts.at(i) + 1, title, std::nullopt);
        }
        builder.sortByStart();
        QList<qsizetype> expected(starts.size());
        std::iota(expected.begin(), expected.end(), 0);
        // The reference is a stable sort of the numbers 0, 1, 2 and so on by their starts, which
        // is the order promised for ties.
        std::stable_sort(expected.begin(), expected.end(),
            [&](qsizetype a, qsizetype b) { return starts.at(a) < starts.at(b); });
        const EpgGuide guide = builder.finish();
        QList<qsizetype> got;
        for (qsizetype i = 0; i < guide.size(); ++i) {
            // The stop was added as start plus one, so a sort that moved the starts without their
            // stops would show here.
            QCOMPARE(guide.stopMs(i), guide.startMs(i) + 1);
            got << guide.title(i)->toLongLong();
        }
        QCOMPARE(got, expected);
    }

    // A guide loads from the snapshot written with its rows exactly as from the rows themselves (local
    // times that name two instants when the clocks go back, programmes out of order, one without title),
    // and so does the guide the install leaves in memory. A change of the rows the snapshot was not
    // written with sets it aside; a failed install, another account's install and a rewrite keep it.
    void loadSnapshot_data()
    {
        // The change is one of a few names the test knows or an SQL statement to run as it is; the
        // other columns say whether the snapshot may still serve and how many programmes a load
        // then gives.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("snapshotServes");
        QTest::addColumn<int>("programmes");

        QTest::newRow("none") << QString() << true << 5;
        QTest::newRow("failed install") << "failed install" << true << 5;
        QTest::newRow("another account's install") << "other account" << true << 5;
        QTest::newRow("rewritten") << "rewrite" << true << 5;
        QTest::newRow("row updated") << "UPDATE EPG SET title='Changed' WHERE title='Before'" << false << 5;
        QTest::newRow("row added") << "INSERT INTO EPG(userid,channel,start,stop,title) VALUES(?,'c1',"
                                      "'2024-10-27 05:00:00.000','2024-10-27 06:00:00.000','Added')"
                                   << false << 6;
        QTest::newRow("rows deleted") << "DELETE FROM EPG WHERE userid=?" << false << 0;
        QTest::newRow("zone changed") << "zone" << false << 5;
    }

    void loadSnapshot()
    {
        QFETCH(QString, change);
        QFETCH(bool, snapshotServes);
        QFETCH(int, programmes);
        // Paris goes back from 03:00 to 02:00 on 2024-10-27: 00:30 and 01:30 UTC are both 02:30 there.
        const QByteArray doc = "<tv>"
            + programmeXml({ "c2", "20241027013000 +0000", "20241027023000 +0000", "Second 02:30", "late" })
            + programmeXml({ "c1", "20241027000000 +0000", "20241027003000 +0000", "Before", "b" })
            + programmeXml({ "c1", "20241027003000 +0000", "20241027013000 +0000", "First 02:30", "" })
            + "<programme start=\"20241027013000 +0000\" stop=\"20241027020000 +0000\" channel=\"c1\"/>"
            + programmeXml({ "c3", "20240301200000 +0000", "20240301210000 +0000", "March", "m" }) + "</tv>";
        QCOMPARE(install(doc), 1);
        // Taken as texts before the change, because a failed install or another account's install
        // alters the guide in memory.
        const QStringList installed = entries(GlobalMethodsVarialbles::instance().allEpg);

        if (change == QLatin1String("failed install")) {
            // The broken title has an end of programme after it, so this is a fault and not a cut,
            // and the install fails after A was already read.
            QCOMPARE(install("<tv>"
                         + programmeXml({ "c", "20240301200000 +0000", "20240301210000 +0000", "A", "a" })
                         + "<programme start=\"20240301210000\" stop=\"20240301220000\" "
                           "channel=\"c\"><title>B</titel></programme></tv>"),
                0);
        } else if (change == QLatin1String("other account")) {
            // From here on installs go to the second account, while m_key still names the first,
            // whose snapshot is examined below.
            activate(m_server.baseUrl(), QStringLiteral("demo2"));
            QCOMPARE(install(document({ { "c", "20240301200000", "20240301210000", "Other", "o" } })), 1);
        } else if (change == QLatin1String("rewrite")) {
            DbHelper db;
            wait(db.replaceGuide(m_key, wait(db.getAllEpg(m_key))));
        } else if (change == QLatin1String("zone")) {
            // The rows hold local times without a zone, so in New York the same texts name other
            // instants. A snapshot written in Paris would give the old ones.
            qputenv("TZ", "America/New_York");
            tzset();
        } else if (!change.isEmpty()) {
            // A statement with a placeholder gets the account's key; binding a value to one
            // without it would not match.
            exec(change, change.contains(QLatin1Char('?')) ? QVariantList { m_key } : QVariantList {});
        }
        const Loads l = loads(m_key);
        // The zone is put back before the checks, because a failed comparison returns at once and
        // would leave New York to the tests that follow.
        if (change == QLatin1String("zone")) {
            qputenv("TZ", "Europe/Paris");
            tzset();
        }
        QCOMPARE(l.fromSnapshot, snapshotServes);
        QCOMPARE(l.loaded, l.fromRows);
        // A rewrite stores the rows anew, and entries() includes the row numbers, so only the
        // other cases are compared with the guide as it was installed.
        if (snapshotServes && change != QLatin1String("rewrite")) QCOMPARE(l.loaded, installed);
        QCOMPARE(l.loaded.size(), programmes);
    }

    // Times, lengths, channels and titles are held in narrow columns while they fit: whole seconds within
    // decades of each other, programmes up to 18 hours long, fewer than 65,535 channels and titles. A time
    // or length with milliseconds, a guide reaching across centuries, a day-long programme, a stop before
    // its start, more channels or titles widen them, with every value kept, in memory, in the rows and in
    // the snapshot.
    void compactColumns_data()
    {
        QTest::addColumn<QList<qint64>>("starts");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("titles"); // distinct titles; 0: none has one
        QTest::addColumn<qint64>("length"); // of each channel's last programme, ms (the others: an hour)
        const qint64 march = QDateTime(QDate(2024, 3, 1), QTime(20, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 hour = 3600 * 1000;
        // The later start comes first, so that the columns are also reordered by the sort.
        const QList<qint64> two { march + hour, march };
        QTest::newRow("whole seconds")
            << QList<qint64> { march + hour, march, march + 2 * hour } << 3 << 3 << hour;
        QTest::newRow("before 1970") << QList<qint64> { -86400 * 1000, march } << 2 << 2 << hour;
        QTest::newRow("milliseconds")
            << QList<qint64> { march, march + hour + 250, march + 2 * hour } << 2 << 3 << hour;
        // From 1900 to 2100 there are 73,049 days, about 6.3 thousand million seconds, which is
        // more than the 4,294,967,296 values of 32 bits.
        const qint64 y1900 = QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 y2100 = QDateTime(QDate(2100, 1, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("centuries apart") << QList<qint64> { march, y2100, y1900 } << 3 << 3 << hour;
        QTest::newRow("more channels than 16 bits") << QList<qint64> { march } << 70000 << 1 << hour;
        QList<qint64> many;
        // 35,000 starts in each of two channels make 70,000 programmes, each with a title of its
        // own, while the channels stay few: only the titles outgrow 16 bits.
        for (int i = 0; i < 35000; ++i)
            many << march + qint64(i) * 60000;
        QTest::newRow("more titles than 16 bits") << many << 2 << 70000 << hour;
        QTest::newRow("no titles") << two << 2 << 0 << hour;
        // A day is 86,400 seconds, beyond the 65,535 that 16 bits can hold; those reach a little
        // over 18 hours.
        QTest::newRow("day-long programmes") << two << 2 << 2 << 24 * hour;
        QTest::newRow("stop before start") << two << 2 << 2 << qint64(-60000);
        QTest::newRow("length with milliseconds") << two << 2 << 2 << hour + 1;
    }

    void compactColumns()
    {
        QFETCH(QList<qint64>, starts);
        QFETCH(int, channels);
        QFETCH(int, titles);
        QFETCH(qint64, length);
        const qint64 hour = 3600 * 1000;
        QList<Epg> rows;
        for (int c = 0; c < channels; ++c) {
            for (qsizetype i = 0; i < starts.size(); ++i) {
                Epg e;
                e.userid = m_key;
                e.channel = QStringLiteral("ch%1").arg(c);
                // Each channel is moved on by one second against the one before it, so with a
                // single start in the table 70,000 channels still get distinct times.
                e.start = QDateTime::fromMSecsSinceEpoch(starts.at(i) + qint64(c) * 1000, Qt::UTC);
                e.stop = QDateTime::fromMSecsSinceEpoch(
                    starts.at(i) + qint64(c) * 1000 + (i + 1 == starts.size() ? length : hour), Qt::UTC);
                // Programmes are numbered through all channels and the number wraps at the count
                // of titles: with 35,000 starts the first programme of the second channel gets
                // "T35000".
                if (titles > 0) e.title = QStringLiteral("T%1").arg((qint64(c) * starts.size() + i) % titles);
                rows << e;
            }
        }
        EpgGuideBuilder builder(m_key, true);
        for (const Epg &e : rows) {
            // The bytes are held by name until add() returns, as the string_views only point into
            // them. An absent title is passed as nullopt, not as an empty text.
            const QByteArray channel = e.channel.toUtf8(), title = e.title.value_or(QString()).toUtf8();
            builder.add(std::string_view(channel.constData(), size_t(channel.size())),
                e.start.toMSecsSinceEpoch(), e.stop.toMSecsSinceEpoch(),
                e.title ? std::optional(std::string_view(title.constData(), size_t(title.size())))
                        : std::nullopt,
                std::nullopt);
        }
        builder.sortByStart();
        const EpgGuide guide = builder.finish();
        QCOMPARE(guide.size(), rows.size());
        // The reference is sorted by start and stable, as the builder promises, so the two can be
        // compared place by place.
        std::stable_sort(
            rows.begin(), rows.end(), [](const Epg &a, const Epg &b) { return a.start < b.start; });
        for (qsizetype i = 0; i < guide.size(); ++i) {
            const Epg got = guide.at(i);
            QCOMPARE(got.start.toMSecsSinceEpoch(), rows.at(i).start.toMSecsSinceEpoch());
            QCOMPARE(got.stop.toMSecsSinceEpoch(), rows.at(i).stop.toMSecsSinceEpoch());
            QCOMPARE(got.channel, rows.at(i).channel);
            QCOMPARE(got.title, rows.at(i).title);
        }
        // The last channel has the highest number, 69999 in the largest case; cut to 16 bits it
        // would find another channel's programmes.
        const QString last = QStringLiteral("ch%1").arg(channels - 1);
        QCOMPARE(qsizetype(guide.entriesOf(last).size()), starts.size());

        DbHelper db;
        wait(db.replaceGuide(m_key, guide));
        const Loads l = loads(m_key);
        QVERIFY(l.fromSnapshot);
        QCOMPARE(l.loaded, l.fromRows);
        QCOMPARE(l.loaded.size(), rows.size());
    }

    // A snapshot in the earlier layout (64-bit times, 32-bit channels) still serves the load.
    void earlierSnapshotLayout()
    {
        QCOMPARE(install(document({ { "c1", "20240301200000", "20240301210000", "A", "a" },
                     { "c2", "20240301203000", "20240301213000", "B", "b" },
                     { "c1", "20240301210000", "20240301220000", "C", "" } })),
            1);
        const EpgGuide guide = GlobalMethodsVarialbles::instance().allEpg;
        const EpgGuide::Data &d = guide.data();
        // The layouts written below have room for a first row number but none for a number per row
        // or for descriptions, so the guide must be of that form for the comparison to hold.
        QVERIFY(d.rowId.empty() && d.firstRowId && d.desc.empty());
        // Both earlier layouts, with their widest columns: "ZGL1" (no bases), "ZGL2" (bases, 32-bit titles).
        for (const quint32 magic : { 0x5a474c31u, 0x5a474c32u }) {
            QByteArray bytes;
            // Appends a value as it lies in memory. Every call casts to the width the layout
            // needs, since the type decides how many bytes are written.
            auto put = [&bytes](const auto &value) {
                bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
            };
            const quint64 n = quint64(guide.size());
            const bool v2 = magic == 0x5a474c32u;
            put(magic);
            put(quint32(v2 ? 4 | 8 | 16 : 0)); // 64-bit times and 32-bit channels
            put(n);
            // Counts and byte lengths of the two text pools come before the columns, so that a
            // reader knows how long each part is.
            put(quint64(d.channels.count()));
            put(quint64(d.channels.storedBytes().size()));
            put(quint64(d.texts.count()));
            put(quint64(d.texts.storedBytes().size()));
            put(qint64(*d.firstRowId));
            // Only the second layout has the two bases. They are 0, so the times below stand as
            // whole values.
            if (v2) {
                put(qint64(0));
                put(qint64(0));
            }
            // The columns follow one another, each complete for all programmes, rather than one
            // programme after the other.
            for (size_t i = 0; i < n; ++i)
                put(qint64(guide.startMs(qsizetype(i))));
            for (size_t i = 0; i < n; ++i)
                put(qint64(guide.stopMs(qsizetype(i))));
            for (size_t i = 0; i < n; ++i)
                put(quint32(d.channel[i]));
            for (size_t i = 0; i < n; ++i)
                put(quint32(d.title[i]));
            // For each pool the offsets come first and then the bytes they point into, channels
            // before texts, as in the counts above.
            for (const StringPool *pool : { &d.channels, &d.texts }) {
                for (const quint64 offset : pool->storedOffsets())
                    put(offset);
                bytes.append(pool->storedBytes().data(), qsizetype(pool->storedBytes().size()));
            }
            // Only the snapshot's data is exchanged; the guide's rows are untouched, so the load
            // can still be compared with them.
            exec(QStringLiteral("UPDATE zentora_guide_load SET data=? WHERE userid=?"), { bytes, m_key });
            const Loads l = loads(m_key);
            QVERIFY(l.fromSnapshot);
            QCOMPARE(l.loaded, l.fromRows);
            QCOMPARE(l.loaded, entries(guide));
        }
    }

    // The demo server's guide end to end: stored, read back, stamped on the default source.
    void download()
    {
        // The default source is stored with "Never" as its last update, so the time stamp found at
        // the end must come from the download.
        DbHelper db;
        EpgSource source;
        source.userid = m_key;
        source.isDefault = 1;
        source.inBuilt = 1;
        source.sourceName = QStringLiteral("Built-in");
        source.sourceUrl = GlobalMethodsVarialbles::instance().epgSourceUrl;
        source.lastUpdate = QStringLiteral("Never");
        GlobalMethodsVarialbles::instance().defaultEpgSource = wait(db.insertEpgSource(source));
        // The pinned clock makes the stamp predictable to the second.
        Clock::setNow(QDateTime(QDate(2026, 12, 15), QTime(13, 30, 5)));

        QCOMPARE(wait(EpgDownloader::downloadEpg()), 1);
        const qint64 stored = count("EPG", "userid=?", { m_key });
        QVERIFY(stored > 1000);
        QCOMPARE(wait(db.getAllEpg(m_key)).size(), stored);
        QCOMPARE(wait(db.getAllEpg(m_key)).toList().first().userid, m_key);
        // Descriptions are the <desc> texts (the demo's end with a full stop), not the category after them.
        QCOMPARE(count("EPG", "desc NOT LIKE '%.'"), 0);
        QCOMPARE(count("EPG", "start > stop"), 0);
        // The stored times have a fixed width with the year first, so comparing them as texts
        // compares them as times, here and in the count above.
        const auto starts = field(query("SELECT start FROM EPG ORDER BY id"), "start");
        QVERIFY(std::is_sorted(starts.begin(), starts.end()));
        QCOMPARE(wait(db.getAllEpgSource()).first().lastUpdate, QStringLiteral("2026-12-15 13:30:05"));

        // The same guide compressed.
        GlobalMethodsVarialbles::instance().epgSourceUrl += QStringLiteral("&gzip=1");
        QCOMPARE(wait(EpgDownloader::downloadEpg()), 1);
        QCOMPARE(count("EPG", "userid=?", { m_key }), stored);
    }

    // Failures of the download leave the stored guide as it was.
    void downloadFailures_data()
    {
        // An empty fault starts a server that behaves normally; the failure then comes from the
        // user it does not know.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("user");
        QTest::newRow("status 500") << "xmltv=500"
                                    << "demo";
        QTest::newRow("empty body") << "xmltv=empty"
                                    << "demo";
        QTest::newRow("connection closed in the middle") << "xmltv=cut"
                                                         << "demo";
        QTest::newRow("stalled past the time-out") << "xmltv=stall:20"
                                                   << "demo";
        QTest::newRow("trickling past the deadline") << "xmltv=trickle"
                                                     << "demo";
        QTest::newRow("wrong password") << ""
                                        << "nobody";
        QTest::newRow("refused") << "refused"
                                 << "demo";
    }

    void downloadFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, user);
        storePrevious();
        std::unique_ptr<DemoServer> server;
        // For "refused" no server is started and this address stays, so the connection itself
        // fails.
        QString base = QStringLiteral("http://127.0.0.1:1");
        if (fault != QLatin1String("refused")) {
            server = std::make_unique<DemoServer>(
                fault.isEmpty() ? QStringList() : QStringList { "--fault", fault });
            QVERIFY2(server->start(), qPrintable(server->errorString()));
            base = server->baseUrl();
        }
        // Far shorter than the stall of 20 seconds, so the slow cases end by the time-out and not
        // by the server going on.
        Http::setTimeoutMs(1500);
        GlobalMethodsVarialbles::instance().epgSourceUrl
            = base + "/xmltv.php?username=" + user + "&password=" + user;
        QCOMPARE(wait(EpgDownloader::downloadEpg()), 0);
        QCOMPARE(field(guideRows(m_key), "title"), QStringList { "Previous" });
        // The guide in memory survives a failed download as well, and its entry can still be read
        // in full.
        QCOMPARE(entries(GlobalMethodsVarialbles::instance().allEpg).size(), 1);
    }

    // A document that arrives whole but is cut as XML is repaired through the download too.
    void downloadCutDocument()
    {
        const QByteArray doc = document({ { "c", "20240301200000", "20240301210000", "A", "a" },
            { "c", "20240301210000", "20240301220000", "B", "b" } });
        // The cut falls before the last "</desc>", so B is incomplete and A remains. The transfer
        // itself ends properly, unlike "xmltv=cut" above, where the connection breaks and nothing
        // is installed.
        const QString dir = replayDir("cut", { { "xmltv.xml", doc.left(doc.lastIndexOf("</desc>")) } });
        DemoServer server({ "--replay", dir });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        GlobalMethodsVarialbles::instance().epgSourceUrl
            = server.baseUrl() + "/xmltv.php?username=demo&password=demo";
        QCOMPARE(wait(EpgDownloader::downloadEpg()), 1);
        QCOMPARE(field(guideRows(m_key), "title"), QStringList { "A" });
    }

    // A guide that is slow to arrive is parsed as it comes, holding no lock on the file meanwhile: other
    // writers (a heart, a catalogue download) go on. The failed transfer then leaves the stored guide.
    void slowGuideLeavesTheFileFree()
    {
        storePrevious();
        DemoServer server({ "--fault", "xmltv=trickle" });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        Http::setTimeoutMs(1500);
        GlobalMethodsVarialbles::instance().epgSourceUrl
            = server.baseUrl() + "/xmltv.php?username=demo&password=demo";
        bool finished = false;
        auto download = downloadThenMark(&finished);
        // Half a second is enough for the transfer to begin and well short of the time-out of 1500
        // ms. The wait keeps the event loop running, without which nothing would arrive.
        QTest::qWait(500);
        sqlite3 *other = nullptr;
        // A connection of its own to the same file stands for another writer. A new SQLite
        // connection has no busy time-out.
        QCOMPARE(sqlite3_open(DbHelper::databasePath().toUtf8().constData(), &other), SQLITE_OK);
        // No waiting: a writer's lock held by the guide would answer SQLITE_BUSY at once.
        const int begun = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // The lock is given back and the connection closed before the checks, so neither can hold
        // up the download's end or outlive a failed check.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // Shows that the lock was tried while the guide was still arriving; after the end of the
        // download the result would prove nothing.
        QVERIFY(!finished);
        QCOMPARE(begun, SQLITE_OK);
        QCOMPARE(wait(std::move(download)), 0);
        QCOMPARE(field(guideRows(m_key), "title"), QStringList { "Previous" });
    }

    // Leaving the program while a guide arrives: the parse waiting on the line ends at once, so the exit's
    // drain of the connections is not held, and nothing of it is kept.
    void leavingWhileAGuideArrives()
    {
        storePrevious();
        auto server = std::make_unique<DemoServer>(QStringList { "--fault", "xmltv=stall:20" });
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        GlobalMethodsVarialbles::instance().epgSourceUrl
            = server->baseUrl() + "/xmltv.php?username=demo&password=demo";
        auto download = EpgDownloader::downloadEpg();
        // Gives the parse time to start and to be left waiting for the stalled reply.
        QTest::qWait(300);
        QElapsedTimer drain;
        drain.start();
        // The waiting parses are ended first: the drain waits for the work of the connections, and
        // a parse still waiting for bytes is part of it.
        Xmltv::Arriving::abandonAll();
        DbConnection::drainAll();
        // The reply stalls for 20 s: a parse still waiting for it would have held the drain that long.
        QVERIFY2(drain.elapsed() < 10000, qPrintable(QString::number(drain.elapsed())));
        QCOMPARE(field(guideRows(m_key), "title"), QStringList { "Previous" });
        server.reset(); // the transfer ends with the server
        QCOMPARE(wait(std::move(download)), 0);
    }

    // Two downloads of the same guide at once share one request.
    void downloadsJoin()
    {
        // The server and its log are shared by all tests, so the requests are counted as a
        // difference.
        const int before = m_server.log().count("/xmltv.php");
        // Both downloads are started before either is waited for; awaiting the first at once would
        // make two separate downloads.
        auto a = EpgDownloader::downloadEpg();
        auto b = EpgDownloader::downloadEpg();
        QCOMPARE(wait(std::move(a)), 1);
        QCOMPARE(wait(std::move(b)), 1);
        QCOMPARE(m_server.log().count("/xmltv.php"), before + 1);
    }

    // The four lines of a channel at a given time, from the stored guide.
    void nowAndNext_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("descs");
        QTest::addColumn<double>("progress");

        const QString none = QStringLiteral("NO EPG FOUND");
        // The current programme comes first, then the channel's next ones, and lines without a
        // programme say so. 20:30 is halfway through the hour, hence 0.5.
        QTest::newRow("first of three")
            << "news" << QTime(20, 30)
            << QStringList { "20:00/21:00 - First", "21:00/22:00 - Second", "22:30/23:00 - Third", none }
            << QStringList { "d1", "d2", "d3", "" } << 0.5;
        // 22:10 lies between the end of Second and the start of Third at 22:30. Without a current
        // programme the coming one is not shown either.
        QTest::newRow("in the gap: nothing current")
            << "news" << QTime(22, 10) << QStringList(4, none) << QStringList(4, QString()) << 0.0;
        // At 21:00 First ends and Second begins. The ending one still counts as current, with its
        // progress full at 1.0.
        QTest::newRow("at a boundary the ending one is current")
            << "news" << QTime(21, 0)
            << QStringList { "20:00/21:00 - First", "21:00/22:00 - Second", "22:30/23:00 - Third", none }
            << QStringList { "d1", "d2", "d3", "" } << 1.0;
        QTest::newRow("last one") << "news" << QTime(22, 45)
                                  << QStringList { "22:30/23:00 - Third", none, none, none }
                                  << QStringList { "d3", "", "", "" } << 0.5;
        QTest::newRow("channel without a guide")
            << "nothing" << QTime(20, 30) << QStringList(4, none) << QStringList(4, QString()) << 0.0;
        // An empty title on the current programme gives the same four lines as a channel without a
        // guide.
        QTest::newRow("current programme without a title")
            << "untitled" << QTime(20, 30) << QStringList(4, none) << QStringList(4, QString()) << 0.0;
        // Flash starts and ends at 21:00, the moment After starts. Both follow in document order,
        // and Flash must not be repeated although its start equals its stop.
        QTest::newRow("zero-length programme shown once")
            << "flash" << QTime(20, 30)
            << QStringList { "20:00/21:00 - Long", "21:00/21:00 - Flash", "21:00/22:00 - After", none }
            << QStringList { "", "", "", "" } << 0.5;
    }

    void nowAndNext()
    {
        QFETCH(QString, channel);
        QFETCH(QTime, now);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, descs);
        QFETCH(double, progress);
        // The times are today's in the local zone with their offset, so the lines show the same
        // hours on whatever day the test runs. "Elsewhere" lies between the news programmes to
        // show that other channels are left out.
        const QByteArray doc = "<tv>"
            + programmeXml({ "news", localXmltv(QTime(20, 0)), localXmltv(QTime(21, 0)), "First", "d1" })
            + programmeXml({ "news", localXmltv(QTime(21, 0)), localXmltv(QTime(22, 0)), "Second", "d2" })
            + programmeXml({ "other", localXmltv(QTime(20, 0)), localXmltv(QTime(23, 0)), "Elsewhere", "" })
            + programmeXml({ "news", localXmltv(QTime(22, 30)), localXmltv(QTime(23, 0)), "Third", "d3" })
            + "<programme start=\"" + localXmltv(QTime(20, 0)).toUtf8() + "\" stop=\""
            + localXmltv(QTime(21, 0)).toUtf8() + "\" channel=\"untitled\"><title></title></programme>"
            + "<programme start=\"" + localXmltv(QTime(20, 0)).toUtf8() + "\" stop=\""
            + localXmltv(QTime(21, 0)).toUtf8()
            + "\" channel=\"flash\"><title>Long</title><desc></desc></programme>" + "<programme start=\""
            + localXmltv(QTime(21, 0)).toUtf8() + "\" stop=\"" + localXmltv(QTime(21, 0)).toUtf8()
            + "\" channel=\"flash\"><title>Flash</title><desc></desc></programme>" + "<programme start=\""
            + localXmltv(QTime(21, 0)).toUtf8() + "\" stop=\"" + localXmltv(QTime(22, 0)).toUtf8()
            + "\" channel=\"flash\"><title>After</title><desc></desc></programme>" + "</tv>";
        QCOMPARE(install(doc), 1);
        DbHelper db;
        wait(db.getAllEpg(m_key));
        // The clock is set on the same date the programmes were written for; only the time of day
        // comes from the table.
        Clock::setNow(QDateTime(Clock::now().date(), now));
        QSignalSpy spy(&db, &DbHelper::notified);
        db.setEpg(channel);
        // All four lines change with a single notification, not one for each.
        QCOMPARE(spy.count(), 1);
        QCOMPARE((QStringList { db.epgTitle1(), db.epgTitle2(), db.epgTitle3(), db.epgTitle4() }), lines);
        QCOMPARE((QStringList { db.epgDesc1(), db.epgDesc2(), db.epgDesc3(), db.epgDesc4() }), descs);
        QCOMPARE(db.epgProgress(), progress);
    }

    // The coming programmes of the chosen channel: what has ended is left out, the running one first.
    void comingProgrammes()
    {
        const QByteArray doc = "<tv>"
            + programmeXml({ "news", localXmltv(QTime(20, 0)), localXmltv(QTime(21, 0)), "First", "" })
            + programmeXml({ "news", localXmltv(QTime(21, 0)), localXmltv(QTime(22, 0)), "Second", "" })
            + programmeXml({ "other", localXmltv(QTime(21, 0)), localXmltv(QTime(22, 0)), "Elsewhere", "" })
            + programmeXml({ "news", localXmltv(QTime(22, 30)), localXmltv(QTime(23, 0)), "Third", "" })
            + "</tv>";
        QCOMPARE(install(doc), 1);
        DbHelper db;
        wait(db.getAllEpg(m_key));
        QSignalSpy spy(&db, &DbHelper::notified);
        db.epgId(QStringLiteral("news"));
        QCOMPARE(spy.count(), 1);
        // The list is asked for anew at each call, so it follows the clock without the channel
        // being chosen again.
        auto titles = [&] {
            QStringList out;
            for (const Epg &e : db.epgList())
                out << e.title.value_or(QString());
            return out;
        };
        Clock::setNow(QDateTime(Clock::now().date(), QTime(21, 30)));
        QCOMPARE(titles(), QStringList({ "Second", "Third" }));
        // One second before its end First is still running and therefore leads the list.
        Clock::setNow(QDateTime(Clock::now().date(), QTime(20, 59, 59)));
        QCOMPARE(titles(), QStringList({ "First", "Second", "Third" }));
        Clock::setNow(QDateTime(Clock::now().date(), QTime(23, 1)));
        QCOMPARE(titles(), QStringList());
        db.epgId(QStringLiteral("unknown"));
        QCOMPARE(titles(), QStringList());

        const QList<Epg> all = wait(db.getAllEpg(m_key)).toList();
        // At exactly 21:00 First has ended and is left out, while the two that start then are
        // included. The full list is used here, so "Elsewhere" from the other channel appears too.
        const QDateTime at(Clock::now().date(), QTime(21, 0));
        QStringList next;
        for (const Epg &e : wait(DbHelper::getNextEpg(all, at.toMSecsSinceEpoch())))
            next << e.title.value_or(QString());
        QCOMPARE(next, QStringList({ "Second", "Elsewhere", "Third" }));
    }
};

int main(int argc, char **argv)
{
    // The surroundings and the zone are set before the application object exists, so that no local
    // time is worked out in the machine's own zone first.
    TestEnvironment::isolate();
    qputenv("TZ", "Europe/Paris");
    QCoreApplication app(argc, argv);
    TestEpg test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_epg.moc"
