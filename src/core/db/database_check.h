#pragma once

#include <QString>

// Why the database file at `path` cannot be used ("" when it can). The file is opened (created when
// missing), read, and written once with no visible change, so a folder that cannot be written, a
// read-only file, a full disk or a file that is not a database shows at start-up, with SQLite's
// reason, instead of as failed saves later.
[[nodiscard]] QString databaseProblem(const QString &path);
