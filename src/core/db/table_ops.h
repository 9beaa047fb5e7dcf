#pragma once

#include "db/sqlite_db.h"

#include <QStringEncoder>

#include <functional>
#include <optional>
#include <vector>

// Statements every table shares, run on a connection's worker. Table and column names always come from
// the program; values are bound.
namespace TableOps {

using RowSink = std::function<void(const ColumnMap &)>;
// Hands rows to a sink one by one, so that a large batch is turned into column maps as it is written.
using RowEmitter = std::function<void(const RowSink &)>;

// Inserts every row in one transaction: all or nothing. Rows of one column set share one statement.
void insertAll(SqliteDb &db, const QString &table, const RowEmitter &rows);
// Inserts one row (an absent "id" lets the database number it) and returns its row id.
qint64 insertRow(SqliteDb &db, const QString &table, const ColumnMap &row);
// Sets every column of the map in the row whose key column equals the map's value of it.
void updateRow(SqliteDb &db, const QString &table, const QString &keyColumn, const ColumnMap &row);
// "DELETE FROM table WHERE userid=?"
void deleteAccountRows(SqliteDb &db, const QString &table, const QString &accountKey);
// The account's rows of the table with that categoryId (the TOTALROW of a COUNT query).
int countInCategory(SqliteDb &db, const QString &table, const QString &accountKey, const QString &categoryId);
// The term that picks a category's rows: "categoryId=?" with the id appended to `binds`, or, for a copy
// category with an index of its own (Schema::hasCopyIndex, fixed names, never outside input), the id
// written out: SQLite uses a partial index only for a term written as the index's own, never for a bound
// value, and reads the whole table instead (200,000 channels at every heart and play).
QString categoryTerm(const QString &categoryId, QVariantList &binds);
// "DELETE FROM table WHERE id=?"
void deleteById(SqliteDb &db, const QString &table, qint64 rowId);

// Rows of one record type name the same columns, the very same texts: compared by address first.
bool sameKeys(const QStringList &a, const QStringList &b);

// The insert of hundreds of thousands of rows in one go: texts are turned into UTF-8 in buffers kept from
// row to row instead of a new allocation per value, and bound without a copy.
class BulkInsert
{
public:
    BulkInsert(SqliteDb &db, const QString &table, const QStringList &keys);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    void insert(const QVariantList &values);

    // The same value by value, as the QVariant of each would bind (a null QString is an empty text),
    // then step(): records write themselves this way without a QVariant per value.
    void bindNull(int i);
    void bindInt(int i, qint64 v);
    void bindOptInt(int i, const std::optional<qint64> &v);
    void bindDouble(int i, double v);
    void bindText(int i, QStringView s) { text(i, s); }
    void bindOptText(int i, const std::optional<QString> &s);
    // Absent: NULL. The bytes must stay valid until step().
    void bindOptUtf8(int i, std::optional<std::string_view> utf8);
    void step();

private:
    void check(int rc);
    void bind(int i, const QVariant &v);
    void text(int i, QStringView s);

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<QByteArray> m_buffers;
    QStringEncoder m_encoder { QStringEncoder::Utf8, QStringEncoder::Flag::Stateless };
};

} // namespace TableOps
