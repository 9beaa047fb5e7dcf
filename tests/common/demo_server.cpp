/*
 * Runs the demo server program as a child process and learns its address from the first line it
 * prints, which holds the port number. A successful start() has to come before baseUrl() is of
 * use. The port stays stored after stop(), so isRunning() asks for the process state as well. The
 * request log travels through a file that the child writes, log() reads and the destructor
 * deletes.
 */
#include "demo_server.h"

#include <csignal>
#include <sys/prctl.h>

#include "test_environment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <atomic>

DemoServer::DemoServer(const QStringList &arguments)
    : m_arguments(arguments)
{ }

DemoServer::~DemoServer()
{
    // Stopped first, so the child is no longer writing when its log is removed.
    stop();
    if (!m_logPath.isEmpty()) {
        QFile::remove(m_logPath);
    }
}

QString DemoServer::program()
{
    return QStringLiteral(ZENTORA_DEMO_SERVER);
}

bool DemoServer::start(int timeoutMs)
{
    if (isRunning()) {
        return true;
    }
    static std::atomic<int> counter { 0 };
    // The request log goes to a file: a test that does not read the server's stdout while it
    // waits on something else would otherwise fill the pipe and stall the server.
    const QString folder = TestEnvironment::root().isEmpty() ? QDir::tempPath() : TestEnvironment::root();
    // The process id separates test programs running at once, the counter several servers within
    // one: the first in process 4321 logs to demo-server-4321-1.log.
    m_logPath = QStringLiteral("%1/demo-server-%2-%3.log")
                    .arg(folder)
                    .arg(QCoreApplication::applicationPid())
                    .arg(++counter);
    QFile::remove(m_logPath);

    // Port 0 lets the system pick a free port, which is why the server has to report it.
    QStringList arguments = { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--media-dir"),
        TestEnvironment::demoMediaDir(), QStringLiteral("--log"), m_logPath };
    arguments += m_arguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server's errors reach the test's output; Qt's own debug chatter does not.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    m_process.setProcessEnvironment(environment);
    // The server shares the test's error output: it must not outlive a test that ends abruptly, or
    // CTest would wait on that output until its time-out.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The modifier above runs in the child just before the program is loaded. Linux ties the
    // signal to the thread that started the child, so that thread must live as long as the server
    // is needed.
    m_process.start(program(), arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program(), m_process.errorString());
        return false;
    }
    // A new allowance: with the time spent on starting the process, a call may take up to about
    // twice timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    // Waits for a whole line, so a port that has only partly arrived is never parsed.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_error = QStringLiteral("the demo server did not report its port (arguments: %1)")
                          .arg(arguments.join(QLatin1Char(' ')));
            m_process.kill();
            m_process.waitForFinished();
            return false;
        }
        // Short waits, between 1 and 100 ms, let the loop notice a dead server or the deadline
        // soon.
        m_process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
    }
    bool ok = false;
    m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt(&ok);
    if (!ok || m_port <= 0) {
        m_error = QStringLiteral("the demo server printed no port");
        m_process.kill();
        m_process.waitForFinished();
        // Clears a negative number too, so baseUrl() stays empty after a failed start.
        m_port = 0;
        return false;
    }
    return true;
}

bool DemoServer::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning) {
        // Reports how the last run ended; a process that was never started counts as a clean exit.
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished();
        return false;
    }
    // A server that dies from the signal instead of handling it counts as crashed, which gives
    // false.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool DemoServer::isRunning() const
{
    return m_port > 0 && m_process.state() == QProcess::Running;
}

QString DemoServer::baseUrl() const
{
    return m_port > 0 ? QStringLiteral("http://127.0.0.1:%1").arg(m_port) : QString();
}

QString DemoServer::log() const
{
    QFile file(m_logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString DemoServer::deadAddress()
{
    QTcpServer probe;
    // Without a port argument the system assigns a free one; closing the probe leaves that port
    // with no listener.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
