#include "platform/log_file.h"
#include "test_environment.h"
#include "util/redact.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

namespace {
Q_LOGGING_CATEGORY(lcTest, "zentora.test")

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

// One process, one log: the cases run in order on the same file.
class TestLogFile : public QObject
{
    Q_OBJECT
    QTemporaryDir m_folder;
    const LogFile::Limits m_limits { 2000, 3 };

private Q_SLOTS:
    void initTestCase()
    {
        // What was there before stays: the next run appends.
        QFile earlier(m_folder.filePath(QStringLiteral("zentora.log")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("a line of the run before\n");
        earlier.close();
        QVERIFY(LogFile::install(m_folder.path(), m_limits));
        QCOMPARE(LogFile::path(), m_folder.filePath(QStringLiteral("zentora.log")));
    }

    // The file gets what the console gets, and no more of the password than the console does.
    void linesAreRedactedAndMarked()
    {
        Redact::addSecret(QStringLiteral("s3cr3t-Pass"));
        qCWarning(lcTest) << "request http://host/player_api.php?username=u&password=s3cr3t-Pass&action=x";
        qCInfo(lcTest) << "typed s3cr3t-Pass in the field";
        qCInfo(lcTest) << "stream http://host/live/user/s3cr3t-Pass/7.ts";
        const QString log = readAll(LogFile::path());
        QVERIFY(log.startsWith(QLatin1String("a line of the run before\n")));
        QVERIFY(!log.contains(QLatin1String("s3cr3t")));
        QVERIFY(log.contains(QLatin1String(
            "warning zentora.test: request http://host/player_api.php?username=u&password=***")));
        QVERIFY(log.contains(QLatin1String("/live/user/***/7.ts")));
    }

    // Writing far past the limit leaves the newest lines in zentora.log, the ones before in .1 and .2,
    // and nothing older: at most three files, none much over the limit.
    void rotatesAndKeepsThreeFiles()
    {
        for (int i = 0; i < 200; ++i)
            qCInfo(lcTest, "line %03d of a long run", i);
        const QDir folder(m_folder.path());
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
            QStringList({ QStringLiteral("zentora.log"), QStringLiteral("zentora.log.1"),
                QStringLiteral("zentora.log.2") }));
        for (const QString &name : folder.entryList(QDir::Files))
            QVERIFY2(QFileInfo(folder.filePath(name)).size() <= m_limits.maxBytes, qPrintable(name));
        const QString newest = readAll(folder.filePath(QStringLiteral("zentora.log")));
        const QString previous = readAll(folder.filePath(QStringLiteral("zentora.log.1")));
        QVERIFY(newest.contains(QLatin1String("line 199 ")));
        QVERIFY(!newest.contains(QLatin1String("line 000 ")));
        // The copies follow each other without a gap.
        const int firstNewest = newest.section(QLatin1String("line "), 1, 1).left(3).toInt();
        QVERIFY(previous.contains(QStringLiteral("line %1 ").arg(firstNewest - 1, 3, 10, QLatin1Char('0'))));
        QVERIFY(
            !readAll(folder.filePath(QStringLiteral("zentora.log.2"))).contains(QLatin1String("run before")));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestLogFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_log_file.moc"
