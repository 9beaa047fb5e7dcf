#pragma once

// Reading a kind's stored rows and replacing them with a download's, on the connection's worker.

#include "catalogue/content_kind.h"
#include "db/db_connection.h"
#include "db/table_ops.h"
#include "util/memory.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace CatalogueStore {

// The account's rows of a catalogue table in stored order (copiesOnly: its "FAV" and "RECENT" rows).
std::vector<SqlRow> query(SqliteDb &db, const QString &table, const QString &accountKey, bool copiesOnly);

// The same rows as a statement selecting `columns` (already bound), and how many there are.
std::unique_ptr<SqlStatement> select(
    SqliteDb &db, const QString &columns, const QString &table, const QString &accountKey, bool copiesOnly);
qsizetype count(SqliteDb &db, const QString &table, const QString &accountKey, bool copiesOnly);

// A record kind that reads itself from a statement (big catalogues): no row maps in between.
template<typename Record>
concept StatementRecord = requires(const SqlStatement &st)
{
    {
        Record::columns()
        } -> std::convertible_to<QString>;
    {
        Record::fromStatement(st)
        } -> std::same_as<Record>;
};

// Room for the copies a session appends to a loaded list (a heart, a play): a list read with no room
// left moves every record to a bigger block at the first of them, on the user-interface thread (200,000
// channels: ~190 ms). Room that is never used is never touched, so it costs no resident memory.
inline qsizetype withRoomForCopies(qsizetype rows)
{
    return rows + rows / 64 + 64;
}

template<typename Record>
QList<Record> readRecords(SqliteDb &db, const QString &table, const QString &accountKey, bool copiesOnly)
{
    QList<Record> out;
    if constexpr (StatementRecord<Record>) {
        // Counting costs a scan of the whole table; worth it for a catalogue, not for its few copies.
        if (!copiesOnly) out.reserve(withRoomForCopies(count(db, table, accountKey, copiesOnly)));
        const auto st = select(db, Record::columns(), table, accountKey, copiesOnly);
        while (st->next())
            out.append(Record::fromStatement(*st));
    } else {
        for (const SqlRow &row : query(db, table, accountKey, copiesOnly))
            out.append(Record::fromMap(row));
    }
    return out;
}

// The same as records, converted on the connection's worker. A row that cannot be converted fails the
// read (the task rethrows).
template<typename Record>
QCoro::Task<QList<Record>> read(
    DbConnection &connection, QString table, QString accountKey, bool copiesOnly = false)
{
    // Named before co_await: GCC 12 destroys a capturing lambda built inside a co_await twice.
    auto job = connection.run([table, accountKey, copiesOnly](SqliteDb &db) {
        return readRecords<Record>(db, table, accountKey, copiesOnly);
    });
    co_return co_await job;
}

// The first rows a browsing list shows, asked of the file while the whole list is still being read: the
// same rules as the screens' list index (screens/common/list_index.h) written as one statement. Names
// are lower-cased and matched by SQLite, which knows only ASCII case: for other names the answer may
// differ from the index's, so callers compare it with the index's answer once that is in.
struct FirstRows
{
    QString categoryId; // "ALL", a pseudo category or a real one
    QString search; // "" for none
    int sort = 0; // 0 stored order, 1 latest (server id, highest first), 2 A to Z, 3 Z to A
    QStringList lockedCategories;
    int limit = 100;
};
// The statement's text and bound values after the account's (the identity column names the "latest" key).
std::pair<QString, QVariantList> firstRowsQuery(const QString &columns, const QString &table,
    const QString &identityColumn, const QString &accountKey, const FirstRows &ask);

template<typename Record>
QCoro::Task<QList<Record>> readFirst(DbConnection &connection, QString accountKey, FirstRows ask)
{
    using K = Catalogue::ContentKind<Record>;
    auto job = connection.run([accountKey, ask](SqliteDb &db) {
        const auto [sql, binds]
            = firstRowsQuery(Record::columns(), K::itemTable, K::idColumn, accountKey, ask);
        SqlStatement st(db.handle(), sql);
        st.bindAll(binds);
        QList<Record> out;
        while (st.next())
            out.append(Record::fromStatement(st));
        return out;
    });
    co_return co_await job;
}

// Rows of records for a writer; the records travel inside the emitter to the connection's worker and are
// released there, not on the calling thread. With `order` they are written in the order of its indices.
template<typename Record>
TableOps::RowEmitter emitterOf(QList<Record> records, std::vector<qsizetype> order = {})
{
    return [records = std::move(records), order = std::move(order)](const TableOps::RowSink &sink) {
        if (order.empty()) {
            for (const Record &r : records)
                sink(r.toMap());
        } else {
            for (const qsizetype i : order)
                sink(records.at(i).toMap());
        }
    };
}

// Records written straight into the statement, each binding its own values: a catalogue of 100,000 rows
// makes no column map and no QVariant per value. Released on the connection's worker, as above.
using RecordWriter = std::function<void(SqliteDb &db, const QString &table)>;
template<typename Record> RecordWriter writerOf(QList<Record> records, std::vector<qsizetype> order = {})
{
    return [records = std::move(records), order = std::move(order)](SqliteDb &db, const QString &table) {
        if (records.isEmpty()) return;
        // Every record of a kind names the same columns: those of its column map.
        TableOps::BulkInsert insert(db, table, records.first().toMap().keys());
        const auto write = [&insert](const Record &r) {
            r.bindTo(insert);
            insert.step();
        };
        if (order.empty()) {
            for (const Record &r : records)
                write(r);
        } else {
            for (const qsizetype i : order)
                write(records.at(i));
        }
    };
}

// In one transaction: the account's rows of a table are replaced by `rows` (keepCopies: its "FAV" and
// "RECENT" copies stay) and the rows with the given ids go. A failure leaves the previous rows in place,
// so a broken download never leaves an empty catalogue. `beforeInsert` runs in the transaction once the
// old rows are gone and before the new ones are written: what it reads there is a scan of the few rows
// left, not of the whole catalogue.
void replace(SqliteDb &db, const QString &table, const QString &accountKey, bool keepCopies,
    const TableOps::RowEmitter &rows, const QList<qint64> &deleteIds,
    const std::function<void()> &beforeInsert = {});
void replace(SqliteDb &db, const QString &table, const QString &accountKey, bool keepCopies,
    const RecordWriter &rows, const QList<qint64> &deleteIds, const std::function<void()> &beforeInsert = {});
QCoro::Task<void> replace(DbConnection &connection, QString table, QString accountKey, bool keepCopies,
    TableOps::RowEmitter rows, QList<qint64> deleteIds);

// "DELETE FROM table WHERE categoryId!=? AND categoryId!=? AND userid=?" with "RECENT" and "FAV".
void deleteExceptCopies(SqliteDb &db, const QString &table, const QString &accountKey);

// A list of 100,000 records takes tens of milliseconds to free; a big one is handed to a pool thread for
// that, so the user-interface thread never stalls on it.
template<typename Record> void releaseElsewhere(QList<Record> &&old)
{
    if (old.size() < 5000) return;
    QThreadPool::globalInstance()->start([list = std::move(old)]() mutable {
        list = QList<Record>();
        Memory::handBackSoon();
    });
}

// Assigns a freshly read list, releasing the previous one elsewhere.
template<typename Record> void assignList(QList<Record> &field, QList<Record> fresh)
{
    QList<Record> old = std::exchange(field, std::move(fresh));
    releaseElsewhere(std::move(old));
}

} // namespace CatalogueStore
