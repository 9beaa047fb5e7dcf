// Shared by the suites that look at what is stored: a fresh database file per test, the bytes a file
// holds at rest, and accounts written straight to the database as a login would leave them.
#pragma once

#include "state/database_helper.h"
#include "test_environment.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace StoredData {

// Each test gets its own database file, named after it; returns its path.
inline QString freshDatabase(const QString &name)
{
    const QString dir = TestEnvironment::root() + QStringLiteral("/db");
    QDir().mkpath(dir);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString path = dir + QLatin1Char('/') + file + QStringLiteral(".db");
    QFile::remove(path);
    DbHelper::setDatabasePath(path);
    return path;
}

// A file's bytes; for a database also what its write-ahead log holds (committed pages may still sit
// there).
inline QByteArray fileBytes(const QString &path)
{
    QByteArray all;
    for (const QString &p : { path, path + QStringLiteral("-wal") }) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
}

// An account of `user` on `server` as a login leaves it (the password is the user name unless given).
inline UserModel storedAccount(
    const QString &user, const QString &server, int loggedIn = 1, const QString &password = QString())
{
    UserInfo u;
    u.recordid = user + server;
    u.nickName = QString();
    u.username = user;
    u.password = password.isNull() ? user : password;
    u.message = QString();
    u.auth = 1;
    u.status = QStringLiteral("Active");
    u.isTrial = QStringLiteral("0");
    u.activeCons = QStringLiteral("0");
    u.maxConnections = QStringLiteral("1");
    u.isLogedin = loggedIn;
    ServerInfo s;
    s.recordid = u.recordid;
    s.serverurl = server;
    s.url = QStringLiteral("127.0.0.1");
    s.port = QStringLiteral("80");
    s.httpsPort = s.serverProtocol = s.rtmpPort = s.timezone = s.timeNow = QString();
    s.timestampNow = 0;
    UserModel m;
    m.userInfo = u;
    m.serverInfo = s;
    return m;
}

inline void store(const QList<UserModel> &accounts)
{
    DbHelper db;
    for (const UserModel &m : accounts)
        wait(db.insertUser(m));
}

inline QList<UserInfo> storedUsers()
{
    DbHelper db;
    return wait(db.getUsersInfo());
}

} // namespace StoredData
