#pragma once

class QGuiApplication;

// What happens before the first window: the program's name and version, the command line, the logging
// rules, the log file, the window icon, and the check that the database can be used.
namespace Startup {

// The exit code when the database cannot be used (EX_CANTCREAT of sysexits.h).
constexpr int kDatabaseUnusable = 73;

// Before the application object exists. Names the program, and answers --help and --version (then
// ends the program with 0) so that they work where there is no display.
void beforeApplication(int argc, char **argv);

// After the application object, which has taken Qt's own options (-platform, -style, ...) away. Reads
// the remaining options (an unknown one ends the program with a message and 1), sets the logging
// rules (--verbose adds the debug lines), opens the log file, sets the window icon and checks the
// database. Returns 0 to go on, or the exit code after a message on the console, in the log and as a
// desktop notification.
[[nodiscard]] int prepare(QGuiApplication &app);

} // namespace Startup
