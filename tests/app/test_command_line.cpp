/*
 * Starts the built program as a child process, each time with a temporary home folder, and judges
 * it from outside by its exit code, its console output and its log file. The run() helper builds
 * the child's environment, waits for the end and hands back what was collected; the test slots
 * prepare the home first and compare afterwards. Two slots take their cases from the rows of their
 * _data() partners. One covers options that are answered at once, the other a database that cannot
 * be used. The last slot shares one home between two runs to see how the log grows.
 */
#include "db/sqlite_db.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The exit code expected of the program when it cannot use its database; two slots compare against
// it, so it must change together with the program's own value.
constexpr int kDatabaseUnusable = 73;

// The outcome of one child process. run() fills it by position, so the order of the fields
// matters.
struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// Runs the installed program's binary with a home of its own and no session bus (no notification
// reaches the desktop of whoever runs the tests).
Run run(const QString &home, const QStringList &arguments,
    const QString &platform = QStringLiteral("offscreen"), const QStringList &extraEnvironment = {},
    bool fullDisk = false)
{
    // Starts empty instead of from the caller's environment, so a variable such as XDG_STATE_HOME
    // set on the tester's machine cannot move the log away from the home under test.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("ZENTORA_NO_KEYCHAIN"), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    // Each entry is NAME=value, split at the first "=" only, so a value may hold further ones;
    // "DISPLAY=" gives DISPLAY an empty value. Inserted last, an entry replaces a default of the
    // same name.
    for (const QString &variable : extraEnvironment)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    if (fullDisk) {
        // No file may grow: every write that needs space fails as on a full disk.
        process.setChildProcessModifier([] {
            // The signal's default action would end the process at the first write beyond the
            // limit. Ignored, which stays in force across exec, it lets the write fail with an
            // error the program can handle. The limit covers files but not pipes, so console
            // output still arrives.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit none { 0, 0 };
            setrlimit(RLIMIT_FSIZE, &none);
        });
    }
    process.start(QStringLiteral(ZENTORA_APP_BINARY), arguments);
    // A run that hangs for a minute is killed and then reports CrashExit, which fails the slots
    // that compare the status with NormalExit.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    return { process.exitCode(), process.exitStatus(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError()) };
}

