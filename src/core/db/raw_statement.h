#pragma once

#include "db/sqlite_db.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

// A prepared statement of the raw API: the guide moves a million rows, without a QVariant per value.
class RawStatement
{
public:
    RawStatement(SqliteDb &db, const char *sql)
        : m_db(db.handle())
    {
        check(sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr));
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw DbError(std::string("guide statement failed: ") + sqlite3_errmsg(m_db));
    }
    // Texts are bound without a copy: they must stay valid until the next step.
    void bind(int i, std::string_view text)
    {
        check(sqlite3_bind_text(m_stmt, i, text.data(), int(text.size()), SQLITE_STATIC));
    }
    void bind(int i, std::optional<std::string_view> text)
    {
        if (text)
            bind(i, *text);
        else
            check(sqlite3_bind_null(m_stmt, i));
    }
    void bind(int i, qint64 value) { check(sqlite3_bind_int64(m_stmt, i, value)); }
    void bindZeroBlob(int i, qint64 size) { check(sqlite3_bind_zeroblob64(m_stmt, i, sqlite3_uint64(size))); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        check(rc);
        return rc == SQLITE_ROW;
    }
    void reset() { sqlite3_reset(m_stmt); }
    [[nodiscard]] std::optional<std::string_view> text(int i) const
    {
        // NULL reads as a null pointer (an empty text is never one).
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        if (!p) return std::nullopt;
        return std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i)));
    }
    [[nodiscard]] qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
    [[nodiscard]] bool isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};
