/*
 * Wraps SQLite's C interface in classes that free their handles and turn error codes into DbError.
 * SqliteDb opens the file and sets its journal; its query helpers prepare a SqlStatement, bind the
 * values, step it and copy the results out before the statement is finalized. In write-ahead mode
 * a commit hook decides whether the log is copied back at once or left for checkpointIfDue().
 * SqlTransaction groups writes and undoes them unless commit() succeeded.
 */
#include "db/sqlite_db.h"

#include <sqlite3.h>

#include <atomic>

SqlRow SqlRow::fromMap(const QVariantMap &map)
{
    // keys() and values() both follow the map's key order, so a name and its value share an index.
    return SqlRow(std::make_shared<QStringList>(map.keys()), map.values());
}

// When two columns have the same name, the later one's value replaces the earlier one's.
QVariantMap SqlRow::toVariantMap() const
{
    QVariantMap map;
    for (int i = 0; i < m_values.size(); ++i)
        map.insert(m_names->at(i), m_values.at(i));
    return map;
}

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    // When preparing fails, SQLite leaves the statement null, so nothing leaks although a throwing
    // constructor skips the destructor.
    check(sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr), "prepare");
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqlStatement::check(int rc, const char *what)
{
    // A step reports success as ROW or DONE rather than OK, so all three pass. The message belongs
    // to the connection's latest call and must be read before another one.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DbError(QStringLiteral("%1 failed: %2")
                          .arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(m_db)))
                          .toStdString());
}

void SqlStatement::bindText(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Indexes here count from 0 and SQLite's from 1. SQLITE_TRANSIENT makes SQLite take its own
    // copy, since `utf8` is gone when this returns.
    check(sqlite3_bind_text(m_stmt, index + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), "bind");
}

void SqlStatement::bindInt(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index + 1, value), "bind");
}

void SqlStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index + 1), "bind");
}

// Chooses SQLite's storage type from the variant's type: a bool goes in as integer 0 or 1, an
// invalid variant as NULL, and a type without a case as its text.
void SqlStatement::bind(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        check(sqlite3_bind_double(m_stmt, index + 1, value.toDouble()), "bind");
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        check(sqlite3_bind_blob(m_stmt, index + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT),
            "bind");
        break;
    }
    default:
        bindText(index, value.toString());
    }
}

void SqlStatement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i, values.at(i));
}

// For statements whose rows are not wanted: it steps once, then resets and clears the bindings so
// that the statement can be bound and run again. The count is that of the connection's latest
// INSERT, UPDATE or DELETE, so after another kind of statement it is an older one.
int SqlStatement::execute()
{
    const int rc = sqlite3_step(m_stmt);
    check(rc, "step");
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return sqlite3_changes(m_db);
}

bool SqlStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    check(rc, "step");
    return rc == SQLITE_ROW;
}

int SqlStatement::columnType(int i) const
{
    return sqlite3_column_type(m_stmt, i);
}

qint64 SqlStatement::columnInt(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

double SqlStatement::columnReal(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}

QString SqlStatement::columnText(int i) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    // The length is asked for after the text, because fetching the text may convert the value and
    // so change its byte count.
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
}

// Returns a view into SQLite's own memory, without a copy: it must be used before the next step,
// reset or destruction of the statement. NULL gives an empty view.
std::string_view SqlStatement::columnUtf8(int i) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return std::string_view(text ? text : "", size_t(sqlite3_column_bytes(m_stmt, i)));
}

void SqlStatement::reset()
{
    sqlite3_reset(m_stmt);
    // A reset alone keeps the old values bound, and a parameter not bound again would reuse them.
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqlStatement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

// Goes by the type stored in this row, not the column's declared one, so one column can give
// different variant types from row to row. NULL becomes an invalid variant, which bind() writes as
// NULL again.
QVariant SqlStatement::column(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)), sqlite3_column_bytes(m_stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(
            static_cast<const char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i)));
    default:
        return QVariant();
    }
}

namespace {
std::atomic<SqliteDb::Journal> &journalSetting()
{
    // Atomic because connections may be opened on several worker threads while reading it.
    static std::atomic<SqliteDb::Journal> setting { SqliteDb::Journal::WriteAhead };
    return setting;
}
} // namespace

