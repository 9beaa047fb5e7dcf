// Shared by the catalogue suites: a fresh database file per test, the active account pointed at a demo
// server, and readers of what is stored.
#pragma once

#include "demo_server.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "stored_data.h"
#include "test_environment.h"
#include "wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace CatalogueFixture {

using ::wait;

inline QString dataPath(const QString &relative)
{
    return QStringLiteral(ZENTORA_TEST_DATA) + QLatin1Char('/') + relative;
}

using StoredData::fileBytes;
using StoredData::freshDatabase;

// Makes the account user/user on the server the active one, with the server's guide as guide source.
inline QString activate(const QString &baseUrl, const QString &user = QStringLiteral("demo"))
{
    auto &g = GlobalMethodsVarialbles::instance();
    UserInfo u;
    u.recordid = accountKey(user, baseUrl);
    u.username = user;
    u.password = user;
    g.userInfo = u;
    ServerInfo s;
    s.recordid = u.recordid;
    s.serverurl = baseUrl;
    g.serverInfo = s;
    g.epgSourceUrl
        = baseUrl + QStringLiteral("/xmltv.php?username=") + user + QStringLiteral("&password=") + user;
    g.defaultEpgSource = EpgSource();
    return *u.recordid;
}

inline QString activeKey()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

// Rows of a query as maps (a private connection, as another screen would have).
inline QList<QVariantMap> query(const QString &sql, const QVariantList &binds = {})
{
    DbHelper probe;
    const auto rows = wait(probe.db().run([sql, binds](SqliteDb &db) { return db.query(sql, binds); }));
    QList<QVariantMap> out;
    for (const SqlRow &r : rows)
        out.append(r.toVariantMap());
    return out;
}

inline void exec(const QString &sql, const QVariantList &binds = {})
{
    DbHelper probe;
    wait(probe.db().run([sql, binds](SqliteDb &db) { db.execute(sql, binds); }));
}

inline qint64 count(
    const QString &table, const QString &where = QStringLiteral("1"), const QVariantList &binds = {})
{
    return query(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where), binds)
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

// Everything a table holds, in row order, for "nothing changed" comparisons.
inline QList<QVariantMap> dump(const QString &table)
{
    return query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
}

template<typename Record> QList<Record> stored(const QString &table, const QString &key)
{
    DbHelper probe;
    return wait(probe.readCatalogue<Record>(table, key));
}

// A replay folder of its own: files named after the actions they answer.
inline QString replayDir(const QString &name, const QList<std::pair<QString, QByteArray>> &files)
{
    const QString dir = TestEnvironment::root() + QStringLiteral("/replay-") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (const auto &[file, bytes] : files) {
        QFile f(dir + QLatin1Char('/') + file);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(f.fileName()));
        f.write(bytes);
    }
    return dir;
}

} // namespace CatalogueFixture
