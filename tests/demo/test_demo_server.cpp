// The demo server as a client sees it: every endpoint's status and shape, the guide in both
// encodings, replayed recordings, injected faults, and streams that really decode.
#include "demo_server.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Pinned so the guide is the same in every request of a run.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 34, 56), Qt::UTC);
// The same instant as Unix seconds, 1710074096, for comparison with the server's time stamps. It
// must stay below kNow, since globals of one file are initialised in the order of their
// definition.
const qint64 kNowSecs = kNow.toSecsSinceEpoch();

// What fetch() saw of one reply, copied out so that it outlives the QNetworkReply.
struct Fetched
{
    int status = 0;
    QByteArray body;
    // Stays NoError when fetch() gave up waiting, so look at `finished` as well.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentType, contentLength, contentRange, transferEncoding;
    qint64 headersMs = -1; // when the status line and headers arrived
    qint64 elapsedMs = 0;
    // How many times data was announced; a reply sent in portions needs several.
    int reads = 0;
    bool finished = false; // false: still open when we gave up (endless streams)
};

// Unpacks a gzip download in portions of up to 64 KiB. Damaged or truncated input gives an empty
// array, not the part that could be read.
QByteArray gunzip(const QByteArray &in)
{
    z_stream zs {};
    // 15 is the largest window zlib knows, and adding 16 makes it expect a gzip header and trailer
    // instead of its own.
    inflateInit2(&zs, 15 + 16);
    // zlib's input pointer is not const by default, though inflate() does not write through it.
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    zs.avail_in = uInt(in.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // avail_out is what was left free, so the difference is what this pass produced.
        out.append(buffer, int(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    // zlib reports the end of the stream after the trailer's checksum and length have matched.
    // Input that stops early ends the loop with another code.
    return rc == Z_STREAM_END ? out : QByteArray();
}

// Reads the first 14 digits: "20240310123456 +0000" gives 1710074096. The offset is ignored here;
// parseGuide() checks that it is +0000.
qint64 xmltvSecs(const QString &text)
{
    QDateTime t = QDateTime::fromString(text.left(14), QStringLiteral("yyyyMMddHHmmss"));
    // fromString() takes the digits as local time. This relabels them as UTC without moving the
    // clock.
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}

struct GuideEntry
{
    // Unix seconds. The stop is exclusive: it equals the start of the programme that follows.
    qint64 start, stop;
    QString title, desc;
};

// channel id -> programmes, in document order
struct Guide
{
    // Taken from the <channel> elements, while the map is keyed by the programmes' own channel
    // attribute. guide() checks that the two agree.
    QStringList channels;
    std::map<QString, QList<GuideEntry>> programmes;
    // Empty when the document was read through. A later problem replaces an earlier one, and what
    // was read up to then stays in the other members.
    QString error;
};

// Each readNextStartElement() loop handles the children of one element and ends at its closing
// tag. For that, every branch has to leave the reader at the end of its child, by skipping it or
// by reading its text.
Guide parseGuide(const QByteArray &xml)
{
    Guide g;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != QLatin1String("tv")) {
        g.error = QStringLiteral("no <tv> root");
        return g;
    }
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("channel")) {
            g.channels << r.attributes().value(QLatin1String("id")).toString();
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("programme")) {
            const auto a = r.attributes();
            // Exactly 14 digits, a space and +0000. A mismatch is noted in the error, and parsing
            // goes on.
            const QRegularExpression format(QStringLiteral("^\\d{14} \\+0000$"));
            if (!format.match(a.value(QLatin1String("start"))).hasMatch()
                || !format.match(a.value(QLatin1String("stop"))).hasMatch()) {
                g.error = QStringLiteral("bad time format");
            }
            GuideEntry e { xmltvSecs(a.value(QLatin1String("start")).toString()),
                xmltvSecs(a.value(QLatin1String("stop")).toString()), {}, {} };
            const QString channel = a.value(QLatin1String("channel")).toString();
            // Runs up to the closing tag of the programme; readElementText() and
            // skipCurrentElement() both stop at the end of the child.
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("title")) {
                    e.title = r.readElementText();
                } else if (r.name() == QLatin1String("desc")) {
                    e.desc = r.readElementText();
                } else {
                    r.skipCurrentElement();
                }
            }
            g.programmes[channel].append(e);
        } else {
            r.skipCurrentElement();
        }
    }
    // readNextStartElement() also returns false on malformed or truncated XML, so the loops end
    // quietly and the fault shows up here.
    if (r.hasError()) {
        g.error = r.errorString();
    }
    return g;
}

// Base64 of UTF-8, decoded strictly: a client that shows these must not meet broken text.
QString decodeText(const QJsonValue &value, bool *ok)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Must come before hasError() is asked, which tells whether the bytes decoded so far were
    // valid.
    const QString text = utf8(QByteArray::fromBase64(value.toString().toLatin1()));
    *ok = value.isString() && !utf8.hasError();
    return text;
}

// A catch-up flag or time stamp, which servers send as a number or as a text of digits.
qint64 number(const QJsonValue &value, QString *type)
{
    *type = value.isDouble() ? QStringLiteral("number")
        : value.isString()   ? QStringLiteral("text")
                             : QString();
    // A missing value gives 0 and an empty type, which then makes catchUpTable()'s comparison of
    // types fail.
    return value.isDouble() ? value.toInteger() : value.toString().toLongLong();
}

} // namespace

