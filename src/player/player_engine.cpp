#include "player_engine.h"

#include <clocale>

namespace PlayerEngine {
namespace {
bool g_initialized = false;
}

void initialize()
{
    // libmpv refuses to start under a locale whose decimal separator is not ".".
    std::setlocale(LC_NUMERIC, "C");
    g_initialized = true;
}

bool initialized()
{
    return g_initialized;
}
} // namespace PlayerEngine
