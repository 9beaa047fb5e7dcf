#include "fuzz_support.h"

#include "db/schema.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

void prepare()
{
    static const bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        // Guide times are stored in local time: the same input must give the same run everywhere.
        qputenv("TZ", "Europe/Berlin");
        return true;
    }();
    (void)once;
}

std::unique_ptr<SqliteDb> memoryDatabase()
{
    auto db = std::make_unique<SqliteDb>(QStringLiteral(":memory:"));
    Schema::create(*db);
    return db;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

Choices::Choices(const QByteArray &seed)
    : m_state(2166136261u)
{
    // FNV-1a of the seed, never 0 (xorshift would stay there).
    for (const char c : seed)
        m_state = (m_state ^ quint8(c)) * 16777619u;
    if (m_state == 0) m_state = 1;
}

quint32 Choices::next()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

} // namespace Fuzz
