// Faults a real provider shows (errors, empty or cut bodies, trickled replies, dropped streams)
// and the code that writes reply bodies into httplib responses with those faults applied.
#pragma once

#include "sources.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Response;
}

namespace demo {

struct Fault
{
    enum class Kind { None, Status500, Empty, Cut, Slow, Trickle, Stall, NotList, NotJson, Drop, Delay };
    Kind kind = Kind::None;
    int arg = 0; // slow, trickle: bytes per second; stall and drop: seconds; delay: milliseconds

    // "500", "empty", "cut", "slow[:BYTES]", "trickle[:BYTES]", "stall[:SECONDS]", "notlist",
    // "notjson", "drop[:SECONDS]", "delay[:MILLISECONDS]".
    static std::optional<Fault> parse(std::string_view text);
    bool none() const { return kind == Kind::None; }
};

class FaultTable
{
public:
    // Adds "TARGET=KIND[@COUNT]". TARGET is an action name, "login", "xmltv", "live", "movie",
    // "series", "timeshift", "images", or a group: "api" (every player_api.php request),
    // "streams" (the four stream kinds) or "all". With @COUNT only the first COUNT matching
    // requests fail. Returns an error message, empty on success.
    std::string add(const std::string &rule);

    // The fault for one request. `target` as above; `user` picks the fault accounts
    // (fault500, faultcut, faulttrickle, ...), which fail every request except their login.
    Fault take(const std::string &target, const std::string &user);

    static bool isFaultAccount(std::string_view user);

private:
    struct Rule
    {
        Fault fault;
        int remaining = -1; // -1: every request
    };
    std::optional<Fault> takeRule(const std::string &key);

    std::mutex mutex_;
    std::map<std::string, Rule> rules_;
};

// Replies fully decided by the fault (500, empty, not JSON). Sleeps first for "delay".
// Returns true when the response is complete and the caller must not add a body.
bool applyReplacingFault(httplib::Response &res, const Fault &fault, const std::string &contentType);

// Sends a body of known size: Content-Length, Range requests, and the byte-level faults
// (cut halfway, trickled, stalled, dropped after N seconds of media).
void sendRandom(httplib::Response &res, std::shared_ptr<RandomSource> source, const std::string &contentType,
    const Fault &fault);
void sendString(httplib::Response &res, std::string body, const std::string &contentType, const Fault &fault);

// Sends a generated body. Small ones are gathered and sent with a Content-Length; big and endless
// ones go out chunked as they are produced.
void sendSequential(httplib::Response &res, std::shared_ptr<SequentialSource> source,
    const std::string &contentType, const Fault &fault);

} // namespace demo
