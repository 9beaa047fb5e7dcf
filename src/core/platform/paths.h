#pragma once

#include <QString>

namespace Paths {
// The per-user documents folder (created when missing).
QString documentsDir();
// The database file: zentora.db in the documents folder.
QString databaseFile();
// The app's private data folder (the key file lives here when no secret store answers).
QString appDataDir();
} // namespace Paths
