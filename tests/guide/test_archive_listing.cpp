// A channel's archive listing read from the server's reply: which programmes are kept, the days they
// are listed under and in what order, decoded titles, unreadable entries, and the pieces of the
// timeshift address. The machine's zone is Europe/Paris (UTC+1 in March) while the made-up server
// writes UTC, so a listing that trusted its texts over its time stamps would show on the wrong days.
#include "guide/archive_listing.h"
#include "test_environment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ctime>

using namespace ArchiveListing;

namespace {

QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// One listing entry; stamps are added from the texts read as UTC (what the server's zone is) unless
// withStamps is false.
QJsonObject entry(const QString &start, const QString &end, const QString &title, QJsonValue nowPlaying = 0,
    QJsonValue hasArchive = 1, bool withStamps = true)
{
    QJsonObject o { { "id", "1" }, { "epg_id", "9" }, { "title", b64(title) }, { "lang", "" },
        { "start", start }, { "end", end }, { "description", b64(QStringLiteral("about ") + title) },
        { "channel_id", "c" }, { "now_playing", nowPlaying }, { "has_archive", hasArchive } };
    if (withStamps) {
        const auto secs = [](const QString &t) {
            return QDateTime(parseText(t).date(), parseText(t).time(), Qt::UTC).toSecsSinceEpoch();
        };
        o.insert("start_timestamp", QString::number(secs(start)));
        o.insert("stop_timestamp", secs(end)); // a number: servers mix both
    }
    return o;
}

QByteArray reply(const QJsonArray &entries)
{
    return QJsonDocument(QJsonObject { { "epg_listings", entries } }).toJson(QJsonDocument::Compact);
}

QStringList dayNames(const Listing &l)
{
    QStringList out;
    for (const Day &d : l.days)
        out << dayText(d.date) + QStringLiteral(":") + QString::number(d.programmes.size());
    return out;
}

QStringList titles(const Day &d)
{
    QStringList out;
    for (const Programme &p : d.programmes)
        out << p.title;
    return out;
}

} // namespace

class TestArchiveListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three days of programmes (given out of order), the one on now and the coming ones: the days newest
    // first, each with its count, the shows of a day in start order, nothing that is not archived.
    void daysNewestFirst()
    {
        const Listing l = read(reply({
            entry("2024-03-02 08:00:00", "2024-03-02 09:00:00", "Morning"),
            entry("2024-03-01 20:00:00", "2024-03-01 21:30:00", "Evening News"),
            entry("2024-03-03 06:00:00", "2024-03-03 07:00:00", "Early"),
            entry("2024-03-01 09:00:00", "2024-03-01 10:00:00", "Breakfast", "0", "1"),
            entry("2024-03-03 07:00:00", "2024-03-03 08:00:00", "On now", 1, 0),
            entry("2024-03-03 08:00:00", "2024-03-03 09:00:00", "Coming", "0", "0"),
            entry("2024-03-02 07:00:00", "2024-03-02 08:00:00", "Dawn", "0", 1),
        }));
        QVERIFY(l.answered);
        QCOMPARE(l.skipped, 0);
        QCOMPARE(dayNames(l), QStringList({ "03-Mar-2024:1", "02-Mar-2024:2", "01-Mar-2024:2" }));
        QCOMPARE(titles(l.days.at(1)), QStringList({ "Dawn", "Morning" }));
        QCOMPARE(titles(l.days.at(2)), QStringList({ "Breakfast", "Evening News" }));
        // The texts stay as the server wrote them; the instants are local (UTC+1).
        const Programme &news = l.days.at(2).programmes.at(1);
        QCOMPARE(news.start, QStringLiteral("2024-03-01 20:00:00"));
        QCOMPARE(news.startAt.toLocalTime().time(), QTime(21, 0));
    }

    // Every programme is listed under the day it starts on, by its instant: the server's 23:30 UTC is
    // 00:30 the next day here, so it belongs to that day; without stamps the texts are local times.
    void acrossMidnight()
    {
        const Listing stamped = read(reply({
            entry("2024-03-01 22:30:00", "2024-03-01 23:30:00", "Night"),
            entry("2024-03-01 23:30:00", "2024-03-02 00:30:00", "Late Edition"),
        }));
        QCOMPARE(dayNames(stamped), QStringList({ "02-Mar-2024:1", "01-Mar-2024:1" }));
        QCOMPARE(stamped.days.first().programmes.first().title, QStringLiteral("Late Edition"));

        const Listing plain = read(reply({
            entry("2024-03-01 22:30:00", "2024-03-01 23:30:00", "Night", 0, 1, false),
            entry("2024-03-01 23:30:00", "2024-03-02 00:30:00", "Late Edition", 0, 1, false),
        }));
        QCOMPARE(dayNames(plain), QStringList({ "01-Mar-2024:2" }));
        QCOMPARE(plain.days.first().programmes.last().endAt.time(), QTime(0, 30));
    }

    void decodedTitles()
    {
        const QString accented = QStringLiteral("Café du matin – Ñandú");
        QJsonObject untitled = entry("2024-03-01 11:00:00", "2024-03-01 12:00:00", "x");
        untitled.remove("title");
        const Listing l
            = read(reply({ entry("2024-03-01 10:00:00", "2024-03-01 11:00:00", accented), untitled }));
        QCOMPARE(titles(l.days.first()), QStringList({ accented, QString() }));
    }

    // One unreadable entry is left out; the others are listed.
    void unreadableEntries_data()
    {
        QTest::addColumn<QJsonValue>("bad");
        const QJsonObject good = entry("2024-03-01 10:00:00", "2024-03-01 11:00:00", "Bad");
        const auto with = [&good](const char *key, QJsonValue v) {
            QJsonObject o = good;
            o.insert(key, v);
            return QJsonValue(o);
        };
        QTest::newRow("title not base64") << with("title", "not base64!");
        QTest::newRow("title not utf-8")
            << with("title", QString::fromLatin1(QByteArray("\xff\xfe").toBase64()));
        QTest::newRow("title a number") << with("title", 12);
        QTest::newRow("start not a time") << with("start", "yesterday");
        QTest::newRow("impossible date") << with("start", "2024-02-30 10:00:00");
        QTest::newRow("end missing") << with("end", QJsonValue());
        QTest::newRow("end before start") << with("end", "2024-03-01 09:00:00");
        QTest::newRow("not an object") << QJsonValue(QJsonArray { 1, 2 });
    }
    void unreadableEntries()
    {
        QFETCH(QJsonValue, bad);
        QJsonObject noStamps = bad.toObject();
        noStamps.remove("start_timestamp");
        noStamps.remove("stop_timestamp");
        for (const QJsonValue &v : { bad, QJsonValue(noStamps) }) {
            const Listing l = read(reply(
                { entry("2024-03-01 08:00:00", "2024-03-01 09:00:00", "Good"), bad.isObject() ? v : bad }));
            QCOMPARE(l.skipped, 1);
            QCOMPARE(dayNames(l), QStringList({ "01-Mar-2024:1" }));
            QCOMPARE(titles(l.days.first()), QStringList({ "Good" }));
        }
    }

    // Replies that are not a listing at all, and listings with nothing to watch.
    void nothingToList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answered");
        QTest::newRow("empty body") << QByteArray() << false;
        QTest::newRow("not json") << QByteArray("<html>error</html>") << false;
        QTest::newRow("a list") << QByteArray("[]") << false;
        QTest::newRow("no epg_listings") << QByteArray(R"({"user_info":{"auth":0}})") << false;
        QTest::newRow("epg_listings not a list") << QByteArray(R"({"epg_listings":{}})") << false;
        QTest::newRow("empty listing") << QByteArray(R"({"epg_listings":[]})") << true;
        QTest::newRow("now_playing missing")
            << QByteArray(R"({"epg_listings":[{"start":"2024-03-01 10:00:00","end":"2024-03-01 11:00:00",)"
                          R"("title":"","has_archive":1}]})")
            << true;
        // A real server's reply where no programme is archived.
        QFile real(QStringLiteral(ZENTORA_TEST_DATA "/replay/ektotv/get_simple_data_table.json"));
        QVERIFY(real.open(QIODevice::ReadOnly));
        QTest::newRow("nothing archived") << real.readAll() << true;
    }
    void nothingToList()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, answered);
        const Listing l = read(body);
        QCOMPARE(l.answered, answered);
        QVERIFY(l.days.isEmpty());
        QCOMPARE(l.skipped, 0);
    }

    // The pieces of the timeshift address come from the server's own texts.
    void timeshiftPieces_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("startText");
        QTest::newRow("an hour and a half") << "2024-03-01 20:00:00"
                                            << "2024-03-01 21:30:00" << qint64(90) << "2024-03-01:20-00";
        QTest::newRow("59 min 50 s") << "2024-03-01 20:00:00"
                                     << "2024-03-01 20:59:50" << qint64(59) << "2024-03-01:20-00";
        QTest::newRow("across midnight") << "2024-03-01 23:30:00"
                                         << "2024-03-02 00:15:00" << qint64(45) << "2024-03-01:23-30";
        QTest::newRow("T separator, fraction") << "2024-05-01T20:05:30.5"
                                               << "2024-05-01T20:35:30" << qint64(29) << "2024-05-01:20-05";
        // A local clock change does not touch the server's wall-clock texts (Paris skips 02:00-03:00).
        QTest::newRow("local clock change") << "2024-03-31 01:30:00"
                                            << "2024-03-31 02:30:00" << qint64(60) << "2024-03-31:01-30";
        QTest::newRow("with its zone") << "2024-03-01T20:00:00+02:00"
                                       << "2024-03-01T19:00:00Z" << qint64(60) << "2024-03-01:20-00";
    }
    void timeshiftPieces()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        const auto t = timeshift(start, end);
        QVERIFY(t);
        QTEST(t->minutes, "minutes");
        QTEST(t->startText, "startText");
    }

    void timeshiftUnreadable()
    {
        QVERIFY(!timeshift(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01 21:00:00")));
        QVERIFY(!timeshift(QStringLiteral("2024-03-01 20:00:00"), QStringLiteral("soon")));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    qputenv("TZ", "Europe/Paris");
    tzset();
    QCoreApplication app(argc, argv);
    TestArchiveListing test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_archive_listing.moc"