SqliteDb::SqliteDb(const QString &path)
    : m_path(path)
{
    // A connection belongs to one worker thread (DbConnection), so SQLite's own per-call locking is not
    // needed: it took a quarter of the time of reading a million guide rows.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        // A failed open can still leave a handle, and the destructor does not run after a throw
        // here, so it is closed by hand once its message has been copied.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(QStringLiteral("cannot open database: %1").arg(msg).toStdString());
    }
    // Several connections (one per DbHelper) share the file: wait for a writer instead of failing at once.
    sqlite3_busy_timeout(m_db, 30000);
    // A write-ahead log: readers (the lists on screen) go on while a catalogue or guide is written, and a
    // commit costs no sync of the database file. A process killed at any point loses only the
    // transaction it was in; synchronous=NORMAL gives up, on a power cut, the last commits, never the
    // file's integrity. A failure here (not a database, read-only folder) shows at the first statement.
    if (journalSetting() == Journal::WriteAhead) {
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_wal_hook(m_db, &SqliteDb::walCommitted, this);
    } else {
        sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
}

// Called by SQLite after a commit to the log, with the log's size in pages. With deferral on, 900
// pages do nothing, 1200 only mark a checkpoint as due, and 16000 run it within the commit so that
// steady writing cannot postpone it for good. With deferral off it runs from 1000 pages.
int SqliteDb::walCommitted(void *self, sqlite3 *db, const char *name, int pages)
{
    // SQLite's own threshold (its default hook, which this one replaces).
    constexpr int kCheckpointPages = 1000, kMostDeferredPages = 16000;
    if (pages < kCheckpointPages) return SQLITE_OK;
    auto *me = static_cast<SqliteDb *>(self);
    if (me->m_deferCheckpoints && pages < kMostDeferredPages) {
        me->m_checkpointDue = true;
    } else {
        me->m_checkpointDue = false;
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return SQLITE_OK;
}

void SqliteDb::checkpointIfDue()
{
    if (!m_checkpointDue) return;
    m_checkpointDue = false;
    // Passive, as SQLite's own: it copies what no reader still needs and never waits for one. A failure
    // leaves the pages in the log, where they are as safe; the next commit asks again.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Affects only connections opened afterwards, as the constructor alone reads the setting.
void SqliteDb::setJournal(Journal journal)
{
    journalSetting() = journal;
}

SqliteDb::~SqliteDb()
{
    sqlite3_close_v2(m_db);
}

// Runs every statement in the text, stopping at the first failure; those before it keep their
// effect unless a transaction encloses them.
void SqliteDb::exec(const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied first, because the next line frees SQLite's message.
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw DbError(msg.toStdString());
    }
}

int SqliteDb::execute(const QString &sql, const QVariantList &binds)
{
    SqlStatement st(m_db, sql);
    st.bindAll(binds);
    return st.execute();
}

std::vector<SqlRow> SqliteDb::query(const QString &sql, const QVariantList &binds)
{
    SqlStatement st(m_db, sql);
    st.bindAll(binds);
    std::vector<SqlRow> rows;
    // The names are read at the first row and shared by all rows, so a thousand rows hold one list
    // of names. Without rows it is never made.
    std::shared_ptr<QStringList> names;
    while (st.next()) {
        const int n = st.columnCount();
        if (!names) {
            auto list = std::make_shared<QStringList>();
            for (int i = 0; i < n; ++i)
                list->append(st.columnName(i));
            names = list;
        }
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.append(st.column(i));
        rows.emplace_back(names, std::move(values));
    }
    return rows;
}

QVariant SqliteDb::scalar(const QString &sql, const QVariantList &binds)
{
    SqlStatement st(m_db, sql);
    st.bindAll(binds);
    // No row and a NULL value both give an invalid variant, which callers cannot tell apart.
    return st.next() ? st.column(0) : QVariant();
}

qint64 SqliteDb::lastInsertId() const
{
    // Per connection, so it must be read before another insert on the same one.
    return sqlite3_last_insert_rowid(m_db);
}

SqlTransaction::SqlTransaction(SqliteDb &db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock now, waiting up to the busy timeout of 30 seconds. A plain
    // BEGIN would take it at the first write, where a transaction that has already read can fail
    // without waiting.
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

SqlTransaction::~SqlTransaction()
{
    // Reached without a successful commit, usually because an exception is passing through. A
    // second one leaving the destructor would end the program, and ROLLBACK does fail when SQLite
    // has already rolled back by itself.
    if (!m_done) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) { }
    }
}

void SqlTransaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    // Set only after COMMIT succeeded; if that throws, the destructor still rolls back.
    m_done = true;
}
