/*
 * Builds and runs the inserts, updates, deletes and counts that tables share: names are put into
 * the SQL text, values go in through placeholders. Ordinary calls go through SqliteDb or
 * SqlStatement, and insertAll wraps its rows in a transaction of its own. BulkInsert talks to
 * SQLite directly with one statement prepared for its whole life, and opens no transaction itself.
 * Its rows follow a fixed order: bind each column, then step.
 */
#include "db/table_ops.h"

#include "db/schema.h"

#include <sqlite3.h>

#include <memory>

namespace {

QString placeholders(qsizetype n)
{
    // 3 gives "?,?,?," and then "?,?,?". n must be at least 1, since chopped needs a character to
    // remove.
    return QStringLiteral("?,").repeated(n).chopped(1);
}

} // namespace

namespace TableOps {

void insertAll(SqliteDb &db, const QString &table, const RowEmitter &rows)
{
    // An exception from the emitter or an insert leaves before commit(), so the destructor rolls
    // back the rows already written.
    SqlTransaction tx(db);
    std::unique_ptr<SqlStatement> insert;
    QStringList keys;
    rows([&](const ColumnMap &row) {
        // The order of the names counts too: a row with the same columns in another order prepares
        // a new statement, because values are bound by position.
        if (!insert || row.keys() != keys) {
            keys = row.keys();
            insert = std::make_unique<SqlStatement>(db.handle(),
                QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                    .arg(table, keys.join(QLatin1Char(',')), placeholders(keys.size())));
        }
        insert->bindAll(row.values());
        insert->execute();
    });
    // Ends the statement before the commit, so that it is not still open when the transaction
    // closes.
    insert.reset();
    tx.commit();
}

qint64 insertRow(SqliteDb &db, const QString &table, const ColumnMap &row)
{
    db.execute(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                   .arg(table, row.keys().join(QLatin1Char(',')), placeholders(row.keys().size())),
        row.values());
    return db.lastInsertId();
}

void updateRow(SqliteDb &db, const QString &table, const QString &keyColumn, const ColumnMap &row)
{
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < row.keys().size(); ++i) {
        sets << row.keys().at(i) + QStringLiteral("=?");
        binds << row.values().at(i);
    }
    // The key is bound twice, in SET and last for WHERE: {id: 7, name: "x"} with key id gives "SET
    // id=?,name=? WHERE id=?" and binds 7, "x", 7.
    binds << row.value(keyColumn);
    db.execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(table, sets.join(QLatin1Char(',')), keyColumn),
        binds);
}

void deleteAccountRows(SqliteDb &db, const QString &table, const QString &accountKey)
{
    db.execute(QStringLiteral("DELETE FROM %1 WHERE userid=?").arg(table), { accountKey });
}

int countInCategory(SqliteDb &db, const QString &table, const QString &accountKey, const QString &categoryId)
{
    QVariantList binds;
    // Must run before the account key is appended: when the term has a placeholder, it comes first
    // in the SQL.
    const QString term = categoryTerm(categoryId, binds);
    binds << accountKey;
    const auto rows = db.query(
        QStringLiteral("SELECT COUNT(*) AS TOTALROW FROM %1 WHERE %2 AND userid=?").arg(table, term), binds);
    return rows.empty() ? 0 : int(rows.front().value(QStringLiteral("TOTALROW")).toLongLong());
}

QString categoryTerm(const QString &categoryId, QVariantList &binds)
{
    if (Schema::hasCopyIndex(categoryId)) return QStringLiteral("categoryId='%1'").arg(categoryId);
    binds << categoryId;
    return QStringLiteral("categoryId=?");
}

void deleteById(SqliteDb &db, const QString &table, qint64 rowId)
{
    db.execute(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(table), { qlonglong(rowId) });
}

bool sameKeys(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).constData() != b.at(i).constData() && a.at(i) != b.at(i)) return false;
    }
    return true;
}

BulkInsert::BulkInsert(SqliteDb &db, const QString &table, const QStringList &keys)
    : m_db(db.handle())
    , m_buffers(size_t(keys.size()))
{
    const QByteArray sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                               .arg(table, keys.join(QLatin1Char(',')), placeholders(keys.size()))
                               .toUtf8();
    // If this throws, the destructor does not run, but SQLite leaves the statement null when
    // preparing fails, so nothing is left to finalize.
    check(sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr));
}

BulkInsert::~BulkInsert()
{
    sqlite3_finalize(m_stmt);
}

void BulkInsert::insert(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i, values.at(i));
    step();
}

void BulkInsert::step()
{
    check(sqlite3_step(m_stmt));
    // A reset keeps the bindings, so a column not bound again would carry over the previous row's
    // value.
    sqlite3_reset(m_stmt);
}

void BulkInsert::bindNull(int i)
{
    check(sqlite3_bind_null(m_stmt, i + 1));
}

void BulkInsert::bindInt(int i, qint64 v)
{
    check(sqlite3_bind_int64(m_stmt, i + 1, v));
}

void BulkInsert::bindOptInt(int i, const std::optional<qint64> &v)
{
    if (v)
        bindInt(i, *v);
    else
        bindNull(i);
}

void BulkInsert::bindDouble(int i, double v)
{
    check(sqlite3_bind_double(m_stmt, i + 1, v));
}

void BulkInsert::bindOptText(int i, const std::optional<QString> &s)
{
    if (s)
        text(i, *s);
    else
        bindNull(i);
}

void BulkInsert::bindOptUtf8(int i, std::optional<std::string_view> utf8)
{
    if (!utf8) {
        bindNull(i);
        return;
    }
    check(sqlite3_bind_text(m_stmt, i + 1, utf8->data(), int(utf8->size()), SQLITE_STATIC));
}

void BulkInsert::check(int rc)
{
    // Shared by all calls: binding and preparing succeed with SQLITE_OK, stepping with SQLITE_ROW
    // or SQLITE_DONE.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DbError(std::string("bulk insert failed: ") + sqlite3_errmsg(m_db));
}

void BulkInsert::bind(int i, const QVariant &v)
{
    // In Qt 6 a QVariant holding a null QString is not null itself, so it passes this test and is
    // stored as an empty text.
    if (!v.isValid() || v.isNull()) {
        check(sqlite3_bind_null(m_stmt, i + 1));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        check(sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong()));
        return;
    case QMetaType::Double:
        check(sqlite3_bind_double(m_stmt, i + 1, v.toDouble()));
        return;
    case QMetaType::QString:
        text(i, *static_cast<const QString *>(v.constData()));
        return;
    // Types not listed, such as unsigned integers, are stored as their text form.
    default:
        text(i, v.toString());
    }
}

void BulkInsert::text(int i, QStringView s)
{
    QByteArray &buffer = m_buffers[size_t(i)];
    // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
    // units, so 10 units need at most 30 bytes. The buffer never shrinks, so shorter texts later
    // reuse it.
    if (buffer.size() < s.size() * 3) buffer.resize(s.size() * 3);
    // The end pointer gives the length to bind; bytes beyond it may be left from a longer text of
    // an earlier row.
    const char *end = m_encoder.appendToBuffer(buffer.data(), s);
    // Valid until the next bind of this column, which comes after the step.
    check(sqlite3_bind_text(m_stmt, i + 1, buffer.constData(), int(end - buffer.constData()), SQLITE_STATIC));
}

} // namespace TableOps
