// The demo player-API server as a child process of a test.
//
//   DemoServer server({"--fault", "get_live_streams=500"});
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   QNetworkRequest request(QUrl(server.baseUrl() + "/player_api.php?username=demo&password=demo"));
//
// The server listens on a free port of 127.0.0.1 and keeps generated media in
// TestEnvironment::demoMediaDir(), shared by all tests. The destructor stops it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class DemoServer
{
public:
    // `arguments` are added to the server's command line (see demo-server/README.md), e.g.
    // {"--live", "5000"} or {"--replay", QStringLiteral(ZENTORA_TEST_DATA) + "/replay/tnt"}.
    explicit DemoServer(const QStringList &arguments = {});
    ~DemoServer();
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    // Starts the server and waits until it listens. False (see errorString()) when it did not
    // start in time. Media are generated later, on first request.
    bool start(int timeoutMs = 20000);
    // Sends SIGTERM and waits for the exit; true when it exited cleanly with status 0.
    bool stop(int timeoutMs = 10000);

    bool isRunning() const;
    int port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QString errorString() const { return m_error; }
    // The server's request log so far (one line per request, passwords shown as ***).
    QString log() const;

    static QString program(); // path of zentora-demo-server
    // An address of 127.0.0.1 where nothing listens.
    static QString deadAddress();

private:
    QStringList m_arguments;
    QProcess m_process;
    QString m_logPath;
    QString m_error;
    int m_port = 0;
};
