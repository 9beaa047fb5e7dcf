// Small helpers shared by the demo server: hashing, time formatting, escaping, stopping.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// Set once the server is asked to stop; long replies (live streams, trickled bodies) poll it.
extern std::atomic<bool> g_stopping;

// Sleeps up to `duration`, waking early when the server stops. Returns false when stopping.
bool sleepFor(std::chrono::milliseconds duration);
// Wakes every sleepFor() at once; called after g_stopping is set.
void wakeSleepers();

// Deterministic hashing: every generated item is a pure function of (seed, kind, index), so any
// item of a 200,000-item catalogue can be produced on its own without building the others.
uint64_t mix(uint64_t x);
uint64_t hashOf(uint64_t a, uint64_t b = 0, uint64_t c = 0, uint64_t d = 0);
uint64_t hashOf(std::string_view text);

template<typename T, size_t N> const T &pick(const T (&items)[N], uint64_t h)
{
    return items[h % N];
}

// UTC calendar arithmetic without time-zone lookups: the guide formats millions of times.
struct Civil
{
    int year, month, day, hour, minute, second;
};
Civil civil(int64_t unixSeconds);
int64_t unixFromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
std::string xmltvTime(int64_t t); // "YYYYMMDDhhmmss +0000"
std::string sqlTime(int64_t t); // "yyyy-MM-dd HH:mm:ss"
std::string isoDate(int64_t t); // "yyyy-MM-dd"
std::string clockText(int seconds); // "HH:MM:SS"
// "yyyy-MM-dd:HH-mm" as used in catch-up paths.
std::optional<int64_t> parseTimeshiftStart(std::string_view text);

std::string base64(std::string_view bytes);

// JSON string as PHP's json_encode writes it: "\/" for slashes and \uXXXX for non-ASCII.
void appendJsonString(std::string &out, std::string_view utf8);
void appendXmlText(std::string &out, std::string_view text);
void appendInt(std::string &out, int64_t value);
void appendDouble(std::string &out, double value);
std::string toString(int64_t value);

// Replaces the password in a request target (query parameter and stream path) by "***".
std::string redactTarget(std::string_view target);

// A compact JSON writer that handles commas; values are appended to a caller's string.
class Json
{
public:
    explicit Json(std::string &out)
        : out_(out)
    { }
    Json &beginObject(std::string_view key = {});
    Json &endObject();
    Json &beginArray(std::string_view key = {});
    Json &endArray();
    Json &s(std::string_view key, std::string_view value);
    Json &s(std::string_view value); // inside an array
    Json &i(std::string_view key, int64_t value);
    Json &i(int64_t value);
    Json &d(std::string_view key, double value);
    Json &null(std::string_view key);
    Json &optS(std::string_view key, const std::optional<std::string> &value);
    Json &raw(std::string_view key, std::string_view json);

private:
    void element(std::string_view key);
    std::string &out_;
    std::vector<bool> hasElement_;
};

} // namespace demo
