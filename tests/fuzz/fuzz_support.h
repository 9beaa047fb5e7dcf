// What the fuzz harnesses share. Each harness is one LLVMFuzzerTestOneInput over a reader of outside
// input; libFuzzer drives it in the fuzz build, replay_main.cpp replays its corpus in every build.
#pragma once

#include "db/sqlite_db.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Fuzz {

// Once per process, from each harness: quiet logging (the readers log every skipped item) and a local
// zone that does not depend on the machine.
void prepare();

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A fresh in-memory database with the schema: what a reader's records are written to and read back from.
std::unique_ptr<SqliteDb> memoryDatabase();

// Ends the run with a message: a finding of the harness's own checks (libFuzzer keeps the input).
[[noreturn]] void fail(const char *what);

// Small deterministic random numbers from the input, for chunk sizes and other choices.
class Choices
{
public:
    explicit Choices(const QByteArray &seed);
    quint32 next();
    // In [low, high].
    int between(int low, int high) { return low + int(next() % quint32(high - low + 1)); }

private:
    quint32 m_state;
};

} // namespace Fuzz
