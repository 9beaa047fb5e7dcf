/*
 * Takes the program from its command line to the point where windows can be created. The command
 * line is parsed twice with the same option set: beforeApplication() handles help and version
 * without a graphical application, and prepare() does the full parse once Qt has removed its own
 * options. prepare() then sets up logging before checking the database, so that a failure there
 * can reach the log file as well as the desktop.
 */
#include "startup.h"

#include "db/database_check.h"
#include "platform/log_file.h"
#include "platform/user_folders.h"
#include "state/database_helper.h"

#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "zentora.startup", QtInfoMsg)

namespace Startup {
namespace {

const QString kVerbose = QStringLiteral("verbose");

// Shared by both parsers, so an option added here is known to the early parse as well as the full
// one.
void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Zentora, a player for live TV, movies and series from IPTV providers.\n\n"
        "Its log is zentora.log in $XDG_STATE_HOME/zentora (by default ~/.local/state/zentora)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        QCommandLineOption(kVerbose, QStringLiteral("Write debug lines to the console and the log.")));
}

// A launcher shows no console: say it where the user looks. Without a notification service this
// does nothing.
void notifyDesktop(const QString &summary, const QString &body)
{
    // The arguments must match the Notify signature in order and type, hence the explicit uint and
    // int: 0 replaces no earlier notification, and -1 leaves the display time to the notification
    // service.
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    message << QStringLiteral("Zentora") << uint(0) << QStringLiteral(ZENTORA_APP_ID) << summary << body
            << QStringList() << QVariantMap() << int(-1);
    // Blocks for at most three seconds, and the reply is ignored, so a failed call changes nothing
    // for the caller.
    QDBusConnection::sessionBus().call(message, QDBus::Block, 3000);
}

} // namespace

void beforeApplication(int argc, char **argv)
{
    // The name and version are set before any parsing because the help and version texts print
    // them.
    QCoreApplication::setApplicationName(QStringLiteral("Zentora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Zentora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZENTORA_VERSION));
    // Wayland compositors and docks match the window to its launcher entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZENTORA_APP_ID));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    describe(parser);
    // Qt's own options are not known here and make the parse fail; the full parse after the
    // application object exists answers those command lines.
    if (!parser.parse(arguments)) return;
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"))) {
        // QCoreApplication loads no platform plugin, so this works without a display. It is
        // created only on this path, which ends in process(), because main() makes the real
        // application object later.
        QCoreApplication console(argc, argv);
        parser.process(console); // prints and exits
    }
}

int prepare(QGuiApplication &app)
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    const bool verbose = parser.isSet(kVerbose);
    // Rules set in QT_LOGGING_RULES still win over these.
    QLoggingCategory::setFilterRules(verbose ? QStringLiteral("zentora.*.debug=true\ndefault.debug=true")
                                             : QStringLiteral("*.debug=false"));
    // A log file that cannot be opened only causes a warning; startup goes on.
    if (!LogFile::install(UserFolders::state()))
        qCWarning(lcStartup).noquote() << "cannot write the log file in" << UserFolders::state();
    qCInfo(lcStartup).noquote() << "Zentora" << QCoreApplication::applicationVersion() << "started; log"
                                << LogFile::path();

    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral(ZENTORA_APP_ID), QIcon(QStringLiteral(":/icons/zentora.svg"))));

    const QString database = DbHelper::databasePath();
    qCDebug(lcStartup).noquote() << "the database is" << database;
    // An empty string means the database is usable; otherwise it is the reason shown to the user.
    const QString problem = databaseProblem(database);
    if (!problem.isEmpty()) {
        // Both values go into one arg() call, so a "%1" inside the path is not taken for a
        // placeholder.
        const QString text = QStringLiteral("Zentora cannot use its database %1 (%2). Check that its folder "
                                            "can be written and that the disk has free space.")
                                 .arg(database, problem);
        // Logged first, since the notification may block or never appear.
        qCCritical(lcStartup).noquote() << text;
        notifyDesktop(QStringLiteral("Zentora cannot start"), text);
        return kDatabaseUnusable;
    }
    return 0;
}

} // namespace Startup