QString readAll(const QString &path)
{
    // A file that is missing or cannot be opened reads as empty text, so the caller's check on the
    // content fails rather than this function.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // where the text is expected: "out" or "err"
        QTest::addColumn<QStringList>("texts");
        // Under the X11 platform with no X server: --help and --version must not need a display.
        const QString noDisplay = QStringLiteral("xcb");
        // The expected text includes the line end, so a version printed with anything after it
        // does not match.
        QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << noDisplay << 0
                                   << QStringLiteral("out")
                                   << QStringList { QStringLiteral("Zentora " ZENTORA_VERSION "\n") };
        QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << noDisplay << 0
                                << QStringLiteral("out")
                                << QStringList { QStringLiteral("Usage:"), QStringLiteral("--verbose"),
                                       QStringLiteral("--version"), QStringLiteral("zentora.log") };
        QTest::newRow("-h") << QStringList { QStringLiteral("-h") } << noDisplay << 0 << QStringLiteral("out")
                            << QStringList { QStringLiteral("--verbose") };
        QTest::newRow("unknown option")
            << QStringList { QStringLiteral("--bogus") } << QStringLiteral("offscreen") << 1
            << QStringLiteral("err") << QStringList { QStringLiteral("Unknown option 'bogus'") };
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QStringList, texts);
        QTemporaryDir home;
        const Run result = run(home.path(), arguments, platform, { QStringLiteral("DISPLAY=") });
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.exitCode, exitCode);
        const QString text = output == QLatin1String("out") ? result.out : result.err;
        for (const QString &expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(text));
    }

    void unusableDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("logged");
        // The kind selects the setup steps in unusableDatabase(); logged says whether the message
        // must also be found in the log file.
        QTest::newRow("documents folder is a file") << QStringLiteral("folder-is-file") << true;
        QTest::newRow("database is a folder") << QStringLiteral("database-is-folder") << true;
        QTest::newRow("not a database") << QStringLiteral("garbage") << true;
        // The log file cannot grow either: the message still reaches the console.
        QTest::newRow("full disk") << QStringLiteral("full-disk") << false;
        QTest::newRow("read-only folder") << QStringLiteral("read-only-folder") << true;
        QTest::newRow("read-only database") << QStringLiteral("read-only-file") << true;
    }

    // No crash and no window: a message that names the file and the reason, in the console and the log,
    // and an exit code a script can tell from others.
    void unusableDatabase()
    {
        QFETCH(QString, kind);
        QFETCH(bool, logged);
        if (kind.startsWith(QLatin1String("read-only")) && geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        QTemporaryDir home;
        const QString documents = home.path() + QStringLiteral("/Documents");
        const QString database = documents + QStringLiteral("/zentora.db");
        if (kind == QLatin1String("folder-is-file")) {
            QFile file(documents);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(documents));
        }
        if (kind == QLatin1String("database-is-folder")) QVERIFY(QDir().mkpath(database));
        if (kind == QLatin1String("garbage")) {
            QFile file(database);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 32 bytes repeated 200 times make 6400. The content matters, since SQLite takes an
            // empty file for a new database.
            file.write(QByteArray("not a database, whatever it was ").repeated(200));
        }
        // Made while the file can still be written; the temporary object is destroyed at the end
        // of this statement, before the write permission is taken away below.
        if (kind == QLatin1String("read-only-file"))
            SqliteDb(database).exec(QStringLiteral("CREATE TABLE t(x)"));
        // The execute bit stays so that paths inside the folder can still be reached; without the
        // write bit no database can be created there.
        if (kind == QLatin1String("read-only-folder"))
            QFile::setPermissions(documents, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (kind == QLatin1String("read-only-file")) QFile::setPermissions(database, QFileDevice::ReadOwner);

        const Run result
            = run(home.path(), {}, QStringLiteral("offscreen"), {}, kind == QLatin1String("full-disk"));
        // Comes before the checks because a failed one returns from the slot at once, and the
        // temporary home can only be removed when its folder is writable again.
        QFile::setPermissions(
            documents, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(result.status, QProcess::NormalExit);
        QCOMPARE(result.exitCode, kDatabaseUnusable);
        const QString message = QStringLiteral("Zentora cannot use its database ") + database;
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        const QString log = readAll(home.path() + QStringLiteral("/.local/state/zentora/zentora.log"));
        if (logged) QVERIFY2(log.contains(message), qPrintable(log));
    }

    // The log is in the state folder the environment names, keeps every run, and has debug lines only
    // with --verbose.
    void logKeepsRunsAndVerboseAddsDebugLines()
    {
        QTemporaryDir home;
        QFile blocker(home.path() + QStringLiteral("/Documents")); // a quick run: the database is unusable
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const QStringList environment { QStringLiteral("XDG_STATE_HOME=") + home.path()
            + QStringLiteral("/state") };

        // The quiet run must come first: the checks below rely on the verbose run being the later
        // one in the shared log.
        const Run quiet = run(home.path(), {}, QStringLiteral("offscreen"), environment);
        const Run verbose
            = run(home.path(), { QStringLiteral("--verbose") }, QStringLiteral("offscreen"), environment);
        QCOMPARE(quiet.exitCode, kDatabaseUnusable);
        QCOMPARE(verbose.exitCode, kDatabaseUnusable);
        const QString debugLine = QStringLiteral("the database is ");
        QVERIFY(!quiet.err.contains(debugLine));
        QVERIFY(verbose.err.contains(debugLine));

        const QString log = readAll(home.path() + QStringLiteral("/state/zentora/zentora.log"));
        QCOMPARE(log.count(QStringLiteral("Zentora " ZENTORA_VERSION " started")), 2);
        // Two start lines show that the second run appended. The single debug line, placed after
        // the last start line, must then come from the verbose run and not from the quiet one.
        QCOMPARE(log.count(debugLine), 1);
        QVERIFY(log.indexOf(debugLine) > log.lastIndexOf(QStringLiteral(" started")));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment::isolate();
    // A core application is enough here, as the graphical part runs only in the child process.
    QCoreApplication app(argc, argv);
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_command_line.moc"
