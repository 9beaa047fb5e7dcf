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
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QXmlStreamReader>

#include <zlib.h>

#include <map>
#include <memory>

namespace {

// Pinned so the guide is the same in every request of a run.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 34, 56), Qt::UTC);
const qint64 kNowSecs = kNow.toSecsSinceEpoch();

struct Fetched
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentType, contentLength, contentRange, transferEncoding;
    qint64 headersMs = -1; // when the status line and headers arrived
    qint64 elapsedMs = 0;
    int reads = 0;
    bool finished = false; // false: still open when we gave up (endless streams)
};

QByteArray gunzip(const QByteArray &in)
{
    z_stream zs {};
    inflateInit2(&zs, 15 + 16);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    zs.avail_in = uInt(in.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, int(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

qint64 xmltvSecs(const QString &text)
{
    QDateTime t = QDateTime::fromString(text.left(14), QStringLiteral("yyyyMMddHHmmss"));
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}

struct GuideEntry
{
    qint64 start, stop;
    QString title;
};

// channel id -> programmes, in document order
struct Guide
{
    QStringList channels;
    std::map<QString, QList<GuideEntry>> programmes;
    QString error;
};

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
            const QRegularExpression format(QStringLiteral("^\\d{14} \\+0000$"));
            if (!format.match(a.value(QLatin1String("start"))).hasMatch()
                || !format.match(a.value(QLatin1String("stop"))).hasMatch()) {
                g.error = QStringLiteral("bad time format");
            }
            GuideEntry e { xmltvSecs(a.value(QLatin1String("start")).toString()),
                xmltvSecs(a.value(QLatin1String("stop")).toString()), {} };
            const QString channel = a.value(QLatin1String("channel")).toString();
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("title")) {
                    e.title = r.readElementText();
                } else {
                    r.skipCurrentElement();
                }
            }
            g.programmes[channel].append(e);
        } else {
            r.skipCurrentElement();
        }
    }
    if (r.hasError()) {
        g.error = r.errorString();
    }
    return g;
}

} // namespace

class TestDemoServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoServer> m_server;
    std::map<QString, std::unique_ptr<DemoServer>> m_replays; // by provider
    // One fault per action, so one server serves every row of faults().
    const QStringList m_faultArgs
        = { "--fault", "get_live_streams=500", "--fault", "get_vod_streams=empty", "--fault",
              "get_series=cut", "--fault", "get_live_categories=notlist", "--fault", "get_vod_info=notjson",
              "--fault", "get_vod_categories=slow:100", "--fault", "get_series_categories=stall:2" };
    std::unique_ptr<DemoServer> m_faulty;
    QNetworkAccessManager m_nam;

    DemoServer *replayServer(const QString &provider)
    {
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
        connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            if (f.headersMs < 0) {
                f.headersMs = clock.elapsed();
            }
        });
        connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            f.body += reply->readAll();
            ++f.reads;
        });
        connect(reply, &QNetworkReply::finished, &loop, [&] {
            f.finished = true;
            loop.quit();
        });
        QTimer::singleShot(giveUpMs, &loop, &QEventLoop::quit);
        loop.exec();
        f.body += reply->readAll();
        f.elapsedMs = clock.elapsed();
        f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        f.error = f.finished ? reply->error() : QNetworkReply::NoError;
        f.contentType = reply->rawHeader("Content-Type");
        f.contentLength = reply->rawHeader("Content-Length");
        f.contentRange = reply->rawHeader("Content-Range");
        f.transferEncoding = reply->rawHeader("Transfer-Encoding");
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        reply->abort();
        reply->deleteLater();
        return f;
    }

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

    QJsonDocument getJson(const QString &url)
    {
        const Fetched f = fetch(url);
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

    QJsonArray list(const QString &action, const QString &extra = {})
    {
        return getJson(api(*m_server, QStringLiteral("demo"), QStringLiteral("demo"), action, extra)).array();
    }

    // ffprobe's view of a URL: "codec_type:codec_name[:language]" per stream, and the duration.
    static bool probe(
        const QString &url, const QStringList &extra, QStringList *streams, double *duration, QString *error)
    {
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
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            *error = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        for (const QJsonValue &s : doc.value(QLatin1String("streams")).toArray()) {
            const QJsonObject o = s.toObject();
            QString entry = o.value(QLatin1String("codec_type")).toString() + QLatin1Char(':')
                + o.value(QLatin1String("codec_name")).toString();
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
    void initTestCase()
    {
        m_server = std::make_unique<DemoServer>(
            QStringList { QStringLiteral("--now"), kNow.toString(Qt::ISODate) });
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void login_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expiry"); // "future", "past" or "null"
        QTest::newRow("demo") << "demo"
                              << "demo" << 1 << "Active"
                              << "future";
        QTest::newRow("unlimited") << "unlimited"
                                   << "unlimited" << 1 << "Active"
                                   << "null";
        QTest::newRow("expired") << "expired"
                                 << "expired" << 1 << "Expired"
                                 << "past";
        QTest::newRow("suspended") << "suspended"
                                   << "suspended" << 1 << "Suspended"
                                   << "future";
        QTest::newRow("disabled") << "disabled"
                                  << "disabled" << 1 << "Disabled"
                                  << "future";
        QTest::newRow("authzero") << "authzero"
                                  << "authzero" << 0 << "Active"
                                  << "future";
    }

    void login()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, auth);
        QFETCH(QString, status);
        QFETCH(QString, expiry);
        const QJsonObject reply = getJson(api(*m_server, user, password)).object();
        const QJsonObject info = reply.value(QLatin1String("user_info")).toObject();
        QCOMPARE(info.value(QLatin1String("username")).toString(), user);
        QCOMPARE(info.value(QLatin1String("auth")).toInt(-1), auth);
        QCOMPARE(info.value(QLatin1String("status")).toString(), status);
        const QJsonValue exp = info.value(QLatin1String("exp_date"));
        if (expiry == QLatin1String("null")) {
            QVERIFY(exp.isNull());
        } else {
            QVERIFY(exp.isString()); // Unix seconds as a string, as real servers send them
            QCOMPARE(exp.toString().toLongLong() > kNowSecs, expiry == QLatin1String("future"));
        }
        for (const char *key : { "is_trial", "active_cons", "created_at", "max_connections" }) {
            QVERIFY2(info.value(QLatin1String(key)).isString(), key);
        }
        const QJsonObject server = reply.value(QLatin1String("server_info")).toObject();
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
            QCOMPARE(o.value(QLatin1String("num")).toInt(), i + 1);
            QVERIFY(!o.value(QLatin1String("name")).toString().isEmpty());
            ids << o.value(idKey).toInteger();
            const QJsonValue category = o.value(QLatin1String("category_id"));
            if (category.isNull()) {
                ++uncategorised;
            } else {
                QVERIFY2(categoryIds.contains(category.toString()), qPrintable(category.toString()));
                byCategory[category.toString()] << o.value(idKey).toInteger();
            }
        }
        QCOMPARE(ids.size(), count);
        QVERIFY(uncategorised > 0);

        const auto &[someCategory, members] = *byCategory.begin();
        QSet<qint64> filtered;
        for (const QJsonValue &v : list(itemsAction, QStringLiteral("&category_id=") + someCategory)) {
            filtered << v.toObject().value(idKey).toInteger();
        }
        QCOMPARE(filtered, members);

        const Fetched picture = fetch(items[0].toObject().value(pictureKey).toString());
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/png"));
        QCOMPARE(QImage::fromData(picture.body, "PNG").size(), pictureSize);
    }

    void vodInfo()
    {
        const QJsonObject known
            = getJson(api(*m_server, "demo", "demo", "get_vod_info", "&vod_id=1001")).object();
        const QJsonObject info = known.value(QLatin1String("info")).toObject();
        QCOMPARE(info.value(QLatin1String("duration_secs")).toInt(), 120);
        QVERIFY(info.value(QLatin1String("backdrop_path")).isArray());
        QCOMPARE(QUrl(info.value(QLatin1String("movie_image")).toString()).path(),
            QStringLiteral("/images/poster/1001.png"));
        const QJsonObject data = known.value(QLatin1String("movie_data")).toObject();
        QCOMPARE(data.value(QLatin1String("stream_id")).toInteger(), 1001);
        QCOMPARE(data.value(QLatin1String("container_extension")).toString(), QStringLiteral("mkv"));

        const QJsonObject unknown
            = getJson(api(*m_server, "demo", "demo", "get_vod_info", "&vod_id=999999")).object();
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
            const QJsonObject episodes = reply.value(QLatin1String("episodes")).toObject();
            const QJsonArray seasons = reply.value(QLatin1String("seasons")).toArray();
            QVERIFY(!seasons.isEmpty());
            QCOMPARE(episodes.size(), seasons.size());
            for (const QJsonValue &s : seasons) {
                const int number = s.toObject().value(QLatin1String("season_number")).toInt();
                const QJsonArray list = episodes.value(QString::number(number)).toArray();
                QCOMPARE(list.size(), s.toObject().value(QLatin1String("episode_count")).toInt());
                for (const QJsonValue &e : list) {
                    const QJsonObject o = e.toObject();
                    QVERIFY(o.value(QLatin1String("id")).isString()); // a string on real servers
                    QVERIFY(o.value(QLatin1String("id")).toString().toLongLong() > 0);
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
        const QJsonObject unknown
            = getJson(api(*m_server, "demo", "demo", "get_series_info", "&series_id=999999")).object();
        QVERIFY(unknown.value(QLatin1String("info")).isArray());
    }

    // The XMLTV guide: every channel with a guide id, consecutive programmes of 30 to 90 minutes
    // from 2 days ago to 3 days ahead; the gzip download inflates to the same bytes.
    void guide()
    {
        const Fetched plain
            = fetch(m_server->baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo"));
        QCOMPARE(plain.status, 200);
        const Guide g = parseGuide(plain.body);
        QVERIFY2(g.error.isEmpty(), qPrintable(g.error));

        QSet<QString> epgIds;
        for (const QJsonValue &c : list(QStringLiteral("get_live_streams"))) {
            if (!c.toObject().value(QLatin1String("epg_channel_id")).isNull()) {
                epgIds << c.toObject().value(QLatin1String("epg_channel_id")).toString();
            }
        }
        QVERIFY(epgIds.size() < 40); // one channel has no guide
        QCOMPARE(QSet<QString>(g.channels.begin(), g.channels.end()), epgIds);
        QCOMPARE(int(g.programmes.size()), epgIds.size());
        for (const auto &[channel, programmes] : g.programmes) {
            QVERIFY(programmes.first().start <= kNowSecs - 2 * 86400);
            QVERIFY(programmes.last().stop >= kNowSecs + 3 * 86400);
            for (int i = 0; i < programmes.size(); ++i) {
                const qint64 minutes = (programmes[i].stop - programmes[i].start) / 60;
                QVERIFY2(minutes >= 30 && minutes <= 90, qPrintable(channel));
                QVERIFY(!programmes[i].title.isEmpty());
                if (i > 0) {
                    QCOMPARE(programmes[i].start, programmes[i - 1].stop);
                }
            }
        }

        const Fetched gz
            = fetch(m_server->baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo&gzip=1"));
        QCOMPARE(gz.status, 200);
        QVERIFY(gz.body.startsWith("\x1f\x8b"));
        QCOMPARE(gunzip(gz.body), plain.body);
    }

    // get_simple_data_table agrees with the guide, marks what is playing and what is archived.
    void catchUpTable()
    {
        QJsonObject archived, unarchived, noGuide;
        for (const QJsonValue &v : list(QStringLiteral("get_live_streams"))) {
            const QJsonObject c = v.toObject();
            if (c.value(QLatin1String("epg_channel_id")).isNull()) {
                noGuide = c;
            } else if (c.value(QLatin1String("tv_archive")).toInt() == 1) {
                archived = archived.isEmpty() ? c : archived;
            } else {
                unarchived = unarchived.isEmpty() ? c : unarchived;
            }
        }
        QVERIFY(!archived.isEmpty() && !unarchived.isEmpty() && !noGuide.isEmpty());
        const Guide guide
            = parseGuide(fetch(m_server->baseUrl() + "/xmltv.php?username=demo&password=demo").body);

        auto table = [&](const QJsonObject &channel) {
            const QString extra
                = QStringLiteral("&stream_id=%1").arg(channel.value(QLatin1String("stream_id")).toInteger());
            return getJson(api(*m_server, "demo", "demo", "get_simple_data_table", extra))
                .object()
                .value(QLatin1String("epg_listings"))
                .toArray();
        };
        for (const QJsonObject &channel : { archived, unarchived }) {
            const bool hasArchive = channel == archived;
            const QJsonArray listings = table(channel);
            QVERIFY(!listings.isEmpty());
            std::map<qint64, QString> guideTitles;
            for (const GuideEntry &e :
                guide.programmes.at(channel.value(QLatin1String("epg_channel_id")).toString())) {
                guideTitles[e.start] = e.title;
            }
            int playing = 0, coming = 0, archivedCount = 0, compared = 0;
            for (const QJsonValue &v : listings) {
                const QJsonObject l = v.toObject();
                const qint64 start = l.value(QLatin1String("start_timestamp")).toString().toLongLong();
                const qint64 stop = l.value(QLatin1String("stop_timestamp")).toString().toLongLong();
                const QString title = QString::fromUtf8(
                    QByteArray::fromBase64(l.value(QLatin1String("title")).toString().toLatin1()));
                if (guideTitles.count(start)) { // the guide starts a day later than the table
                    QCOMPARE(title, guideTitles[start]);
                    ++compared;
                }
                QCOMPARE(l.value(QLatin1String("start")).toString(),
                    QDateTime::fromSecsSinceEpoch(start, Qt::UTC)
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                QVERIFY(stop > kNowSecs - 3 * 86400);
                const int nowPlaying = l.value(QLatin1String("now_playing")).toInt(-1);
                const int inArchive = l.value(QLatin1String("has_archive")).toInt(-1);
                QCOMPARE(nowPlaying, start <= kNowSecs && kNowSecs < stop ? 1 : 0);
                QVERIFY(inArchive == 0 || (hasArchive && stop <= kNowSecs));
                playing += nowPlaying;
                archivedCount += inArchive;
                coming += start > kNowSecs ? 1 : 0;
            }
            QCOMPARE(playing, 1);
            QVERIFY(coming > 0);
            QVERIFY(compared > listings.size() / 2);
            QCOMPARE(archivedCount > 0, hasArchive);
            // Three days back: the first listing started at least 71 hours ago.
            QVERIFY(
                listings.first().toObject().value(QLatin1String("start_timestamp")).toString().toLongLong()
                < kNowSecs - 71 * 3600);
        }
        QVERIFY(table(noGuide).isEmpty());
    }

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
        QTest::newRow("vod info for any id") << "ektotv"
                                             << "&action=get_vod_info&vod_id=5"
                                             << "get_vod_info.json";
        QTest::newRow("not recorded") << "tnt"
                                      << "&action=get_live_categories"
                                      << "";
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
        QVERIFY(server.isRunning());
        const QString url = request == QLatin1String("xmltv")
            ? server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo")
            : api(server, "demo", "demo") + request;
        const Fetched f = fetch(url);
        QCOMPARE(f.status, 200);
        if (file.isEmpty()) {
            QCOMPARE(QJsonDocument::fromJson(f.body).array().size(), 6);
        } else {
            QFile expected(QStringLiteral(ZENTORA_TEST_DATA "/replay/") + provider + QLatin1Char('/') + file);
            QVERIFY(expected.open(QIODevice::ReadOnly));
            QCOMPARE(f.body, expected.readAll());
        }
        // Recordings never bypass the credentials check.
        QCOMPARE(
            fetch(api(server, "demo", "wrong") + request).body, QByteArray(R"({"user_info":{"auth":0}})"));
    }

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
        QTest::newRow("other actions unaffected") << "demo"
                                                  << "get_series_info"
                                                  << "ok";
        QTest::newRow("account") << "fault500"
                                 << "get_simple_data_table"
                                 << "500";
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
        if (!m_faulty) {
            m_faulty = std::make_unique<DemoServer>(m_faultArgs);
            QVERIFY2(m_faulty->start(), qPrintable(m_faulty->errorString()));
        }
        const Fetched f = fetch(api(*m_faulty, user, user, action));
        const Fetched healthy = fetch(api(*m_server, "demo", "demo", action));
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(f.body, &parse);
        if (expected == QLatin1String("500")) {
            QCOMPARE(f.status, 500);
        } else if (expected == QLatin1String("empty")) {
            QCOMPARE(f.status, 200);
            QVERIFY(f.body.isEmpty());
            QCOMPARE(f.error, QNetworkReply::NoError);
        } else if (expected == QLatin1String("cut")) {
            QVERIFY(f.error != QNetworkReply::NoError);
            QVERIFY(!f.body.isEmpty() && f.body.size() < healthy.body.size());
            QVERIFY(parse.error != QJsonParseError::NoError);
        } else if (expected == QLatin1String("object")) {
            QCOMPARE(f.status, 200);
            QVERIFY(doc.isObject());
        } else if (expected == QLatin1String("html")) {
            QCOMPARE(f.status, 200);
            QVERIFY(parse.error != QJsonParseError::NoError);
            QVERIFY(f.body.contains("<html>"));
        } else if (expected == QLatin1String("trickled")) {
            QCOMPARE(f.body, healthy.body); // complete, just slow: 100 bytes a second
            QVERIFY(f.elapsedMs >= (healthy.body.size() / 100 - 1) * 1000);
            QVERIFY(f.reads >= 3);
        } else if (expected == QLatin1String("stalled")) {
            QCOMPARE(f.body, healthy.body);
            QVERIFY2(f.headersMs < 1500, "headers come at once");
            QVERIFY(f.elapsedMs >= 1900);
        } else {
            // Picture URLs name the port, so compare shapes rather than bytes.
            const QJsonDocument reference = QJsonDocument::fromJson(healthy.body);
            QCOMPARE(f.status, 200);
            QCOMPARE(f.error, QNetworkReply::NoError);
            QCOMPARE(doc.isArray(), reference.isArray());
            QCOMPARE(doc.array().size(), reference.array().size());
            QCOMPARE(doc.object().keys(), reference.object().keys());
        }
    }

    // "@N" limits a fault to the first N matching requests; "api" matches every action.
    void faultCount()
    {
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("api=500@2") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QList<int> statuses;
        for (const QString &action : { "get_live_streams", "get_series_info", "get_live_streams" }) {
            statuses << fetch(api(server, "demo", "demo", action)).status;
        }
        QCOMPARE(statuses, (QList<int> { 500, 500, 200 }));
    }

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
        QCOMPARE(whole.contentLength.toLongLong(), whole.body.size());
        for (const qint64 from :
            { qint64(1000), qint64(whole.body.size() / 3 + 77), qint64(whole.body.size() - 500) }) {
            const qint64 to = qMin<qint64>(from + 99999, whole.body.size() - 1);
            const Fetched part = fetch(m_server->baseUrl() + path, 60000,
                QStringLiteral("bytes=%1-%2").arg(from).arg(to).toLatin1());
            QCOMPARE(part.status, 206);
            QCOMPARE(part.contentRange,
                QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(whole.body.size()).toLatin1());
            QVERIFY(part.body == whole.body.mid(from, to - from + 1));
        }
    }

    // The catch-up clip repeats the channel's loop; timestamps and continuity counters must run
    // on across repetitions or players stutter at every seam.
    void loopsAreSeamless()
    {
        const Fetched clip = fetch(m_server->baseUrl() + timeshiftPath("demo", "demo", 1, 1), 120000);
        QCOMPARE(clip.status, 200);
        QCOMPARE(clip.body.size() % 188, 0);
        std::map<int, int> lastCounter;
        for (qsizetype at = 0; at < clip.body.size(); at += 188) {
            const auto *b = reinterpret_cast<const uchar *>(clip.body.constData() + at);
            QCOMPARE(b[0], uchar(0x47));
            const int pid = ((b[1] & 0x1f) << 8) | b[2];
            if (!(b[3] & 0x10)) {
                continue; // no payload: the counter does not advance
            }
            const int counter = b[3] & 0x0f;
            if (lastCounter.count(pid)) {
                QVERIFY2(counter == ((lastCounter[pid] + 1) & 15),
                    qPrintable(QStringLiteral("pid %1 at %2").arg(pid).arg(at)));
            }
            lastCounter[pid] = counter;
        }

        QProcess p;
        p.start(QStringLiteral("ffprobe"),
            { "-v", "error", "-show_entries", "packet=stream_index,pts_time", "-of", "csv",
                m_server->baseUrl() + timeshiftPath("demo", "demo", 1, 1) });
        QVERIFY(p.waitForFinished(120000));
        std::map<QString, QList<double>> pts;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(',');
            if (f.size() >= 3) {
                pts[QString::fromLatin1(f[1])] << f[2].toDouble();
            }
        }
        QCOMPARE(int(pts.size()), 2);
        for (const auto &[stream, times] : pts) {
            QVERIFY(times.last() - times.first() > 55); // several repetitions
            const double step = times[1] - times[0];
            for (int i = 1; i < times.size(); ++i) {
                QVERIFY2(qAbs(times[i] - times[i - 1] - step) < 0.002,
                    qPrintable(QStringLiteral("stream %1 jumps at %2 s").arg(stream).arg(times[i])));
            }
        }
    }

    void media_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("probeArgs");
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<double>("duration"); // 0: endless
        QTest::newRow("live") << "/live/demo/demo/1.ts" << QStringList { "-read_intervals", "%+2" }
                              << QStringList { "video:h264", "audio:aac" } << 0.0;
        QTest::newRow("two languages and subtitles")
            << "/movie/demo/demo/1001.mkv" << QStringList {}
            << QStringList { "video:h264", "audio:aac:eng", "audio:aac:deu", "subtitle:subrip:eng" } << 120.0;
        QTest::newRow("episode") << "/series/demo/demo/2001.mp4" << QStringList {}
                                 << QStringList { "video:h264", "audio:aac:eng" } << 60.0;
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
            QVERIFY2(probed >= duration && probed < duration + 5, qPrintable(QString::number(probed)));
        }
    }

    // Live streams are endless and paced at real time; "drop" ends the first ones early.
    void liveStreams()
    {
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("live=drop:2@1") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString url = server.baseUrl() + QStringLiteral("/live/demo/demo/1.ts");
        const Fetched dropped = fetch(url, 20000);
        QVERIFY(dropped.finished);
        QVERIFY2(dropped.elapsedMs >= 1800 && dropped.elapsedMs < 10000,
            qPrintable(QString::number(dropped.elapsedMs)));
        QVERIFY(!dropped.body.isEmpty());

        const Fetched healthy = fetch(url, 4000);
        QVERIFY(!healthy.finished);
        QCOMPARE(healthy.transferEncoding, QByteArray("chunked"));
        QVERIFY(healthy.body.size() > 100000);
        // Real time plus a few seconds of head start: far less than an unpaced stream would send.
        QVERIFY2(healthy.body.size() < 4 * 1024 * 1024, qPrintable(QString::number(healthy.body.size())));
    }

    // Large catalogues stream out chunked; the guide holds exactly the requested programmes.
    void largeCatalogue()
    {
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
        QCOMPARE(ids.size(), 3000);
        QCOMPARE(QJsonDocument::fromJson(fetch(api(server, "demo", "demo", "get_vod_streams")).body)
                     .array()
                     .size(),
            2500);

        // Chunked, so Qt may report the early close as a normal end: the body shows the cut.
        const Fetched cut = fetch(api(server, "demo", "demo", "get_series"));
        QVERIFY(cut.body.startsWith("[{") && cut.body.size() > 100000);
        QVERIFY(QJsonDocument::fromJson(cut.body).isNull());

        const Guide g = parseGuide(
            fetch(server.baseUrl() + QStringLiteral("/xmltv.php?username=demo&password=demo")).body);
        QVERIFY2(g.error.isEmpty(), qPrintable(g.error));
        int programmes = 0;
        for (const auto &[channel, list] : g.programmes) {
            programmes += list.size();
        }
        QCOMPARE(programmes, 30000);
    }

    void passwordsStayOutOfTheLog()
    {
        DemoServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString secret = QStringLiteral("s3cret-Pass");
        const QStringList paths = {
            QStringLiteral("/player_api.php?username=demo&password=%1&action=get_live_streams").arg(secret),
            QStringLiteral("/xmltv.php?password=%1&username=demo").arg(secret),
            QStringLiteral("/live/demo/%1/1.ts").arg(secret),
            QStringLiteral("/movie/demo/%1/1002.mp4").arg(secret),
            timeshiftPath(QStringLiteral("demo"), secret, 30, 1),
        };
        for (const QString &path : paths) {
            QVERIFY(fetch(server.baseUrl() + path, 10000).finished);
        }
        QTRY_COMPARE(server.log().count(QStringLiteral("***")), paths.size());
        QVERIFY(!server.log().contains(secret));
    }

    // SIGTERM ends the server promptly and cleanly, even with a live viewer and a stalled reply.
    void stopsCleanly()
    {
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("get_series=stall") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QNetworkReply *live
            = m_nam.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/live/demo/demo/1.ts"))));
        QNetworkReply *stalled = m_nam.get(QNetworkRequest(QUrl(api(server, "demo", "demo", "get_series"))));
        QTRY_VERIFY(live->bytesAvailable() > 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(server.stop());
        QVERIFY(clock.elapsed() < 5000);
        live->abort();
        stalled->abort();
        delete live;
        delete stalled;
    }

    void cleanupTestCase() { QVERIFY(m_server->stop()); }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestDemoServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_demo_server.moc"
