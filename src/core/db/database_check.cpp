#include "db/database_check.h"

#include "db/sqlite_db.h"

QString databaseProblem(const QString &path)
{
    try {
        SqliteDb db(path);
        // Reads the header: a file that is not a database fails here.
        const qlonglong version = db.scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
        // Writing the header's user version back unchanged is a real commit: it needs the journal next
        // to the file, a writable file and free space, and leaves the tables as they were.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        return {};
    } catch (const DbError &error) {
        return QString::fromStdString(error.what());
    }
}
