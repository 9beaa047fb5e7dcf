// The movie details reader: a recorded reply, the shapes servers send for each detail, replies that are
// not details at all, and the demo server's replies.
#include "catalogue/vod_info.h"
#include "demo_server.h"
#include "net/http_client.h"
#include "net/player_api.h"
#include "test_environment.h"
#include "wait.h"

#include <QFile>
#include <QTest>

// Lets a QVariant hold a VodInfo, which the data table needs for its "expected" column. It stands
// outside the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(VodInfo)

namespace {

// A reply body written with single quotes (they read better in a table).
QByteArray json(const char *text)
{
    // Replaces every single quote, also inside values, so a body written this way cannot contain
    // an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// The expected result for a reply that was understood, even if it held nothing. Rows whose reply
// must be rejected compare with a plain VodInfo() instead, so readable is what such a row adds to
// the check.
VodInfo details(const QString &backdrop, const QString &rating, const QString &director = QString())
{
    VodInfo v;
    v.readable = true;
    v.backdrop = backdrop;
    v.rating = rating;
    v.director = director;
    return v;
}

} // namespace

// QtTest runs each private slot as a test, except shapes_data(), which it pairs with shapes() by
// name and calls first to fill the table.
class TestVodInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordedReply()
    {
        QFile f(QStringLiteral(ZENTORA_TEST_DATA "/replay/ektotv/get_vod_info.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const VodInfo v = VodInfoReader::read(f.readAll());
        // Checked first, so a reply that was not understood at all fails here and not as a
        // puzzling mismatch in one field.
        QVERIFY(v.readable);
        QCOMPARE(v.poster, QStringLiteral("https://example.com/images/movie_image.jpg"));
        QCOMPARE(v.backdrop, QStringLiteral("https://example.com/images/backdrop1.jpg"));
        QCOMPARE(v.director, QStringLiteral("Director Name"));
        QCOMPARE(v.releaseDate, QStringLiteral("2023-05-15"));
        QCOMPARE(v.duration, QStringLiteral("02:00:00"));
        QCOMPARE(v.genre, QStringLiteral("Action, Drama, Sci-Fi"));
        QCOMPARE(v.cast, QStringLiteral("Actor One, Actor Two, Actor Three, Actor Four, Actor Five"));
        QCOMPARE(v.rating, QStringLiteral("7.8"));
        QCOMPARE(v.plot,
            QStringLiteral("A more detailed description of the movie plot that explains the main storyline "
                           "and characters."));
    }

    void shapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<VodInfo>("expected");
        QTest::newRow("backdrop empty list") << json("{'info':{'backdrop_path':[]}}") << details("", "");
        QTest::newRow("backdrop list of two")
            << json("{'info':{'backdrop_path':['http://a/1.jpg','http://a/2.jpg']}}")
            << details("http://a/1.jpg", "");
        // Only the first entry counts: a null there gives no backdrop, although the second entry
        // is a usable address.
        QTest::newRow("backdrop list starting with null")
            << json("{'info':{'backdrop_path':[null,'http://a/2.jpg']}}") << details("", "");
        QTest::newRow("backdrop text")
            << json("{'info':{'backdrop_path':'http://a/b.jpg'}}") << details("http://a/b.jpg", "");
        QTest::newRow("backdrop null") << json("{'info':{'backdrop_path':null}}") << details("", "");
        // Numbers become text without padding: 7.5 reads as "7.5", and 7 in the next row as "7",
        // not "7.0".
        QTest::newRow("rating number") << json("{'info':{'rating':7.5}}") << details("", "7.5");
        QTest::newRow("rating whole number") << json("{'info':{'rating':7}}") << details("", "7");
        QTest::newRow("rating text") << json("{'info':{'rating':'n/A'}}") << details("", "n/A");
        QTest::newRow("rating empty, null, absent")
            << json("{'info':{'rating':'','director':null}}") << details("", "");
        // A number is accepted as text, so 12 becomes "12", while a list or an object in a text's
        // place leaves that detail empty.
        QTest::newRow("number and list where texts belong")
            << json("{'info':{'director':12,'genre':['Drama'],'cast':{'a':1}}}") << details("", "", "12");
        // An empty list where the info object belongs still counts as an answer, so details("",
        // "") is expected here and not VodInfo().
        QTest::newRow("unknown id") << json("{'info':[],'movie_data':[]}") << details("", "");
        QTest::newRow("empty body") << QByteArray() << VodInfo();
        QTest::newRow("not json") << QByteArray("<html>error</html>") << VodInfo();
        QTest::newRow("a list") << QByteArray("[]") << VodInfo();
        // Valid JSON is not enough: an object without info is no details reply.
        QTest::newRow("login refusal") << json("{'user_info':{'auth':0}}") << VodInfo();
        // Nothing is salvaged from a broken body; the partial director text must not appear in the
        // result.
        QTest::newRow("cut short") << json("{'info':{'director':'Some") << VodInfo();
    }
    void shapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(VodInfo, expected);
        QCOMPARE(VodInfoReader::read(body), expected);
    }

    // The demo server's replies, fetched through the one address builder: a known movie has every
    // detail, with its backdrop as a list; an unknown one answers empty details.
    void demoServer()
    {
        DemoServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const auto fetch = [&](qint64 id) {
            return wait(Http::get(
                PlayerApi::vodInfoUrl(server.baseUrl(), QStringLiteral("demo"), QStringLiteral("demo"), id)));
        };
        const HttpResponse known = fetch(1001);
        QCOMPARE(known.status, 200);
        const VodInfo v = VodInfoReader::read(known.body);
        QVERIFY(v.readable);
        // The rating is not required here, and the backdrop has its own check below.
        for (const QString &value :
            { v.poster, v.director, v.releaseDate, v.duration, v.genre, v.cast, v.plot })
            QVERIFY(!value.isEmpty());
        QVERIFY2(v.backdrop.contains(QStringLiteral("/images/backdrop/1001")), qPrintable(v.backdrop));
        // Same outcome as the "unknown id" row above: readable, with nothing in it.
        QCOMPARE(VodInfoReader::read(fetch(999999).body), details("", ""));
    }
};

int main(int argc, char **argv)
{
    // Must come before the application object, so that Qt finds the temporary home in the
    // environment from its first look. It also sets the folder where DemoServer puts its log.
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestVodInfo t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_vod_info.moc"
