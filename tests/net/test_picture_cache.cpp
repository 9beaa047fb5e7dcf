/*
 * Fetches pictures over HTTP from local servers through the access managers of
 * PictureNetworkFactory, and checks which requests reach the server and which are answered without
 * it. Most cases play two runs of the program: one factory and its managers fetch and are
 * destroyed, then a second factory on the same cache folder fetches the same address. What the
 * second one gets must therefore come from disk or from a new request. Request counts, kept by the
 * server, prove what the replies alone can't show.
 */
#include "demo_server.h"
#include "net/picture_network.h"
#include "test_environment.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Holds copies of what the cases compare, so that the reply itself can be destroyed as soon as it
// has finished.
struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    bool fromCache = false;
};

// Runs the event loop until the reply has finished, so the calling case can read like blocking
// code. A failed request also counts as finished and comes back through error; only a reply still
// open after 20 seconds ends the whole test program.
Fetched fetch(QNetworkAccessManager *manager, const QUrl &url)
{
    std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(url)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
        qFatal("no answer from %s", qPrintable(url.toString()));
    // The values in the braces are evaluated from left to right, and all of them before the reply
    // is deleted on return.
    return { reply->error(), reply->readAll(),
        reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool() };
}

// A picture host that forbids caching, as many do: it answers every request with one PNG and
// "Cache-Control: no-cache".
class NoCacheHost : public QTcpServer
{
public:
    NoCacheHost()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // nextPendingConnection returns null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    // The socket stays open after the answer, so Content-Length is what tells the
                    // client where the body ends: 8 signature bytes and 64 filler bytes make 72.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: no-cache\r\n"
                                  "Pragma: no-cache\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    const QByteArray body = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, 'x');
    int requests = 0;
};

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A picture seen once comes from the user's cache folder in the next run, with the server gone.
    void pictureSeenOnceShowsWithTheServerStopped()
    {
        DemoServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QUrl url(server.baseUrl() + QStringLiteral("/images/channel/1.png"));

        // Declared outside the block because its body is compared with the second run's after the
        // first manager is gone.
        Fetched first;
        {
            // Without a folder argument the factory uses its default one, which the directory
            // check below expects under the test's own root. The block ends the first run: the
            // manager is destroyed first, then the factory.
            PictureNetworkFactory factory;
            std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
            auto *cache = qobject_cast<QNetworkDiskCache *>(manager->cache());
            QVERIFY(cache);
            // The limit is in bytes: 300 * 1024 * 1024 = 314572800.
            QCOMPARE(cache->maximumCacheSize(), 300LL * 1024 * 1024);
            first = fetch(manager.get(), url);
            QCOMPARE(first.error, QNetworkReply::NoError);
            QVERIFY(first.body.startsWith("\x89PNG"));
            QVERIFY(!first.fromCache);
            // Seen again in the same run: at once, without a request.
            QVERIFY(fetch(manager.get(), url).fromCache);
        }
        // Two fetches have been made by now, but the server has logged one: the second never left
        // the process.
        QCOMPARE(server.log().count(QStringLiteral("/images/channel/1.png")), 1);
        QDirIterator files(TestEnvironment::root() + QStringLiteral("/home/.cache/zentora/pictures"),
            QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(files.hasNext());

        // From here on no server can answer, so a successful fetch has to come from the files on
        // disk.
        QVERIFY(server.stop());
        PictureNetworkFactory nextRun;
        std::unique_ptr<QNetworkAccessManager> manager(nextRun.create(nullptr));
        const Fetched again = fetch(manager.get(), url);
        QCOMPARE(again.error, QNetworkReply::NoError);
        QVERIFY(again.fromCache);
        QCOMPARE(again.body, first.body);
    }

    // Many picture hosts send "no-cache" or nothing at all; the pictures are still wanted offline.
    void pictureIsKeptWhateverTheHostSays()
    {
        QTemporaryDir cacheFolder;
        // Held by pointer so that the host can be destroyed, and its port closed, in the middle of
        // the case.
        auto host = std::make_unique<NoCacheHost>();
        QVERIFY(host->listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/logo.png").arg(host->serverPort()));
        {
            PictureNetworkFactory factory(cacheFolder.path());
            std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
            QCOMPARE(fetch(manager.get(), url).body, host->body);
            QCOMPARE(host->requests, 1);
        }
        // Copied before the reset, since the host owns the body that the second run's answer is
        // compared with.
        const QByteArray body = host->body;
        host.reset();
        PictureNetworkFactory nextRun(cacheFolder.path());
        std::unique_ptr<QNetworkAccessManager> manager(nextRun.create(nullptr));
        const Fetched again = fetch(manager.get(), url);
        QCOMPARE(again.error, QNetworkReply::NoError);
        QCOMPARE(again.body, body);
    }

    void failedPictureIsNotAskedAgainInTheSession_data()
    {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<QString>("path");
        // Tells whether the server would give the picture if asked a second time: a missing one
        // fails again, while the error in the other row is over after one request.
        QTest::addColumn<bool>("laterRunGetsIt");
        QTest::newRow("missing picture")
            << QStringList() << QStringLiteral("/images/channel/999999.png") << false;
        QTest::newRow("server error once")
            << QStringList { QStringLiteral("--fault"), QStringLiteral("images=500@1") }
            << QStringLiteral("/images/channel/2.png") << true;
    }

    // Rows scroll in and out of view many times; a dead logo must not cost a request each time. The
    // failure is remembered for the run only: the next run asks again.
    void failedPictureIsNotAskedAgainInTheSession()
    {
        QFETCH(QStringList, serverArguments);
        QFETCH(QString, path);
        QFETCH(bool, laterRunGetsIt);
        QTemporaryDir cacheFolder;
        DemoServer server(serverArguments);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QUrl url(server.baseUrl() + path);

        {
            PictureNetworkFactory factory(cacheFolder.path());
            // The engine makes one access manager per loading thread; they share what failed.
            std::unique_ptr<QNetworkAccessManager> one(factory.create(nullptr));
            // A second manager from the same factory, to show that the memory of failures isn't
            // tied to one manager.
            std::unique_ptr<QNetworkAccessManager> other(factory.create(nullptr));
            QVERIFY(fetch(one.get(), url).error != QNetworkReply::NoError);
            QVERIFY(fetch(one.get(), url).error != QNetworkReply::NoError);
            QVERIFY(fetch(other.get(), url).error != QNetworkReply::NoError);
            // Of the three failed fetches only the first reached the server; the second was
            // refused by the same manager and the third by the other one.
            QCOMPARE(server.log().count(path), 1);
        }

        PictureNetworkFactory laterRun(cacheFolder.path());
        std::unique_ptr<QNetworkAccessManager> manager(laterRun.create(nullptr));
        QCOMPARE(fetch(manager.get(), url).error == QNetworkReply::NoError, laterRunGetsIt);
        // Holds for both rows: one request from the first run and one from the later run, whether
        // or not that one succeeds. The shared cache folder must not carry the failure over.
        QCOMPARE(server.log().count(path), 2);
    }

    // A load cancelled because its row left the view is not a failure: the row asks again when it comes back.
    void cancelledLoadIsAskedAgain()
    {
        QTemporaryDir cacheFolder;
        DemoServer server({ QStringLiteral("--fault"), QStringLiteral("images=delay:3000@1") });
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QUrl url(server.baseUrl() + QStringLiteral("/images/channel/3.png"));
        PictureNetworkFactory factory(cacheFolder.path());
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));

        std::unique_ptr<QNetworkReply> cancelled(manager->get(QNetworkRequest(url)));
        // Waits until the server has seen the request, so that the abort hits a load under way.
        // The delayed answer leaves time for it.
        QTRY_COMPARE(server.log().count(QStringLiteral("/images/channel/3.png")), 1);
        cancelled->abort();
        QCOMPARE(cancelled->error(), QNetworkReply::OperationCanceledError);

        // The same manager is used again on purpose: had the abort been remembered as a failure,
        // this fetch would end in an error.
        const Fetched again = fetch(manager.get(), url);
        QCOMPARE(again.error, QNetworkReply::NoError);
        QVERIFY(again.body.startsWith("\x89PNG"));
    }
};

int main(int argc, char **argv)
{
    // Comes before any factory is made, because the first case looks for the default cache folder
    // under TestEnvironment::root().
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestPictureCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_picture_cache.moc"
