#pragma once

#include <QString>

// The log file: every message the process lets through (see the logging rules), with the password
// blanked as on the console (util/redact), appended to zentora.log. When the file would pass its size
// it becomes zentora.log.1, the older ones move up one and the oldest goes, so the log never takes more
// than maxFiles × maxBytes.
namespace LogFile {

struct Limits
{
    qint64 maxBytes = 1024 * 1024;
    int maxFiles = 3; // zentora.log and its older copies
};

// Opens zentora.log in `folder` and installs the message handler that writes every message there and
// then hands it on to the handler installed before (the console). False, and nothing installed, when
// the file cannot be opened: the console goes on alone. Call once per process.
bool install(const QString &folder, Limits limits = {});
// The file written to ("" before install()).
QString path();

} // namespace LogFile
