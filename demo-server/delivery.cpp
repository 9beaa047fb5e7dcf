/*
 * Chooses a fault for each request and shapes the HTTP reply to match it. FaultTable::take() picks
 * one Fault, applyReplacingFault() deals with those that need no normal body, and the send
 * functions apply the rest while the body goes out. Except for plain set_content() replies,
 * sending happens in content providers that httplib calls repeatedly after the send function has
 * returned, so whatever they need is captured by value or held in a shared_ptr. A provider
 * returning false breaks the reply off, which is how cuts, drops and shutdown through g_stopping
 * are made.
 */
#include "delivery.h"

#include "util.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

namespace demo {

namespace {

using Kind = Fault::Kind;
using Clock = std::chrono::steady_clock;

// Upper limit for one read and write in sendRandom(), so a large file is never held in memory
// whole and g_stopping is checked between chunks.
constexpr size_t kChunk = 256 * 1024;
constexpr uint64_t kGatherPieces = 2000; // lists up to this size get a Content-Length

const std::string kErrorPage
    = "<!DOCTYPE html>\n<html><head><title>Service Unavailable</title></head>\n"
      "<body><h1>Service Unavailable</h1><p>The server is temporarily unable to service your request.</p>"
      "</body></html>\n";

const std::string kServerErrorPage
    = "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n"
      "<body><h1>Internal Server Error</h1></body></html>\n";

struct AccountFault
{
    const char *user;
    Kind kind;
};

// Both isFaultAccount() and take() search this table, so one new entry makes an account known to
// both. These accounts use the default argument of their kind.
const AccountFault kAccountFaults[] = {
    { "fault500", Kind::Status500 },
    { "faultempty", Kind::Empty },
    { "faultcut", Kind::Cut },
    { "faultslow", Kind::Slow },
    { "faulttrickle", Kind::Trickle },
    { "faultstall", Kind::Stall },
    { "faultnotlist", Kind::NotList },
    { "faultnotjson", Kind::NotJson },
    { "faultdrop", Kind::Drop },
};

// Used when a rule gives no ":ARG" and for the fault accounts. Kinds that take no argument get 0.
int defaultArg(Kind kind)
{
    switch (kind) {
    case Kind::Slow:
        return 8; // bytes per second: a reply of a few KB takes minutes
    case Kind::Trickle:
        return 16; // bytes per second, for ever
    case Kind::Stall:
        return 60; // seconds: longer than any sane inactivity time-out
    case Kind::Drop:
        return 5; // seconds of media
    case Kind::Delay:
        return 2000; // milliseconds
    default:
        return 0;
    }
}

// The steady clock keeps "drop" timing right even when the system time is changed.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sends `rate` bytes a second of `head` and then of `source`, and after the body blanks (which
// JSON and XML allow at the end): the reply never ends yet is never idle for a second, so only a
// client's overall deadline stops it. It ends when the client hangs up or the server stops.
void sendTrickle(httplib::Response &res, std::shared_ptr<SequentialSource> source, std::string head,
    const std::string &contentType, size_t rate)
{
    // httplib keeps the provider as a copyable function and calls it once per piece; the shared
    // state lets each call go on where the last one ended.
    struct State
    {
        std::shared_ptr<SequentialSource> source;
        std::string pending;
    };
    auto state = std::make_shared<State>(State { std::move(source), std::move(head) });
    res.set_chunked_content_provider(contentType, [state, rate](size_t, httplib::DataSink &sink) {
        State &st = *state;
        if (g_stopping) {
            return false;
        }
        // Collects at least one second's worth of bytes. Once the source runs dry it is released,
        // so later calls only use up what is pending.
        while (st.source && st.pending.size() < rate) {
            if (!st.source->next(st.pending)) {
                st.source.reset();
            }
        }
        std::string piece = st.pending.substr(0, rate);
        st.pending.erase(0, piece.size());
        // Pads a short piece with blanks: at rate 16 with 10 bytes left, 10 bytes and 6 blanks go
        // out, and every later piece is 16 blanks.
        piece.resize(rate, ' ');
        return sink.write(piece.data(), piece.size()) && sleepFor(std::chrono::seconds(1));
    });
}

} // namespace

// Splits at the first colon, so "slow:16" becomes Slow with arg 16 and plain "slow" gets the
// default. "none" is a valid kind too: a rule with it matches in take() and so shields its target
// from broader rules and from account faults.
std::optional<Fault> Fault::parse(std::string_view text)
{
    static const std::pair<std::string_view, Kind> names[] = {
        { "500", Kind::Status500 },
        { "empty", Kind::Empty },
        { "cut", Kind::Cut },
        { "slow", Kind::Slow },
        { "trickle", Kind::Trickle },
        { "stall", Kind::Stall },
        { "notlist", Kind::NotList },
        { "notjson", Kind::NotJson },
        { "drop", Kind::Drop },
        { "delay", Kind::Delay },
        { "none", Kind::None },
    };
    const size_t colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    for (const auto &[n, kind] : names) {
        if (n != name) {
            continue;
        }
        Fault fault { kind, defaultArg(kind) };
        if (colon != std::string_view::npos) {
            const std::string_view arg = text.substr(colon + 1);
            auto r = std::from_chars(arg.data(), arg.data() + arg.size(), fault.arg);
            // The whole argument must be one positive number: "slow:", "slow:8x", "slow:0" and a
            // value too big for int are all refused. The senders rely on this, since a rate of 0
            // bytes would never make progress.
            if (r.ec != std::errc() || r.ptr != arg.data() + arg.size() || fault.arg <= 0) {
                return std::nullopt;
            }
        }
        return fault;
    }
    return std::nullopt;
}

// Takes the rule apart from the outside in: "live=drop:5@3" gives target "live", then count 3,
// then the kind text "drop:5" for Fault::parse(). Nothing is stored unless every part is valid.
std::string FaultTable::add(const std::string &rule)
{
    const size_t eq = rule.find('=');
    if (eq == std::string::npos || eq == 0) {
        return "expected TARGET=KIND, got \"" + rule + "\"";
    }
    std::string kindText = rule.substr(eq + 1);
    int count = -1;
    if (const size_t at = kindText.find('@'); at != std::string::npos) {
        const std::string n = kindText.substr(at + 1);
        auto r = std::from_chars(n.data(), n.data() + n.size(), count);
        // A count of 0 is refused because takeRule() reads 0 as used up, so such a rule could
        // never fire.
        if (r.ec != std::errc() || r.ptr != n.data() + n.size() || count <= 0) {
            return "bad count in \"" + rule + "\"";
        }
        kindText.resize(at);
    }
    const auto fault = Fault::parse(kindText);
    if (!fault) {
        return "unknown fault kind in \"" + rule + "\"";
    }
    std::lock_guard lock(mutex_);
    // A second rule for the same target replaces the first, including what was left of its count.
    rules_[rule.substr(0, eq)] = Rule { *fault, count };
    return {};
}

bool FaultTable::isFaultAccount(std::string_view user)
{
    return std::any_of(std::begin(kAccountFaults), std::end(kAccountFaults),
        [&](const AccountFault &a) { return a.user == user; });
}

// The caller must hold mutex_, as the count is changed here. With "@2" the count goes 2, 1, 0;
// after that the entry stays in the map but no longer matches. A negative count is left alone and
// matches every time.
std::optional<Fault> FaultTable::takeRule(const std::string &key)
{
    auto it = rules_.find(key);
    if (it == rules_.end() || it->second.remaining == 0) {
        return std::nullopt;
    }
    if (it->second.remaining > 0) {
        --it->second.remaining;
    }
    return it->second.fault;
}

// The first match wins, from narrow to broad: the target itself, its group, "all", then the fault
// account. With "live=cut@1" and "all=slow", the first live request is cut and the second is slow.
// Only the rule that matched has its count lowered.
Fault FaultTable::take(const std::string &target, const std::string &user)
{
    {
        std::lock_guard lock(mutex_);
        const bool stream
            = target == "live" || target == "movie" || target == "series" || target == "timeshift";
        // Everything that is not a stream, the guide or a picture counts as "api", and that
        // includes "login". The guide and pictures have no group; their empty key is skipped
        // below.
        const bool api = !stream && target != "xmltv" && target != "images";
        for (const std::string &key : { target,
                 std::string(api  ? "api"
                         : stream ? "streams"
                                  : ""),
                 std::string("all") }) {
            if (!key.empty()) {
                if (auto fault = takeRule(key)) {
                    return *fault;
                }
            }
        }
    }
    // Fault accounts must be able to log in before they can show their fault. Rules that cover
    // "login" have already been applied above.
    if (target != "login") {
        for (const AccountFault &a : kAccountFaults) {
            if (user == a.user) {
                return Fault { a.kind, defaultArg(a.kind) };
            }
        }
    }
    return {};
}

// A delay blocks the calling thread here and then returns false, so the normal body follows; the
// send functions treat Delay like no fault. Kinds that spoil the body while it is being sent also
// return false and must be passed on to a send function.
bool applyReplacingFault(httplib::Response &res, const Fault &fault, const std::string &contentType)
{
    switch (fault.kind) {
    case Kind::Delay:
        sleepFor(std::chrono::milliseconds(fault.arg));
        return false;
    case Kind::Status500:
        res.status = 500;
        res.set_content(kServerErrorPage, "text/html; charset=UTF-8");
        return true;
    case Kind::Empty:
        res.set_content("", contentType);
        return true;
    case Kind::NotJson:
        // What a provider's web server shows when its backend is down: a page, with status 200.
        res.set_content(kErrorPage, "text/html; charset=UTF-8");
        return true;
    default:
        return false;
    }
}

// The full size is always promised, even when a fault will stop earlier, so the client can tell
// that the body is incomplete. A missing range or a failed read ends the reply the same way.
void sendRandom(httplib::Response &res, std::shared_ptr<RandomSource> source, const std::string &contentType,
    const Fault &fault)
{
    const uint64_t size = source->size();
    uint64_t end = size; // bytes after which the connection is dropped
    if (fault.kind == Kind::Cut) {
        end = size / 2;
    } else if (fault.kind == Kind::Drop) {
        const double duration = source->durationSecs();
        // Turns seconds of media into bytes by the average bit rate: 60,000,000 bytes lasting 120
        // s with arg 5 stop after 2,500,000. The minimum covers an arg longer than the media, and
        // a source without a duration is dropped halfway.
        end = duration > 0 ? std::min<uint64_t>(size, uint64_t(double(size) * fault.arg / duration))
                           : size / 2;
    }
    // A file is long enough that trickling it is as good as for ever.
    const bool slow = fault.kind == Kind::Slow || fault.kind == Kind::Trickle;
    const size_t step = slow ? size_t(fault.arg) : kChunk;
    // Starts out true when there is no stall to make, so the wait happens at most once, before the
    // first body bytes. It is shared because the lambda cannot change its own captures.
    auto stalled = std::make_shared<bool>(fault.kind != Kind::Stall);
    res.set_content_provider(size, contentType,
        [source, fault, end, step, slow, stalled](size_t offset, size_t length, httplib::DataSink &sink) {
            if (!*stalled) {
                *stalled = true;
                if (!sleepFor(std::chrono::seconds(fault.arg))) {
                    return false;
                }
            }
            // The offset counts from the start of the whole body, so a Range request that begins
            // at or past the end point gets no data at all.
            if (offset >= end || g_stopping) {
                return false; // closes the connection before the promised length
            }
            std::string buffer;
            // The check above keeps end - offset from wrapping below zero. For a body of 1,000,000
            // bytes cut at 500,000, the first chunk is 262,144 bytes and the second only 237,856.
            const size_t want = size_t(std::min<uint64_t>({ length, step, end - offset }));
            // An empty read counts as a failure; otherwise httplib would ask for the same offset
            // again and again.
            if (!source->read(offset, want, buffer) || buffer.empty()) {
                return false;
            }
            if (!sink.write(buffer.data(), buffer.size())) {
                return false;
            }
            return !slow || sleepFor(std::chrono::seconds(1));
        });
}

void sendString(httplib::Response &res, std::string body, const std::string &contentType, const Fault &fault)
{
    // Trickle has its own path because a short body with a fixed length would soon be complete,
    // while sendTrickle() goes on with blanks. The other byte-level faults reuse sendRandom().
    if (fault.kind == Kind::Trickle) {
        sendTrickle(res, nullptr, std::move(body), contentType, size_t(fault.arg));
    } else if (fault.kind == Kind::Cut || fault.kind == Kind::Slow || fault.kind == Kind::Stall
        || fault.kind == Kind::Drop) {
        sendRandom(res, std::make_shared<StringSource>(std::move(body)), contentType, fault);
    } else {
        res.set_content(body, contentType);
    }
}

void sendSequential(httplib::Response &res, std::shared_ptr<SequentialSource> source,
    const std::string &contentType, const Fault &fault)
{
    if (fault.kind == Kind::Trickle) {
        sendTrickle(res, std::move(source), {}, contentType, size_t(fault.arg));
        return;
    }
    // A count of 0 stands for an endless source, which must never reach drain(). A source of 2000
    // pieces is still gathered in memory, one of 2001 is streamed.
    const uint64_t pieces = source->pieceCount();
    if (pieces > 0 && pieces <= kGatherPieces) {
        sendString(res, drain(*source), contentType, fault);
        return;
    }

    // `pending` holds bytes produced but not yet written, and `pieces` counts those produced so
    // far, unlike the captured `pieces`, which is the total.
    struct State
    {
        std::shared_ptr<SequentialSource> source;
        Fault fault;
        std::string pending;
        uint64_t pieces = 0;
        bool started = false;
        bool finished = false;
        bool cutHere = false;
        Clock::time_point start;
    };
    auto state = std::make_shared<State>();
    state->source = std::move(source);
    state->fault = fault;
    // An endless body has no middle: "cut" drops it after a few seconds instead.
    if (pieces == 0 && fault.kind == Kind::Cut) {
        state->fault = Fault { Kind::Drop, 3 };
    }

    res.set_chunked_content_provider(contentType, [state, pieces](size_t, httplib::DataSink &sink) {
        State &st = *state;
        const Fault &f = st.fault;
        if (g_stopping) {
            return false;
        }
        if (!st.started) {
            st.started = true;
            // Time runs from the first provider call, not from when the reply was set up.
            st.start = Clock::now();
            if (f.kind == Kind::Stall && !sleepFor(std::chrono::seconds(f.arg))) {
                return false;
            }
        }
        // Here "drop" counts elapsed time, whereas sendRandom() converts seconds of media into a
        // byte position.
        if (f.kind == Kind::Drop && secondsSince(st.start) >= f.arg) {
            return false;
        }
        if (st.pending.empty() && !st.finished) {
            do {
                // Of 3001 pieces, 1500 go out whole and then half of the next, so the cut falls
                // inside a piece. At least one byte of a non-empty piece is kept.
                if (f.kind == Kind::Cut && st.pieces >= pieces / 2) {
                    std::string piece;
                    st.source->next(piece);
                    st.pending.append(piece, 0, std::max<size_t>(1, piece.size() / 2));
                    st.cutHere = true;
                    break;
                }
                if (!st.source->next(st.pending)) {
                    st.finished = true;
                    break;
                }
                // Finite bodies are gathered into chunks of about 64 KiB. An endless source gives
                // one piece per call, so its data is passed on as soon as it exists.
                ++st.pieces;
            } while (pieces != 0 && st.pending.size() < 64 * 1024);
        }
        // Slow writes only `arg` bytes per call; the rest stays pending, and nothing new is
        // produced until it is gone.
        const size_t n
            = f.kind == Kind::Slow ? std::min(st.pending.size(), size_t(f.arg)) : st.pending.size();
        // In chunked encoding a chunk of length zero marks the end of the body, so nothing is
        // written when there is no data.
        if (n > 0) {
            if (!sink.write(st.pending.data(), n)) {
                return false;
            }
            st.pending.erase(0, n);
        }
        // Leaves without sink.done(), so the closing chunk is missing and the client sees a broken
        // reply.
        if (st.pending.empty() && st.cutHere) {
            return false;
        }
        if (st.pending.empty() && st.finished) {
            sink.done();
            return true;
        }
        return f.kind != Kind::Slow || n == 0 || sleepFor(std::chrono::seconds(1));
    });
}

} // namespace demo