// Drives real servers over HTTP. Most tests share m_server with its pinned clock; tests that need
// faults, other sizes or a log of their own start a separate server. The requests run in nested
// event loops, so test functions read as straight code.
class TestDemoServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;
    std::map<QString, std::unique_ptr<DemoServer>> m_replays; // by provider
    // One fault per action, so one server serves every row of faults().
    const QStringList m_faultArgs
        = { "--fault", "get_live_streams=500", "--fault", "get_vod_streams=empty", "--fault",
              "get_series=cut", "--fault", "get_live_categories=notlist", "--fault", "get_vod_info=notjson",
              "--fault", "get_vod_categories=slow:100", "--fault", "get_series_categories=stall:2", "--fault",
              "get_simple_data_table=trickle:64", "--now", kNow.toString(Qt::ISODate) };
    // Made by the first row of faults() and kept for the others. None of its faults has a count,
    // so the order of the rows does not matter, and it has m_server's pinned time so that replies
    // of the two can be compared byte by byte.
    std::unique_ptr<DemoServer> m_faulty;
    QNetworkAccessManager m_nam;
    // Filled by demoGuide() on first use; no programmes means it has not been read yet.
    Guide m_guide;

    DemoServer *replayServer(const QString &provider)
    {
        // A reference to the map's slot, which is null on the first request for a provider and is
        // filled in place. A server that failed to start stays there, so replay() checks that it
        // is running.
        auto &server = m_replays[provider];
        if (!server) {
            server = std::make_unique<DemoServer>(QStringList {
                QStringLiteral("--replay"), QStringLiteral(ZENTORA_TEST_DATA "/replay/") + provider });
            if (!server->start()) {
                qWarning() << server->errorString();
            }
        }
        return server.get();
    }

    // GET `url`; gives up after `giveUpMs` (for endless streams), returning what arrived.
    Fetched fetch(const QString &url, int giveUpMs = 60000, const QByteArray &range = {})
    {
        QNetworkRequest request { QUrl(url) };
        if (!range.isEmpty()) {
            request.setRawHeader("Range", range);
        }
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = m_nam.get(request);
        Fetched f;
        QEventLoop loop;
        // The signal can come more than once; the first one counts. The connections in this
        // function use the loop as context, so they end with it and cannot touch the locals
        // captured by reference later on.
        connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            if (f.headersMs < 0) {
                f.headersMs = clock.elapsed();
            }
        });
        // Collected as it arrives, so that an endless reply has a body when the timer ends the
        // wait.
        connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            f.body += reply->readAll();
            ++f.reads;
        });
        connect(reply, &QNetworkReply::finished, &loop, [&] {
            f.finished = true;
            loop.quit();
        });
        // With the loop as context the timer dies with it; a request that finishes early leaves
        // nothing behind to fire later.
        QTimer::singleShot(giveUpMs, &loop, &QEventLoop::quit);
        loop.exec();
        // Picks up bytes that arrived without a readyRead being handled.
        f.body += reply->readAll();
        f.elapsedMs = clock.elapsed();
        f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply we gave up on counts as free of errors. Whether it ended at all is told by
        // `finished`.
        f.error = f.finished ? reply->error() : QNetworkReply::NoError;
        f.contentType = reply->rawHeader("Content-Type");
        f.contentLength = reply->rawHeader("Content-Length");
        f.contentRange = reply->rawHeader("Content-Range");
        f.transferEncoding = reply->rawHeader("Transfer-Encoding");
        // abort() emits finished(), which would set f.finished to true for a reply that was still
        // open. The handlers therefore have to go first.
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        reply->abort();
        reply->deleteLater();
        return f;
    }

    // Without an action this is the login request. `extra` is appended unchanged, so it has to
    // bring its own "&", and nothing is percent-encoded here.
    static QString api(const DemoServer &server, const QString &user, const QString &pass,
        const QString &action = {}, const QString &extra = {})
    {
        QString url
            = server.baseUrl() + QStringLiteral("/player_api.php?username=%1&password=%2").arg(user, pass);
        if (!action.isEmpty()) {
            url += QStringLiteral("&action=") + action;
        }
        return url + extra;
    }

    // Also checks status and error. After a failed check or unreadable JSON it still returns,
    // possibly with a null document, which callers see as an empty array or object.
    QJsonDocument getJson(const QString &url)
    {
        const Fetched f = fetch(url);
        // QCOMPARE leaves the function with a plain return, which does not compile where a value
        // is due, so the checks sit in a lambda. A failure marks the test as failed but does not
        // end it.
        [&] {
            QCOMPARE(f.status, 200);
            QCOMPARE(f.error, QNetworkReply::NoError);
        }();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(f.body, &error);
        if (error.error != QJsonParseError::NoError) {
            qWarning() << url << error.errorString() << f.body.left(200);
        }
        return doc;
    }

    // An action's reply as an array, asked as the demo account. A reply that is not a list gives
    // an empty array.
    QJsonArray list(const QString &action, const QString &extra = {})
    {
        return getJson(api(*m_server, QStringLiteral("demo"), QStringLiteral("demo"), action, extra)).array();
    }

    // Unlike the catalogue lists, the table is wrapped in an object, under "epg_listings".
    QJsonArray catchUp(qint64 channel)
    {
        return getJson(
            api(*m_server, QStringLiteral("demo"), QStringLiteral("demo"),
                QStringLiteral("get_simple_data_table"), QStringLiteral("&stream_id=%1").arg(channel)))
            .object()
            .value(QLatin1String("epg_listings"))
            .toArray();
    }

    // The pinned guide, read once.
    const Guide &demoGuide()
    {
        // One reading is enough, because the pinned clock keeps the guide the same for the whole
        // run.
        if (m_guide.programmes.empty()) {
            m_guide = parseGuide(
                fetch(m_server->baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo")).body);
        }
        return m_guide;
    }

    // ffprobe's view of a URL: "codec_type:codec_name[:language]" per stream, and the duration.
    static bool probe(
        const QString &url, const QStringList &extra, QStringList *streams, double *duration, QString *error)
    {
        // The out parameters for streams and duration are filled on success, `error` otherwise.
        // ffprobe opens the URL by itself, so it sees the stream as an independent client.
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (ffprobe.isEmpty()) {
            *error = QStringLiteral("ffprobe is not installed");
            return false;
        }
        QProcess p;
        p.start(ffprobe,
            QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                QStringLiteral("-show_format"), QStringLiteral("-of"), QStringLiteral("json") }
                + extra + QStringList { url });
        // Fails after three minutes, or when ffprobe reports an error, whose text is passed on.
        // The wait blocks this thread's event loop, so the server being probed must not depend on
        // it.
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            *error = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        // ffprobe writes the duration as a text, hence the conversion from a string further down.
        // An endless stream may have none, which gives 0.
        const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        for (const QJsonValue &s : doc.value(QLatin1String("streams")).toArray()) {
            const QJsonObject o = s.toObject();
            QString entry = o.value(QLatin1String("codec_type")).toString() + QLatin1Char(':')
                + o.value(QLatin1String("codec_name")).toString();
            // "und" marks an undetermined language and is treated like a missing tag: such a track
            // is "audio:aac", a tagged one "audio:aac:eng".
            const QString language
                = o.value(QLatin1String("tags")).toObject().value(QLatin1String("language")).toString();
            if (!language.isEmpty() && language != QLatin1String("und")) {
                entry += QLatin1Char(':') + language;
            }
            *streams << entry;
        }
        *duration = doc.value(QLatin1String("format"))
                        .toObject()
                        .value(QLatin1String("duration"))
                        .toString()
                        .toDouble();
        return true;
    }

    // A catch-up clip that starts six hours before the pinned time, which lies inside the shortest
    // archive of three days. For demo, nope, 30 and 1 the path is
    // /timeshift/demo/nope/30/2024-03-10:06-34/1.ts; the seconds are dropped.
    QString timeshiftPath(const QString &user, const QString &pass, int minutes, qint64 channelId) const
    {
        const QString start = QDateTime::fromSecsSinceEpoch(kNowSecs - 6 * 3600, Qt::UTC)
                                  .toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
        return QStringLiteral("/timeshift/%1/%2/%3/%4/%5.ts")
            .arg(user, pass)
            .arg(minutes)
            .arg(start)
            .arg(channelId);
    }

private slots:
    // Runs once before the other tests. If it fails, QtTest skips them, so they can count on
    // m_server running.
    void initTestCase()
    {
        m_server = std::make_unique<DemoServer>(
            QStringList { QStringLiteral("--now"), kNow.toString(Qt::ISODate) });
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    // An expired, suspended or disabled account still has auth 1, because its credentials are
    // right and the status tells the rest. "authzero" is the reverse: auth 0 with status Active. A
    // client has to look at both.
    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expiry"); // "future", "past" or "null"
        QTest::addColumn<QString>("message");
        const QString welcome = QStringLiteral("Welcome to the Zentora demo server");
        QTest::newRow("demo") << "demo"
                              << "demo" << 1 << "Active"
                              << "future" << welcome;
        QTest::newRow("unlimited") << "unlimited"
                                   << "unlimited" << 1 << "Active"
                                   << "null" << welcome;
        QTest::newRow("expired") << "expired"
                                 << "expired" << 1 << "Expired"
                                 << "past"
                                 << "Your subscription has expired";
        QTest::newRow("suspended") << "suspended"
                                   << "suspended" << 1 << "Suspended"
                                   << "future"
                                   << "Your account is suspended";
        QTest::newRow("disabled") << "disabled"
                                  << "disabled" << 1 << "Disabled"
                                  << "future"
                                  << "Your account has been disabled";
        QTest::newRow("authzero") << "authzero"
                                  << "authzero" << 0 << "Active"
                                  << "future"
                                  << "Your account is not authorised on this server";
        // An account that brings faults of its own can still log in normally.
        QTest::newRow("fault account") << "faulttrickle"
                                       << "faulttrickle" << 1 << "Active"
                                       << "future" << welcome;
    }

    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, auth);
        QFETCH(QString, status);
        QFETCH(QString, expiry);
        QFETCH(QString, message);
        const QJsonObject reply = getJson(api(*m_server, user, password)).object();
        const QJsonObject info = reply.value(QLatin1String("user_info")).toObject();
        QCOMPARE(info.value(QLatin1String("username")).toString(), user);
        // The default of -1 makes a missing or non-numeric value fail; as 0 it would pass for
        // "authzero".
        QCOMPARE(info.value(QLatin1String("auth")).toInt(-1), auth);
        QCOMPARE(info.value(QLatin1String("status")).toString(), status);
        QCOMPARE(info.value(QLatin1String("message")).toString(), message);
        const QJsonValue exp = info.value(QLatin1String("exp_date"));
        if (expiry == QLatin1String("null")) {
            QVERIFY(exp.isNull());
        } else {
            QVERIFY(exp.isString()); // Unix seconds as a string, as real servers send them
            // Both sides are booleans: the date must lie after the pinned time for "future" and
            // not after it for "past".
            QCOMPARE(exp.toString().toLongLong() > kNowSecs, expiry == QLatin1String("future"));
        }
        // Counts and dates are sent as text here too, unlike auth, which is a number.
        for (const char *key : { "is_trial", "active_cons", "created_at", "max_connections" }) {
            QVERIFY2(info.value(QLatin1String(key)).isString(), key);
        }
        const QJsonObject server = reply.value(QLatin1String("server_info")).toObject();
        // The port is a text while the time stamp below is a number, and that stamp has to be the
        // pinned time.
        QCOMPARE(server.value(QLatin1String("port")).toString(), QString::number(m_server->port()));
        QCOMPARE(server.value(QLatin1String("url")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(server.value(QLatin1String("timestamp_now")).toInteger(), kNowSecs);
    }

    void wrongCredentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "demo"
                                        << "nope";
        QTest::newRow("unknown user") << "nobody"
                                      << "nobody";
        QTest::newRow("no credentials") << ""
                                        << "";
    }

    // The API refuses with status 200 and this exact small object, even where a list was asked
    // for. A client cannot tell from the HTTP status; the stream addresses do use it, see
    // streamRefusals().
    void wrongCredentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        for (const QString &action : { QString(), QStringLiteral("get_live_streams") }) {
            const Fetched f = fetch(api(*m_server, user, password, action));
            QCOMPARE(f.status, 200);
            QCOMPARE(f.body, QByteArray(R"({"user_info":{"auth":0}})"));
        }
    }

    // Series name their id and picture differently from channels and movies, so the keys are
    // columns of the table.
    void catalogueLists_data()
    {
        QTest::addColumn<QString>("itemsAction");
        QTest::addColumn<QString>("categoriesAction");
        QTest::addColumn<QString>("idKey");
        QTest::addColumn<QString>("pictureKey");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("pictureSize");
        QTest::newRow("live") << "get_live_streams"
                              << "get_live_categories"
                              << "stream_id"
                              << "stream_icon" << 40 << QSize(256, 256);
        QTest::newRow("movies") << "get_vod_streams"
                                << "get_vod_categories"
                                << "stream_id"
                                << "stream_icon" << 60 << QSize(400, 600);
        QTest::newRow("series") << "get_series"
                                << "get_series_categories"
                                << "series_id"
                                << "cover" << 20 << QSize(400, 600);
    }

    // The six lists: categories hold every item's category, ids are unique JSON numbers, some
    // items have no category (as on real servers), the category filter works and pictures load.
    void catalogueLists()
    {
        QFETCH(QString, itemsAction);
        QFETCH(QString, categoriesAction);
        QFETCH(QString, idKey);
        QFETCH(QString, pictureKey);
        QFETCH(int, count);
        QFETCH(QSize, pictureSize);

        // Gathered before the items are read, so that each item's category can be looked up in it.
        QSet<QString> categoryIds;
        for (const QJsonValue &c : list(categoriesAction)) {
            const QJsonObject o = c.toObject();
            QVERIFY(o.value(QLatin1String("category_id")).isString());
            QVERIFY(!o.value(QLatin1String("category_name")).toString().isEmpty());
            categoryIds << o.value(QLatin1String("category_id")).toString();
        }
        QVERIFY(categoryIds.size() >= 5);

        const QJsonArray items = list(itemsAction);
        QCOMPARE(items.size(), count);
        QSet<qint64> ids;
        std::map<QString, QSet<qint64>> byCategory;
        int uncategorised = 0;
        for (int i = 0; i < items.size(); ++i) {
            const QJsonObject o = items[i].toObject();
            QVERIFY2(o.value(idKey).isDouble(), qPrintable(idKey));
            // Numbering starts at 1 and follows the order of the list.
            QCOMPARE(o.value(QLatin1String("num")).toInt(), i + 1);
            QVERIFY(!o.value(QLatin1String("name")).toString().isEmpty());
            ids << o.value(idKey).toInteger();
            const QJsonValue category = o.value(QLatin1String("category_id"));
            // Null is allowed, and must occur at least once. Any other value has to be a category
            // of the list read above.
            if (category.isNull()) {
                ++uncategorised;
            } else {
                QVERIFY2(categoryIds.contains(category.toString()), qPrintable(category.toString()));
                byCategory[category.toString()] << o.value(idKey).toInteger();
            }
        }
        // The list's length was checked against `count`, so a set of the same size means no id
        // occurs twice.
        QCOMPARE(ids.size(), count);
        QVERIFY(uncategorised > 0);

        // Takes the first category that has items, so the filtered list cannot be empty by right.
        // The sets must be equal: the filter may neither drop a member nor let another item in.
        const auto &[someCategory, members] = *byCategory.begin();
        QSet<qint64> filtered;
        for (const QJsonValue &v : list(itemsAction, QStringLiteral("&category_id=") + someCategory)) {
            filtered << v.toObject().value(idKey).toInteger();
        }
        QCOMPARE(filtered, members);

        // The list holds complete addresses, so no base is added. The image is really decoded:
        // broken data would give an empty size instead of the expected one.
        const Fetched picture = fetch(items[0].toObject().value(pictureKey).toString());
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/png"));
        QCOMPARE(QImage::fromData(picture.body, "PNG").size(), pictureSize);
    }

    // The values checked agree with what media() finds when it probes the same movie: 120 seconds,
    // in an mkv container.
    void vodInfo()
    {
        const QJsonObject known
            = getJson(api(*m_server, "demo", "demo", "get_vod_info", "&vod_id=1001")).object();
        const QJsonObject info = known.value(QLatin1String("info")).toObject();
        QCOMPARE(info.value(QLatin1String("duration_secs")).toInt(), 120);
        QVERIFY(info.value(QLatin1String("backdrop_path")).isArray());
        // Compared by path alone, because the full address also names the server's port.
        QCOMPARE(QUrl(info.value(QLatin1String("movie_image")).toString()).path(),
            QStringLiteral("/images/poster/1001.png"));
        const QJsonObject data = known.value(QLatin1String("movie_data")).toObject();
        QCOMPARE(data.value(QLatin1String("stream_id")).toInteger(), 1001);
        QCOMPARE(data.value(QLatin1String("container_extension")).toString(), QStringLiteral("mkv"));

        const QJsonObject unknown
            = getJson(api(*m_server, "demo", "demo", "get_vod_info", "&vod_id=999999")).object();
        // For an unknown id "info" is an empty array where a known id has an object, and the
        // status is still 200. Clients have to accept both types.
        QVERIFY(unknown.value(QLatin1String("info")).isArray());
        QVERIFY(unknown.value(QLatin1String("info")).toArray().isEmpty());
    }

    void seriesInfo()
    {
        for (const QJsonValue &item : list(QStringLiteral("get_series"))) {
            const qint64 id = item.toObject().value(QLatin1String("series_id")).toInteger();
            const QJsonObject reply = getJson(
                api(*m_server, "demo", "demo", "get_series_info", QStringLiteral("&series_id=%1").arg(id)))
                                          .object();
            // Episodes are an object keyed by the season number as text ("1"), seasons an array.
            // Equal sizes here and the lookups below tie the two together.
            const QJsonObject episodes = reply.value(QLatin1String("episodes")).toObject();
            const QJsonArray seasons = reply.value(QLatin1String("seasons")).toArray();
            QVERIFY(!seasons.isEmpty());
            QCOMPARE(episodes.size(), seasons.size());
            for (const QJsonValue &s : seasons) {
                const int number = s.toObject().value(QLatin1String("season_number")).toInt();
                // A missing key gives an empty list, which then disagrees with the season's
                // episode_count.
                const QJsonArray list = episodes.value(QString::number(number)).toArray();
                QCOMPARE(list.size(), s.toObject().value(QLatin1String("episode_count")).toInt());
                for (const QJsonValue &e : list) {
                    const QJsonObject o = e.toObject();
                    QVERIFY(o.value(QLatin1String("id")).isString()); // a string on real servers
                    QVERIFY(o.value(QLatin1String("id")).toString().toLongLong() > 0);
                    // The season is a number although the id beside it is a text.
                    QVERIFY(o.value(QLatin1String("season")).isDouble());
                    QCOMPARE(o.value(QLatin1String("season")).toInt(), number);
                    QCOMPARE(o.value(QLatin1String("info"))
                                 .toObject()
                                 .value(QLatin1String("duration_secs"))
                                 .toInt(),
                        60);
                }
            }
        }
        // As in vodInfo(), an unknown id turns "info" from an object into an array.
        const QJsonObject unknown
            = getJson(api(*m_server, "demo", "demo", "get_series_info", "&series_id=999999")).object();
        QVERIFY(unknown.value(QLatin1String("info")).isArray());
    }

    // The XMLTV guide: every channel with a guide id, consecutive programmes of 30 to 90 minutes
    // from 2 days ago to 3 days ahead, each with its own description; the gzip download inflates
    // to the same bytes.
    void guide()
    {
        // Fetched anew instead of through demoGuide(), since the raw bytes are needed for the
        // comparison with the gzip download.
        const Fetched plain
            = fetch(m_server->baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo"));
        QCOMPARE(plain.status, 200);
        const Guide g = parseGuide(plain.body);
        QVERIFY2(g.error.isEmpty(), qPrintable(g.error));
        QSet<QString> descriptions;
        int programmeCount = 0;

        QSet<QString> epgIds;
        // Channels whose guide id is null are left out; the guide has to list exactly the
        // remaining ids.
        for (const QJsonValue &c : list(QStringLiteral("get_live_streams"))) {
            if (!c.toObject().value(QLatin1String("epg_channel_id")).isNull()) {
                epgIds << c.toObject().value(QLatin1String("epg_channel_id")).toString();
            }
        }
        QVERIFY(epgIds.size() < 40); // one channel has no guide
        // Compared as sets, so the order of the channels is free.
        QCOMPARE(QSet<QString>(g.channels.begin(), g.channels.end()), epgIds);
        // One entry per channel that has programmes: a channel listed without any would make this
        // number too small.
        QCOMPARE(int(g.programmes.size()), epgIds.size());
        for (const auto &[channel, programmes] : g.programmes) {
            // The first programme may begin before the window and the last may end after it, but
            // the days between must be covered.
            QVERIFY(programmes.first().start <= kNowSecs - 2 * 86400);
            QVERIFY(programmes.last().stop >= kNowSecs + 3 * 86400);
            for (int i = 0; i < programmes.size(); ++i) {
                const qint64 minutes = (programmes[i].stop - programmes[i].start) / 60;
                QVERIFY2(minutes >= 30 && minutes <= 90, qPrintable(channel));
                QVERIFY(!programmes[i].title.isEmpty());
                QVERIFY2(programmes[i].desc.size() >= 80 && programmes[i].desc.size() <= 200,
                    qPrintable(programmes[i].desc));
                // A set, so repeats fall together. The check below uses integer arithmetic: of
                // 1000 programmes more than 990 need a text of their own.
                descriptions << programmes[i].desc;
                ++programmeCount;
                if (i > 0) {
                    // Stop and next start are equal, so there is neither a gap nor an overlap. The
                    // first programme has no predecessor to compare with.
                    QCOMPARE(programmes[i].start, programmes[i - 1].stop);
                }
            }
        }

        // Titles repeat as series do, descriptions hardly ever.
        QVERIFY2(descriptions.size() > programmeCount * 99 / 100,
            qPrintable(QString::number(descriptions.size())));

        const Fetched gz
            = fetch(m_server->baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo&gzip=1"));
        QCOMPARE(gz.status, 200);
        // The two bytes that open a gzip file. Had the server sent gzip as a content encoding, Qt
        // would have unpacked it and they would be gone.
        QVERIFY(gz.body.startsWith("\x1f\x8b"));
        // Two separate requests can match byte for byte because the clock is pinned.
        QCOMPARE(gunzip(gz.body), plain.body);
    }

    // The catch-up table of each kind of channel. Archive channels: consecutive programmes from the
    // start of the archive (at least 3 days) to 4 coming ones, titles as in the guide, the one on now
    // marked, ended ones in the archive window archived, flags and time stamps typed as the channel's
    // server habit. Other channels: an empty table.
    void catchUpTable_data()
    {
        // Channels 1 to 4 differ in the JSON types they use. "number text" means that both types
        // occur among the two fields of a column.
        QTest::addColumn<qint64>("channel");
        QTest::addColumn<int>("archiveDays"); // 0: empty table
        QTest::addColumn<QString>("flags"); // JSON types of now_playing and has_archive
        QTest::addColumn<QString>("stamps"); // JSON types of start_timestamp and stop_timestamp
        QTest::newRow("numbers") << qint64(1) << 3 << "number"
                                 << "text";
        QTest::newRow("texts") << qint64(2) << 3 << "text"
                               << "number";
        QTest::newRow("mixed") << qint64(3) << 3 << "number text"
                               << "text";
        QTest::newRow("a week") << qint64(4) << 7 << "number"
                                << "number";
        // An archive alone is not enough: without a guide id the table stays empty as well.
        QTest::newRow("archive without guide id") << qint64(7) << 0 << ""
                                                  << "";
        QTest::newRow("no archive") << qint64(8) << 0 << ""
                                    << "";
        QTest::newRow("unknown channel") << qint64(4040) << 0 << ""
                                         << "";
    }

    void catchUpTable()
    {
        QFETCH(qint64, channel);
        QFETCH(int, archiveDays);
        QFETCH(QString, flags);
        QFETCH(QString, stamps);
        const QJsonArray listings = catchUp(channel);
        // The type columns are empty for these rows, so there is nothing further to check.
        if (archiveDays == 0) {
            QVERIFY(listings.isEmpty());
            return;
        }
        std::map<qint64, QString> guideTitles;
        QString channelEpgId;
        QSet<QString> flagTypes, stampTypes, descriptions;
        // Counted over the loop and checked after it, so that a condition no listing meets fails
        // instead of passing unnoticed.
        int playing = 0, archived = 0, coming = 0, crossing = 0, accented = 0, compared = 0;
        qint64 previousStop = -1;
        // The table's texts are UTC in this form, so they can be compared with the numeric stamps.
        const auto text = [](qint64 t) {
            return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        const auto nonAscii = [](const QString &s) {
            return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 127; });
        };
        for (const QJsonValue &v : listings) {
            const QJsonObject l = v.toObject();
            // The first listing names the channel's guide id. With it the guide's titles are
            // loaded once, keyed by start time; at() throws if the guide lacks the channel.
            if (channelEpgId.isEmpty()) {
                channelEpgId = l.value(QLatin1String("channel_id")).toString();
                for (const GuideEntry &e : demoGuide().programmes.at(channelEpgId)) {
                    guideTitles[e.start] = e.title;
                }
            }
            QCOMPARE(l.value(QLatin1String("epg_id")).toString(), QString::number(channel));
            QString type;
            // `type` is overwritten by each call, so it has to be stored before the next one.
            const qint64 start = number(l.value(QLatin1String("start_timestamp")), &type);
            stampTypes << type;
            const qint64 stop = number(l.value(QLatin1String("stop_timestamp")), &type);
            stampTypes << type;
            const qint64 nowPlaying = number(l.value(QLatin1String("now_playing")), &type);
            flagTypes << type;
            const qint64 inArchive = number(l.value(QLatin1String("has_archive")), &type);
            flagTypes << type;
            // Text and stamp have to name the same instant, whichever of the two a client uses.
            QCOMPARE(l.value(QLatin1String("start")).toString(), text(start));
            QCOMPARE(l.value(QLatin1String("end")).toString(), text(stop));
            if (previousStop >= 0) {
                QCOMPARE(start, previousStop);
            }
            previousStop = stop;

            bool ok = false;
            const QString title = decodeText(l.value(QLatin1String("title")), &ok);
            QVERIFY(ok && !title.isEmpty());
            const QString description = decodeText(l.value(QLatin1String("description")), &ok);
            QVERIFY(ok && !description.isEmpty());
            // `compared` counts the matches, so that the title check cannot pass just because no
            // start time was found in the guide.
            if (guideTitles.count(start)) { // the guide starts later than the table
                QCOMPARE(title, guideTitles[start]);
                ++compared;
            }
            // Asks for characters beyond ASCII in both texts of a listing, so that the UTF-8
            // decoding is put to use.
            accented += nonAscii(title) && nonAscii(description) ? 1 : 0;
            descriptions << description;

            // The start belongs to the programme, the stop does not, so at a seam just one of two
            // neighbours is on.
            QCOMPARE(nowPlaying, start <= kNowSecs && kNowSecs < stop ? 1 : 0);
            // With 3 days the window opens at 2024-03-07 12:34:56. A programme begun before that
            // is not archived even if it ended inside the window, and one that ends exactly now
            // is.
            QCOMPARE(inArchive, stop <= kNowSecs && start >= kNowSecs - archiveDays * 86400 ? 1 : 0);
            playing += int(nowPlaying);
            archived += int(inArchive);
            coming += start > kNowSecs ? 1 : 0;
            // Compares the UTC day numbers of the first and last second. The minus one keeps 23:00
            // to 00:00 from counting, while 23:30 to 00:30 does.
            crossing += inArchive && start / 86400 != (stop - 1) / 86400 ? 1 : 0;
        }
        QCOMPARE(playing, 1);
        QCOMPARE(coming, 4);
        // Three days need 60 archived programmes, a week 140.
        QVERIFY(archived >= archiveDays * 20);
        QVERIFY(crossing > 0);
        QVERIFY(accented > 0);
        // The set is as large as the table, so no two listings share a description.
        QCOMPARE(descriptions.size(), listings.size());
        QVERIFY(compared > listings.size() / 4);
        // This date format sorts as text in the order of time, so comparing the strings is enough.
        // The table has to begin at or before the edge of the archive.
        QVERIFY(listings.first().toObject().value(QLatin1String("start")).toString()
            <= text(kNowSecs - archiveDays * 86400));
        // A set has no fixed order, so the types are sorted before they are joined: "number text",
        // not "text number".
        QStringList types = flagTypes.values();
        types.sort();
        QCOMPARE(types.join(QLatin1Char(' ')), flags);
        types = stampTypes.values();
        types.sort();
        QCOMPARE(types.join(QLatin1Char(' ')), stamps);
    }

    // What the catch-up player opens for the news programme that runs over midnight: the timeshift
    // URL made from the table's texts plays for the programme's whole length.
    void catchUpOverMidnightPlays()
    {
        // Stays empty when no listing begins at 23:30:00, and the title check below then fails.
        QJsonObject late;
        for (const QJsonValue &v : catchUp(1)) {
            const QJsonObject l = v.toObject();
            if (l.value(QLatin1String("start")).toString().endsWith(QLatin1String("23:30:00"))) {
                late = l;
                break;
            }
        }
        bool ok = false;
        QCOMPARE(decodeText(late.value(QLatin1String("title")), &ok), QStringLiteral("Late Edition"));
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        // The texts carry no zone. They are read and written back in the same one, so the clock
        // digits pass into the address unchanged: 23:30:00 becomes 23-30.
        const QDateTime start = QDateTime::fromString(late.value(QLatin1String("start")).toString(), format);
        const QDateTime end = QDateTime::fromString(late.value(QLatin1String("end")).toString(), format);
        QCOMPARE(end.time(), QTime(0, 30));
        // From 23:30 to 00:30 on the next day makes 60, since both texts include their date.
        const qint64 minutes = start.secsTo(end) / 60;
        QCOMPARE(minutes, 60);
        const QString url = m_server->baseUrl()
            + QStringLiteral("/timeshift/demo/demo/%1/%2/1.ts")
                  .arg(minutes)
                  .arg(start.toString(QStringLiteral("yyyy-MM-dd:HH-mm")));
        QStringList streams;
        double duration = 0;
        QString error;
        QVERIFY2(probe(url, {}, &streams, &duration, &error), qPrintable(error));
        QCOMPARE(streams, (QStringList { "video:h264", "audio:aac" }));
        // At least the full 3600 seconds and less than 5 more: the clip may run a little over, but
        // must not stop before the programme ends.
        QVERIFY2(
            duration >= minutes * 60 && duration < minutes * 60 + 5, qPrintable(QString::number(duration)));
    }

    // The recordings lie in one folder per provider. An empty `file` stands for an action without
    // a recording, which the server answers with its generated data.
    void replay_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("request"); // after /player_api.php?username=demo&password=demo
        QTest::addColumn<QString>("file"); // the expected bytes; empty: generated reply
        QTest::newRow("login") << "tnt"
                               << ""
                               << "login.json";
        QTest::newRow("series") << "tnt"
                                << "&action=get_series"
                                << "get_series.json";
        QTest::newRow("empty list") << "eternal"
                                    << "&action=get_series"
                                    << "get_series.json";
        // The one recording is returned although the request chooses its id freely.
        QTest::newRow("vod info for any id") << "ektotv"
                                             << "&action=get_vod_info&vod_id=5"
                                             << "get_vod_info.json";
        QTest::newRow("not recorded") << "tnt"
                                      << "&action=get_live_categories"
                                      << "";
        // "xmltv" is a marker, not a query: replay() turns it into the guide's address.
        QTest::newRow("guide") << "ektotv"
                               << "xmltv"
                               << "xmltv.xml";
    }

    void replay()
    {
        QFETCH(QString, provider);
        QFETCH(QString, request);
        QFETCH(QString, file);
        const DemoServer &server = *replayServer(provider);
        // replayServer() merely warns when a server does not start, so this is where the test
        // fails.
        QVERIFY(server.isRunning());
        const QString url = request == QLatin1String("xmltv")
            ? server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo")
            : api(server, "demo", "demo") + request;
        const Fetched f = fetch(url);
        QCOMPARE(f.status, 200);
        if (file.isEmpty()) {
            // The generated category list for live channels has six entries.
            QCOMPARE(QJsonDocument::fromJson(f.body).array().size(), 6);
        } else {
            QFile expected(QStringLiteral(ZENTORA_TEST_DATA "/replay/") + provider + QLatin1Char('/') + file);
            QVERIFY(expected.open(QIODevice::ReadOnly));
            // Compared as raw bytes, so a recording must not be parsed and written again on its
            // way out.
            QCOMPARE(f.body, expected.readAll());
        }
        // Recordings never bypass the credentials check.
        QCOMPARE(
            fetch(api(server, "demo", "wrong") + request).body, QByteArray(R"({"user_info":{"auth":0}})"));
    }

    // `expected` chooses the branch in faults() that checks the reply. The fault comes from
    // m_faultArgs for the demo account and from the account itself for the users named "fault...".
    void faults_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("500") << "demo"
                             << "get_live_streams"
                             << "500";
        QTest::newRow("empty") << "demo"
                               << "get_vod_streams"
                               << "empty";
        QTest::newRow("cut") << "demo"
                             << "get_series"
                             << "cut";
        QTest::newRow("not a list") << "demo"
                                    << "get_live_categories"
                                    << "object";
        QTest::newRow("not json") << "demo"
                                  << "get_vod_info"
                                  << "html";
        QTest::newRow("slow") << "demo"
                              << "get_vod_categories"
                              << "trickled";
        QTest::newRow("stall") << "demo"
                               << "get_series_categories"
                               << "stalled";
        // This action is not among those in m_faultArgs, so its reply has to be the normal one.
        QTest::newRow("other actions unaffected") << "demo"
                                                  << "get_series_info"
                                                  << "ok";
        QTest::newRow("account") << "fault500"
                                 << "get_short_epg"
                                 << "500";
        QTest::newRow("trickle, then blanks") << "demo"
                                              << "get_simple_data_table"
                                              << "endless";
        QTest::newRow("trickle account") << "faulttrickle"
                                         << "get_short_epg"
                                         << "endless";
        QTest::newRow("trickled guide") << "faulttrickle"
                                        << "xmltv"
                                        << "endless";
        QTest::newRow("account logs in") << "faultnotjson"
                                         << ""
                                         << "ok";
    }

    // Each fault as a client meets it.
    void faults()
    {
        QFETCH(QString, user);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        // Started on first use. QVERIFY2 leaves the function when the start fails.
        if (!m_faulty) {
            m_faulty = std::make_unique<DemoServer>(m_faultArgs);
            QVERIFY2(m_faulty->start(), qPrintable(m_faulty->errorString()));
        }
        const bool endless = expected == QLatin1String("endless");
        // Test accounts use their name as their password, so one value fills both places.
        const auto url = [&](const DemoServer &server, const QString &account) {
            return action == QLatin1String("xmltv")
                ? server.baseUrl() + QStringLiteral("/xmltv.php?username=%1&password=%1").arg(account)
                : api(server, account, account, action);
        };
        // An endless reply is watched for three seconds; the others have to end by themselves
        // within a minute.
        const Fetched f = fetch(url(*m_faulty, user), endless ? 3000 : 60000);
        // The guide names its server's port; the faulty server has no fault on it.
        const Fetched healthy = fetch(url(action == QLatin1String("xmltv") ? *m_faulty : *m_server, "demo"));
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(f.body, &parse);
        if (expected == QLatin1String("500")) {
            QCOMPARE(f.status, 500);
        } else if (expected == QLatin1String("empty")) {
            QCOMPARE(f.status, 200);
            QVERIFY(f.body.isEmpty());
            QCOMPARE(f.error, QNetworkReply::NoError);
        } else if (expected == QLatin1String("cut")) {
            // The connection closes before the announced length is reached, so Qt reports an
            // error. What did arrive is a true part of the reply and not valid JSON.
            QVERIFY(f.error != QNetworkReply::NoError);
            QVERIFY(!f.body.isEmpty() && f.body.size() < healthy.body.size());
            QVERIFY(parse.error != QJsonParseError::NoError);
        } else if (expected == QLatin1String("object")) {
            QCOMPARE(f.status, 200);
            // Valid JSON of the wrong type: an object where clients expect a list.
            QVERIFY(doc.isObject());
        } else if (expected == QLatin1String("html")) {
            QCOMPARE(f.status, 200);
            QVERIFY(parse.error != QJsonParseError::NoError);
            // An HTML page sent with status 200, so the status gives no hint that the body is not
            // JSON.
            QVERIFY(f.body.contains("<html>"));
        } else if (expected == QLatin1String("trickled")) {
            QCOMPARE(f.body, healthy.body); // complete, just slow: 100 bytes a second
            // A lower bound in whole seconds: 450 bytes at 100 a second must take (4 - 1) * 1000 =
            // 3000 ms. The second taken off allows for a first portion that comes at once.
            QVERIFY(f.elapsedMs >= (healthy.body.size() / 100 - 1) * 1000);
            QVERIFY(f.reads >= 3);
        } else if (endless) {
            // The reply a few bytes a second, then blanks, until the client gives up.
            QCOMPARE(f.status, 200);
            QVERIFY(!f.finished);
            // Between 32 and 320 bytes within the three seconds: a server that sends almost
            // nothing fails, and so does one that sends without pacing.
            QVERIFY2(f.body.size() >= 2 * 16 && f.body.size() <= 5 * 64,
                qPrintable(QString::number(f.body.size())));
            // Compares the part both bodies have, since either can be the longer one. left() gives
            // the whole text when asked for more than there is.
            QCOMPARE(f.body.left(healthy.body.size()), healthy.body.left(f.body.size()));
            // What follows the complete reply has to be blank. If the reply has not come through
            // in full, mid() is empty and this holds.
            QVERIFY(f.body.mid(healthy.body.size()).trimmed().isEmpty());
        } else if (expected == QLatin1String("stalled")) {
            QCOMPARE(f.body, healthy.body);
            // The two seconds of "stall:2" must fall between headers and body: headers within 1.5
            // seconds, the end not before 1.9.
            QVERIFY2(f.headersMs < 1500, "headers come at once");
            QVERIFY(f.elapsedMs >= 1900);
        } else {
            // Picture URLs name the port, so compare shapes rather than bytes.
            const QJsonDocument reference = QJsonDocument::fromJson(healthy.body);
            QCOMPARE(f.status, 200);
            QCOMPARE(f.error, QNetworkReply::NoError);
            // Works for both kinds of reply: an object has an empty array() and an array an empty
            // object(), so the comparison that does not apply matches by itself.
            QCOMPARE(doc.isArray(), reference.isArray());
            QCOMPARE(doc.array().size(), reference.array().size());
            QCOMPARE(doc.object().keys(), reference.object().keys());
        }
    }

    // "@N" limits a fault to the first N matching requests; "api" matches every action.
    void faultCount()
    {
        // The limit counts requests across actions, not per action: the third request repeats the
        // first action and is answered normally.
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("api=500@2") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QList<int> statuses;
        for (const QString &action : { "get_live_streams", "get_series_info", "get_live_streams" }) {
            statuses << fetch(api(server, "demo", "demo", action)).status;
        }
        QCOMPARE(statuses, (QList<int> { 500, 500, 200 }));
    }

    // 401 stands for wrong credentials, 403 for right ones on an expired account, 404 for
    // something the server does not have.
    void streamRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("live, wrong password") << "/live/demo/nope/1.ts" << 401;
        QTest::newRow("movie, wrong password") << "/movie/demo/nope/1002.mp4" << 401;
        QTest::newRow("episode, wrong password") << "/series/demo/nope/2001.mp4" << 401;
        QTest::newRow("catch-up, wrong password") << timeshiftPath("demo", "nope", 30, 1) << 401;
        QTest::newRow("guide, wrong password") << "/xmltv.php?username=demo&password=nope" << 401;
        QTest::newRow("live, expired account") << "/live/expired/expired/1.ts" << 403;
        QTest::newRow("unknown channel") << "/live/demo/demo/4040.ts" << 404;
        QTest::newRow("catch-up, unknown channel") << timeshiftPath("demo", "demo", 30, 4040) << 404;
        // Channel 8 is also the "no archive" channel of catchUpTable_data().
        QTest::newRow("catch-up, channel without archive") << timeshiftPath("demo", "demo", 30, 8) << 404;
        QTest::newRow("unknown movie") << "/movie/demo/demo/4040.mp4" << 404;
        QTest::newRow("unknown picture") << "/images/channel/4040.png" << 404;
    }

    void streamRefusals()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QCOMPARE(fetch(m_server->baseUrl() + path, 30000).status, status);
    }

    // Range requests on files and on catch-up clips (built on the fly) return the same bytes as
    // the whole download.
    void ranges_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("episode") << "/series/demo/demo/2001.mp4";
        QTest::newRow("catch-up") << timeshiftPath("demo", "demo", 1, 1);
    }

    void ranges()
    {
        QFETCH(QString, path);
        const Fetched whole = fetch(m_server->baseUrl() + path, 120000);
        QCOMPARE(whole.status, 200);
        // The announced length has to be the real one; for a clip it must be known before the body
        // is sent.
        QCOMPARE(whole.contentLength.toLongLong(), whole.body.size());
        // One range near the beginning, one in the middle at an uneven offset, and the last 500
        // bytes.
        for (const qint64 from :
            { qint64(1000), qint64(whole.body.size() / 3 + 77), qint64(whole.body.size() - 500) }) {
            // Up to 100000 bytes, cut at the end of the file: of 1000000 bytes the last range is
            // 999500 to 999999.
            const qint64 to = qMin<qint64>(from + 99999, whole.body.size() - 1);
            const Fetched part = fetch(m_server->baseUrl() + path, 60000,
                QStringLiteral("bytes=%1-%2").arg(from).arg(to).toLatin1());
            QCOMPARE(part.status, 206);
            QCOMPARE(part.contentRange,
                QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(whole.body.size()).toLatin1());
            // Both ends of an HTTP range are included, hence the plus one. A plain comparison
            // keeps the binary data out of the failure message.
            QVERIFY(part.body == whole.body.mid(from, to - from + 1));
        }
    }

    // The catch-up clip repeats the channel's loop; timestamps and continuity counters must run
    // on across repetitions or players stutter at every seam.
    void loopsAreSeamless()
    {
        // One minute, long enough for the channel's loop to repeat several times.
        const Fetched clip = fetch(m_server->baseUrl() + timeshiftPath("demo", "demo", 1, 1), 120000);
        QCOMPARE(clip.status, 200);
        // An MPEG transport stream is made of packets of 188 bytes, so a remainder would mean a
        // torn packet.
        QCOMPARE(clip.body.size() % 188, 0);
        std::map<int, int> lastCounter;
        for (qsizetype at = 0; at < clip.body.size(); at += 188) {
            const auto *b = reinterpret_cast<const uchar *>(clip.body.constData() + at);
            // Every packet opens with the sync byte 0x47. Meeting it at each step of 188 shows
            // that the repetitions are joined on packet borders.
            QCOMPARE(b[0], uchar(0x47));
            // The 13-bit packet id: the low five bits of the second byte, then the third. 0x41 and
            // 0x00 give 256.
            const int pid = ((b[1] & 0x1f) << 8) | b[2];
            // This bit tells whether the packet has a payload.
            if (!(b[3] & 0x10)) {
                continue; // no payload: the counter does not advance
            }
            const int counter = b[3] & 0x0f;
            // Counters run separately for each packet id, so the first packet of an id has nothing
            // to be compared with.
            if (lastCounter.count(pid)) {
                // The counter has four bits, so 0 follows 15.
                QVERIFY2(counter == ((lastCounter[pid] + 1) & 15),
                    qPrintable(QStringLiteral("pid %1 at %2").arg(pid).arg(at)));
            }
            lastCounter[pid] = counter;
        }

        QProcess p;
        // The second half looks at the time stamps of the same clip. ffprobe prints one line per
        // packet: a section name, the stream index and the time in seconds.
        p.start(QStringLiteral("ffprobe"),
            { "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv",
                m_server->baseUrl() + timeshiftPath("demo", "demo", 1, 1) });
        QVERIFY(p.waitForFinished(120000));
        std::map<QString, QList<double>> pts;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(',');
            // Skips the empty piece after the last line break and lines without a time.
            if (f.size() >= 3) {
                pts[QString::fromLatin1(f[1])] << f[2].toDouble();
            }
        }
        // One video and one audio stream.
        QCOMPARE(int(pts.size()), 2);
        for (const auto &[stream, times] : pts) {
            QVERIFY(times.last() - times.first() > 55); // several repetitions
            // The first gap sets the step for the whole stream. A jump or a reset at a seam would
            // differ from it by far more than the 2 ms allowed for rounding.
            const double step = times[1] - times[0];
            for (int i = 1; i < times.size(); ++i) {
                QVERIFY2(qAbs(times[i] - times[i - 1] - step) < 0.002,
                    qPrintable(QStringLiteral("stream %1 jumps at %2 s").arg(stream).arg(times[i])));
            }
        }
    }

    // The streams are listed in the order ffprobe reports them, with the language where a track
    // has one.
    void media_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("probeArgs");
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<double>("duration"); // 0: endless
        // Makes ffprobe read just the first two seconds; without it the probe of an endless stream
        // would run into its timeout.
        QTest::newRow("live") << "/live/demo/demo/1.ts" << QStringList { "-read_intervals", "%+2" }
                              << QStringList { "video:h264", "audio:aac" } << 0.0;
        QTest::newRow("two languages and subtitles")
            << "/movie/demo/demo/1001.mkv" << QStringList {}
            << QStringList { "video:h264", "audio:aac:eng", "audio:aac:deu", "subtitle:subrip:eng" } << 120.0;
        QTest::newRow("episode") << "/series/demo/demo/2001.mp4" << QStringList {}
                                 << QStringList { "video:h264", "audio:aac:eng" } << 60.0;
        // The two minutes asked for in the address are the 120 seconds expected.
        QTest::newRow("catch-up") << timeshiftPath("demo", "demo", 2, 1) << QStringList {}
                                  << QStringList { "video:h264", "audio:aac" } << 120.0;
    }

    void media()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, probeArgs);
        QFETCH(QStringList, streams);
        QFETCH(double, duration);
        QStringList found;
        double probed = 0;
        QString error;
        QVERIFY2(probe(m_server->baseUrl() + path, probeArgs, &found, &probed, &error), qPrintable(error));
        found.removeDuplicates(); // a live probe lists streams once per program
        QCOMPARE(found, streams);
        if (duration > 0) {
            // Must not be short; up to 5 seconds more are accepted, as in
            // catchUpOverMidnightPlays().
            QVERIFY2(probed >= duration && probed < duration + 5, qPrintable(QString::number(probed)));
        }
    }

    // Live streams are endless and paced at real time; "drop" ends the first ones early.
    void liveStreams()
    {
        // Drops after two seconds, for the first matching request only, so the second fetch of the
        // same address gets a healthy stream.
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("live=drop:2@1") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString url = server.baseUrl() + QStringLiteral("/live/demo/demo/1.ts");
        const Fetched dropped = fetch(url, 20000);
        // It ended by itself, well before the 20 seconds after which fetch() would have given up.
        QVERIFY(dropped.finished);
        QVERIFY2(dropped.elapsedMs >= 1800 && dropped.elapsedMs < 10000,
            qPrintable(QString::number(dropped.elapsedMs)));
        QVERIFY(!dropped.body.isEmpty());

        const Fetched healthy = fetch(url, 4000);
        // Still open after four seconds, which is the right outcome for a live stream.
        QVERIFY(!healthy.finished);
        // There is no total length to announce for an endless stream, so it is sent in chunks.
        QCOMPARE(healthy.transferEncoding, QByteArray("chunked"));
        QVERIFY(healthy.body.size() > 100000);
        // Real time plus a few seconds of head start: far less than an unpaced stream would send.
        QVERIFY2(healthy.body.size() < 4 * 1024 * 1024, qPrintable(QString::number(healthy.body.size())));
    }

    // Large catalogues stream out chunked; the guide holds exactly the requested programmes.
    void largeCatalogue()
    {
        // A server of its own, since the sizes are fixed when it starts. The cut on get_series
        // shows how the fault looks in a chunked reply.
        DemoServer server({ "--live", "3000", "--movies", "2500", "--series", "2100", "--programmes", "30000",
            "--fault", "get_series=cut" });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const Fetched live = fetch(api(server, "demo", "demo", "get_live_streams"));
        QCOMPARE(live.transferEncoding, QByteArray("chunked"));
        const QJsonArray channels = QJsonDocument::fromJson(live.body).array();
        QCOMPARE(channels.size(), 3000);
        QSet<qint64> ids;
        for (const QJsonValue &c : channels) {
            ids << c.toObject().value(QLatin1String("stream_id")).toInteger();
        }
        // As many different ids as channels: the numbering must not repeat in a large catalogue.
        QCOMPARE(ids.size(), 3000);
        QCOMPARE(QJsonDocument::fromJson(fetch(api(server, "demo", "demo", "get_vod_streams")).body)
                     .array()
                     .size(),
            2500);

        // Chunked, so Qt may report the early close as a normal end: the body shows the cut.
        const Fetched cut = fetch(api(server, "demo", "demo", "get_series"));
        // The beginning is intact and more than 100000 bytes came through, so the break lies well
        // inside the body.
        QVERIFY(cut.body.startsWith("[{") && cut.body.size() > 100000);
        // fromJson() gives a null document for text that stops in the middle.
        QVERIFY(QJsonDocument::fromJson(cut.body).isNull());

        const Guide g = parseGuide(
            fetch(server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo")).body);
        QVERIFY2(g.error.isEmpty(), qPrintable(g.error));
        // Summed over the channels, because the requested number applies to the whole guide.
        int programmes = 0;
        for (const auto &[channel, list] : g.programmes) {
            programmes += list.size();
        }
        QCOMPARE(programmes, 30000);
    }

    void passwordsStayOutOfTheLog()
    {
        // A fresh server, so its log holds nothing but the requests made here.
        DemoServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString secret = QStringLiteral("s3cret-Pass");
        // The secret stands in each place a password can take: in a query before and after the
        // user name, and as a part of the path. It is a wrong password, so the requests are
        // refused but must still be logged.
        const QStringList paths = {
            QStringLiteral("/player_api.php?username=demo&password=%1&action=get_live_streams").arg(secret),
            QStringLiteral("/xmltv.php?password=%1&username=demo").arg(secret),
            QStringLiteral("/live/demo/%1/1.ts").arg(secret),
            QStringLiteral("/movie/demo/%1/1002.mp4").arg(secret),
            timeshiftPath(QStringLiteral("demo"), secret, 30, 1),
        };
        for (const QString &path : paths) {
            // It is enough that the reply ends; its status does not matter here.
            QVERIFY(fetch(server.baseUrl() + path, 10000).finished);
        }
        // Log lines can arrive after the reply, so this waits until there is one mask per request.
        // It has to come before the next check, which an empty log would pass as well.
        QTRY_COMPARE(server.log().count(QStringLiteral("***")), paths.size());
        QVERIFY(!server.log().contains(secret));
    }

    // SIGTERM ends the server promptly and cleanly, even with a live viewer, a stalled and an endless
    // trickled reply.
    void stopsCleanly()
    {
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("get_series=stall") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // These requests are sent directly, because fetch() returns after its reply is done with
        // and all three have to be open at once.
        QNetworkReply *live
            = m_nam.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/live/demo/demo/1.ts"))));
        QNetworkReply *stalled = m_nam.get(QNetworkRequest(QUrl(api(server, "demo", "demo", "get_series"))));
        QNetworkReply *trickled = m_nam.get(
            QNetworkRequest(QUrl(api(server, "faulttrickle", "faulttrickle", "get_live_streams"))));
        // Waits until the live and the trickled reply have delivered something, so that the server
        // is stopped in the middle of serving them. The stalled one is not waited for, as it may
        // send no body.
        QTRY_VERIFY(live->bytesAvailable() > 0 && trickled->bytesAvailable() > 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(server.stop());
        // stop() has to succeed without waiting for the open replies, of which the live one would
        // never end.
        QVERIFY(clock.elapsed() < 5000);
        // The replies are finished off after the server has gone. They are not inside one of their
        // own signals here, so they can be deleted directly.
        live->abort();
        stalled->abort();
        trickled->abort();
        delete live;
        delete stalled;
        delete trickled;
    }

    // Runs after the last test, so the shared server also has to end properly after all that was
    // asked of it.
    void cleanupTestCase() { QVERIFY(m_server->stop()); }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    // The network access and event loops need an application object. The core one is enough, since
    // decoding a QImage needs no GUI.
    QCoreApplication app(argc, argv);
    TestDemoServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_demo_server.moc"
