#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failed database step. Carries SQLite's own message, never bound values.
class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One row of a query result: column names shared by all rows of the result, values in column order.
// NULL reads as an invalid QVariant; INTEGER as qlonglong, REAL as double, TEXT as QString.
class SqlRow
{
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> names, QVariantList values)
        : m_names(std::move(names))
        , m_values(std::move(values))
    { }
    static SqlRow fromMap(const QVariantMap &map);

    [[nodiscard]] bool contains(const QString &column) const { return indexOf(column) >= 0; }
    [[nodiscard]] QVariant value(const QString &column) const
    {
        const int i = indexOf(column);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    [[nodiscard]] QVariant at(int i) const { return m_values.at(i); }
    [[nodiscard]] int size() const { return int(m_values.size()); }
    [[nodiscard]] const QStringList &names() const { return *m_names; }
    [[nodiscard]] QVariantMap toVariantMap() const;

private:
    [[nodiscard]] int indexOf(const QString &column) const
    {
        return m_names ? int(m_names->indexOf(column)) : -1;
    }
    std::shared_ptr<const QStringList> m_names;
    QVariantList m_values;
};

// An ordered column map: what a record's toMap gives. Order matters for inserts and for comparisons.
class ColumnMap
{
public:
    void insert(const QString &key, const QVariant &value)
    {
        // Room for a whole row at once (tables have at most 25 columns): catalogue batches build a map
        // per row, hundreds of thousands of times.
        if (m_keys.isEmpty()) {
            m_keys.reserve(25);
            m_values.reserve(25);
        }
        m_keys.append(key);
        m_values.append(value);
    }
    [[nodiscard]] const QStringList &keys() const { return m_keys; }
    [[nodiscard]] const QVariantList &values() const { return m_values; }
    [[nodiscard]] QVariant value(const QString &key) const
    {
        const auto i = m_keys.indexOf(key);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    [[nodiscard]] bool contains(const QString &key) const { return m_keys.contains(key); }
    [[nodiscard]] SqlRow toRow() const { return SqlRow(std::make_shared<QStringList>(m_keys), m_values); }

private:
    QStringList m_keys;
    QVariantList m_values;
};

// A prepared statement. Bind by position (1-based in SQLite; here 0-based for convenience).
class SqlStatement
{
public:
    SqlStatement(sqlite3 *db, const QString &sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    void bind(int index, const QVariant &value);
    void bindAll(const QVariantList &values);
    void bindText(int index, const QString &text);
    void bindInt(int index, qint64 value);
    void bindNull(int index);
    // Runs a statement that returns no rows; returns the number of changed rows.
    int execute();
    // Steps once; true while a row is available.
    bool next();
    [[nodiscard]] QVariant column(int i) const;
    // Column reads without a QVariant, for big reads: the storage class (SQLITE_INTEGER ... SQLITE_NULL)
    // and the value as that class. columnText shares repeated texts through `shared` when given.
    [[nodiscard]] int columnType(int i) const;
    [[nodiscard]] qint64 columnInt(int i) const;
    [[nodiscard]] double columnReal(int i) const;
    [[nodiscard]] QString columnText(int i) const;
    // The column's text as SQLite holds it (UTF-8), valid until the next step or reset.
    [[nodiscard]] std::string_view columnUtf8(int i) const;
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int i) const;
    void reset();

private:
    void check(int rc, const char *what);
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// A connection to one database file, used by one thread at a time.
class SqliteDb
{
public:
    explicit SqliteDb(const QString &path);
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    void exec(const QString &sql);
    int execute(const QString &sql, const QVariantList &binds = {});
    [[nodiscard]] std::vector<SqlRow> query(const QString &sql, const QVariantList &binds = {});
    [[nodiscard]] QVariant scalar(const QString &sql, const QVariantList &binds = {});
    [[nodiscard]] qint64 lastInsertId() const;
    [[nodiscard]] sqlite3 *handle() const { return m_db; }
    [[nodiscard]] QString path() const { return m_path; }

    // How a connection keeps its changes safe until they are committed: a write-ahead log with
    // synchronous=NORMAL (the program's choice), or the rollback journal (kept for the benchmark that
    // compares the two). Applies to connections opened afterwards.
    enum class Journal { WriteAhead, Rollback };
    static void setJournal(Journal journal);

    // The log's pages are copied back into the database file (a checkpoint) once it holds 1000 of them.
    // By default that happens inside the commit that filled it. Deferred, the commit only notes it
    // (checkpointDue()) and the owner runs checkpointIfDue() when nothing waits on the connection: after
    // a catalogue write the copy took a tenth of the download the user waits for. A log grown past 16,000
    // pages is copied at its commit all the same, so that it never grows without bound.
    void deferCheckpoints() { m_deferCheckpoints = true; }
    [[nodiscard]] bool checkpointDue() const { return m_checkpointDue; }
    void checkpointIfDue();

private:
    static int walCommitted(void *self, sqlite3 *db, const char *name, int pages);

    sqlite3 *m_db = nullptr;
    QString m_path;
    bool m_deferCheckpoints = false;
    bool m_checkpointDue = false;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when left without commit (an exception on the way).
class SqlTransaction
{
public:
    explicit SqlTransaction(SqliteDb &db);
    ~SqlTransaction();
    void commit();

private:
    SqliteDb &m_db;
    bool m_done = false;
};
