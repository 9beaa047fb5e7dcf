/*
 * Answers a media player's HTTP requests for account details, channel and film lists, the
 * programme guide, video and pictures. install() binds the routes, and the handlers check the
 * login where one is needed, ask the fault table whether to misbehave, and then send a reply.
 * Replies to API and guide requests come from recorded files when a replay directory has them,
 * otherwise from the catalogue; video comes from MediaStore and images from Pictures. A fault
 * either replaces the whole response or travels on to the send function. API and guide requests
 * take their fault before the login check, streams after it.
 */
#include "provider.h"

#include "replies.h"
#include "util.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace demo {

namespace {

// With a charset, httplib does not gzip replies on its own when a client accepts gzip: bodies
// then go out byte for byte as replayed, and a "cut" fault cuts the JSON itself.
const std::string kJson = "application/json; charset=UTF-8";
const std::string kTs = "video/mp2t";
const std::string kWrongLogin = R"({"user_info":{"auth":0}})";

// The whole text must be a number: an empty string, "12a", "+5" or a value too big for 64 bits
// gives nullopt, while "-5" is accepted. Many callers turn nullopt into -1 and let the lookup deal
// with it.
std::optional<int64_t> parseId(const std::string &text)
{
    int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// nullopt means the file could not be opened. An empty file gives an empty string, which callers
// treat as a valid recording.
std::optional<std::string> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A finished body handed to the sequential writer (gzip of a replayed guide).
class OnePiece : public SequentialSource
{
public:
    explicit OnePiece(std::string bytes)
        : bytes_(std::move(bytes))
    { }
    // Appends to `out` rather than replacing it, and returns true once; the false on the next call
    // marks the end.
    bool next(std::string &out) override
    {
        if (done_) {
            return false;
        }
        out += bytes_;
        done_ = true;
        return true;
    }
    uint64_t pieceCount() const override { return 1; }

private:
    std::string bytes_;
    bool done_ = false;
};

// Must name each action whose normal reply is a JSON array, because the NotList fault uses it to
// pick the opposite shape.
bool isListAction(const std::string &action)
{
    return action == "get_live_categories" || action == "get_vod_categories"
        || action == "get_series_categories" || action == "get_live_streams" || action == "get_vod_streams"
        || action == "get_series";
}

} // namespace

// Declared outside the unnamed namespaces because Provider's member functions name it in their
// signatures.
struct Account
{
    const char *user;
    const char *status;
    int auth;
    // Decides access on its own; `auth` and `status` are only reported to the client.
    bool active;
    enum { Future, Past, Never } expiry;
    const char *message; // what the server says; clients show it for statuses they do not know
};

namespace {

// User name = password, so tests and the README can name them.
const char *const kWelcome = "Welcome to the Zentora demo server";

// The fault accounts are ordinary active logins here. Their names matter because the handlers pass
// the user name to faults_.take().
const Account kAccounts[] = {
    { "demo", "Active", 1, true, Account::Future, kWelcome },
    { "unlimited", "Active", 1, true, Account::Never, kWelcome },
    { "expired", "Expired", 1, false, Account::Past, "Your subscription has expired" },
    { "suspended", "Suspended", 1, false, Account::Future, "Your account is suspended" },
    { "disabled", "Disabled", 1, false, Account::Future, "Your account has been disabled" },
    { "authzero", "Active", 0, false, Account::Future, "Your account is not authorised on this server" },
    { "fault500", "Active", 1, true, Account::Future, kWelcome },
    { "faultempty", "Active", 1, true, Account::Future, kWelcome },
    { "faultcut", "Active", 1, true, Account::Future, kWelcome },
    { "faultslow", "Active", 1, true, Account::Future, kWelcome },
    { "faulttrickle", "Active", 1, true, Account::Future, kWelcome },
    { "faultstall", "Active", 1, true, Account::Future, kWelcome },
    { "faultnotlist", "Active", 1, true, Account::Future, kWelcome },
    { "faultnotjson", "Active", 1, true, Account::Future, kWelcome },
    { "faultdrop", "Active", 1, true, Account::Future, kWelcome },
};

} // namespace

void RequestLog::line(const std::string &text)
{
    // httplib runs handlers on several threads, so the lock keeps a line and its newline together.
    // The flush makes each line visible at once.
    std::lock_guard lock(mutex_);
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

// MediaStore and Pictures contain mutexes and cannot be copied, so they are held by reference and
// must outlive the provider.
Provider::Provider(Settings settings, const Catalogue &catalogue, MediaStore &media, Pictures &pictures,
    FaultTable &faults, RequestLog &log)
    : settings_(std::move(settings))
    , catalogue_(catalogue)
    , media_(media)
    , pictures_(pictures)
    , faults_(faults)
    , log_(log)
{ }

// The handlers capture `this`, so the provider must stay at the same address for as long as the
// server can run them.
void Provider::install(httplib::Server &server)
{
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        // Logged on arrival: a live stream's request would otherwise appear only when it ends.
        log_.line(sqlTime(now()) + " " + req.remote_addr + " " + req.method + " " + redactTarget(req.target));
        // Unhandled lets httplib carry on to the routes below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto api = [this](const httplib::Request &req, httplib::Response &res) { playerApi(req, res); };
    server.Get("/player_api.php", api);
    server.Post("/player_api.php", api);
    server.Get("/xmltv.php", [this](const auto &req, auto &res) { xmltv(req, res); });
    // The extension is optional and live() does not read it: 1, 1.ts and 1.m3u8 all get the same
    // transport stream.
    server.Get(
        R"(/live/([^/]+)/([^/]+)/(\d+)(?:\.(\w+))?)", [this](const auto &req, auto &res) { live(req, res); });
    // The extension is required here but not used to choose the file. vod() takes the content type
    // from the path it is given.
    server.Get(R"(/movie/([^/]+)/([^/]+)/(\d+)\.(\w+))",
        [this](const auto &req, auto &res) { vod(req, res, false); });
    server.Get(R"(/series/([^/]+)/([^/]+)/(\d+)\.(\w+))",
        [this](const auto &req, auto &res) { vod(req, res, true); });
    // The groups are user, password, minutes, start and channel id, in the order timeshift() reads
    // them.
    server.Get(R"(/timeshift/([^/]+)/([^/]+)/(\d+)/([0-9:-]+)/(\d+)\.ts)",
        [this](const auto &req, auto &res) { timeshift(req, res); });
    server.Get(R"(/images/([a-z]+)/(\d+)\.png)", [this](const auto &req, auto &res) { picture(req, res); });
    server.Get("/", [this](const auto &req, auto &res) { index(req, res); });
}

// Returns null for an unknown user and for a wrong password alike. The pointer leads into a static
// table, so it stays valid and nobody frees it.
const Account *Provider::account(const std::string &user, const std::string &password) const
{
    for (const Account &a : kAccounts) {
        if (user == a.user && password == a.user) {
            return &a;
        }
    }
    return nullptr;
}

// Streams and the guide turn Wrong into 401 and Inactive into 403. The player API calls account()
// itself, because it answers both cases with JSON.
Provider::Access Provider::access(const std::string &user, const std::string &password) const
{
    const Account *a = account(user, password);
    return !a ? Access::Wrong : a->active ? Access::Granted : Access::Inactive;
}

int64_t Provider::now() const
{
    // A fixed time makes replies that depend on the clock repeatable.
    if (settings_.fixedNow) {
        return *settings_.fixedNow;
    }
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Builds links from the host the client itself used, so they also work from another machine.
// Without a Host header it falls back to the loopback address and the configured port.
std::string Provider::baseUrl(const httplib::Request &req) const
{
    const std::string host = req.get_header_value("Host");
    return "http://" + (host.empty() ? "127.0.0.1:" + toString(settings_.port) : host);
}

std::string Provider::loginReply(const httplib::Request &req, const Account &a) const
{
    const int64_t t = now();
    // Integer division cuts the time back to midnight UTC: 200000 becomes 2 * 86400 = 172800. The
    // dates derived from it therefore stay the same all day.
    const int64_t today = t / 86400 * 86400;
    std::string out;
    Json j(out);
    j.beginObject()
        .beginObject("user_info")
        .s("username", a.user)
        .s("password", a.user)
        .s("message", a.message)
        .i("auth", a.auth)
        .s("status", a.status);
    switch (a.expiry) {
    case Account::Future:
        // Dates go out as strings of Unix seconds, while `auth` and `timestamp_now` are numbers.
        j.s("exp_date", toString(today + 366 * 86400));
        break;
    case Account::Past:
        j.s("exp_date", toString(today - 30 * 86400));
        break;
    case Account::Never:
        // An account without an end date gets a JSON null rather than a missing field.
        j.null("exp_date");
        break;
    }
    j.s("is_trial", "0")
        .s("active_cons", "0")
        .s("created_at", toString(today - 400 * 86400))
        .s("max_connections", "2")
        .beginArray("allowed_output_formats")
        .s("m3u8")
        .s("ts")
        .s("rtmp")
        .endArray()
        .endObject();
    std::string host = req.get_header_value("Host");
    // "localhost:8080" becomes "localhost". With no colon rfind returns npos, and substr then
    // keeps the whole name.
    host = host.empty() ? "127.0.0.1" : host.substr(0, host.rfind(':'));
    j.beginObject("server_info")
        .s("url", host)
        .s("port", toString(settings_.port))
        .s("https_port", "443")
        .s("server_protocol", "http")
        .s("rtmp_port", "1935")
        .s("timezone", "UTC")
        .i("timestamp_now", t)
        .s("time_now", sqlTime(t))
        .raw("process", "true")
        .endObject()
        .endObject();
    return out;
}

std::optional<std::string> Provider::replay(const std::string &name, const std::string &id) const
{
    // With no replay directory nothing counts as recorded, and the caller builds its reply from
    // the catalogue.
    if (settings_.replayDir.empty()) {
        return std::nullopt;
    }
    // A reply recorded for one item (get_vod_info-123.json) wins over the general one.
    if (!id.empty()) {
        if (auto bytes = readFile(settings_.replayDir + "/" + name + "-" + id + ".json")) {
            return bytes;
        }
    }
    return readFile(settings_.replayDir + "/" + name + ".json");
}

// The order of the steps decides who wins: a replacing fault, then a wrong login, the NotList
// fault, account details, a recorded reply, and last a generated one.
void Provider::playerApi(const httplib::Request &req, httplib::Response &res)
{
    const std::string user = req.get_param_value("username");
    const std::string password = req.get_param_value("password");
    const std::string action = req.get_param_value("action");
    const std::string target = action.empty() ? "login" : action;
    // Taken before the login check, so a replacing fault can hit a request with a wrong password
    // too. A request without an action counts as "login".
    Fault fault = faults_.take(target, user);
    // True means the response is already filled in. Otherwise `fault` is passed to the send call,
    // which may still apply it to the body.
    if (applyReplacingFault(res, fault, kJson)) {
        return;
    }
    const Account *acc = account(user, password);
    if (!acc) {
        sendString(res, kWrongLogin, kJson, fault); // what real servers answer, with status 200
        return;
    }
    if (fault.kind == Fault::Kind::NotList) {
        // A list action gets an object (what many servers send for actions they refuse), an
        // object action gets a list.
        sendString(res, isListAction(action) ? loginReply(req, *acc) : "[]", kJson, fault);
        return;
    }
    // An inactive account gets its details whatever the action, so the client can show status and
    // message. The recorded login is kept for active accounts, since it would hide that status.
    if (action.empty() || !acc->active) {
        std::optional<std::string> recorded = acc->active ? replay("login", {}) : std::nullopt;
        sendString(res, recorded ? *recorded : loginReply(req, *acc), kJson, fault);
        return;
    }

    // The last key present wins: with both vod_id and stream_id, the id is the stream_id.
    std::string id;
    for (const char *key : { "vod_id", "series_id", "stream_id" }) {
        if (req.has_param(key)) {
            id = req.get_param_value(key);
        }
    }
    if (auto recorded = replay(action, id)) {
        sendString(res, std::move(*recorded), kJson, fault);
        return;
    }

    const Context ctx { &catalogue_, baseUrl(req), now() };
    // Stays unset when the parameter is absent, so the list replies can tell "no filter" from an
    // empty category id.
    std::optional<std::string> category;
    if (req.has_param("category_id")) {
        category = req.get_param_value("category_id");
    }
    // A missing or malformed id becomes -1, and the info replies are still called with it.
    const int64_t numericId = parseId(id).value_or(-1);
    if (action == "get_live_categories") {
        sendString(res, categoriesReply(catalogue_.liveCategories()), kJson, fault);
    } else if (action == "get_vod_categories") {
        sendString(res, categoriesReply(catalogue_.vodCategories()), kJson, fault);
    } else if (action == "get_series_categories") {
        sendString(res, categoriesReply(catalogue_.seriesCategories()), kJson, fault);
    } else if (action == "get_live_streams") {
        // The three item lists are sent from a sequential source, while the shorter replies are
        // built as one string.
        sendSequential(res, liveStreamsReply(ctx, category), kJson, fault);
    } else if (action == "get_vod_streams") {
        sendSequential(res, vodStreamsReply(ctx, category), kJson, fault);
    } else if (action == "get_series") {
        sendSequential(res, seriesReply(ctx, category), kJson, fault);
    } else if (action == "get_vod_info") {
        sendString(res, vodInfoReply(ctx, numericId), kJson, fault);
    } else if (action == "get_series_info") {
        sendString(res, seriesInfoReply(ctx, numericId), kJson, fault);
    } else if (action == "get_simple_data_table") {
        sendString(res, simpleDataTableReply(ctx, numericId), kJson, fault);
    } else if (action == "get_short_epg") {
        // A missing or malformed limit means 4, and values below 1 are raised to 1, so limit=0
        // still asks for one programme.
        const int limit = int(parseId(req.get_param_value("limit")).value_or(4));
        sendString(res, shortEpgReply(ctx, numericId, std::max(1, limit)), kJson, fault);
    } else {
        // Real servers answer an action they do not know with the account's details.
        sendString(res, loginReply(req, *acc), kJson, fault);
    }
}

// Reports login trouble by HTTP status, unlike playerApi(), which answers with JSON and status
// 200.
void Provider::xmltv(const httplib::Request &req, httplib::Response &res)
{
    const std::string user = req.get_param_value("username");
    Fault fault = faults_.take("xmltv", user);
    if (applyReplacingFault(res, fault, "application/xml")) {
        return;
    }
    switch (access(user, req.get_param_value("password"))) {
    case Access::Wrong:
        res.status = 401;
        return;
    case Access::Inactive:
        res.status = 403;
        return;
    case Access::Granted:
        break;
    }
    std::unique_ptr<SequentialSource> body;
    if (!settings_.replayDir.empty()) {
        if (auto recorded = readFile(settings_.replayDir + "/xmltv.xml")) {
            body = std::make_unique<OnePiece>(std::move(*recorded));
        }
    }
    // Reached with no body when there is no replay directory or its guide cannot be opened; the
    // guide is then generated.
    if (!body) {
        body = xmltvReply(Context { &catalogue_, baseUrl(req), now() });
    }
    // Compression is asked for in the query and labelled as the content type, so the client
    // receives a gzip file to unpack itself. The wrapper takes either kind of body, recorded or
    // generated.
    if (req.get_param_value("gzip") == "1") {
        sendSequential(res, std::make_shared<GzipSource>(std::move(body)), "application/gzip", fault);
    } else {
        sendSequential(res, std::move(body), "application/xml; charset=UTF-8", fault);
    }
}

// Shared first step of live(), vod() and timeshift(). On false the response is already decided and
// the caller must return at once; on true `fault` holds what the caller has to pass on when
// sending.
bool Provider::openStream(const std::string &kind, const std::string &user, const std::string &password,
    httplib::Response &res, Fault &fault)
{
    switch (access(user, password)) {
    case Access::Wrong:
        res.status = 401;
        return false;
    case Access::Inactive:
        res.status = 403;
        return false;
    case Access::Granted:
        break;
    }
    // Comes after the access check, so a rejected login gets its 401 or 403 and never reaches the
    // fault table.
    fault = faults_.take(kind, user);
    if (applyReplacingFault(res, fault, "application/octet-stream")) {
        return false;
    }
    return true;
}

// Used when an item exists but its media could not be made or opened. The reason goes both to
// stderr and to the client as plain text.
void Provider::mediaError(httplib::Response &res, const std::string &error)
{
    std::fprintf(stderr, "zentora-demo-server: %s\n", error.c_str());
    res.status = 503;
    res.set_content(error + "\n", "text/plain");
}

void Provider::live(const httplib::Request &req, httplib::Response &res)
{
    Fault fault;
    if (!openStream("live", req.matches[1], req.matches[2], res, fault)) {
        return;
    }
    const auto index = catalogue_.channelIndex(parseId(req.matches[3]).value_or(-1));
    // An unknown channel is a 404; failing to produce the loop of a known one is a 503 below.
    if (!index) {
        res.status = 404;
        return;
    }
    std::string error;
    auto loop = media_.liveLoop(catalogue_.channel(*index), &error);
    if (!loop) {
        mediaError(res, error);
        return;
    }
    sendSequential(res, std::make_shared<LiveSource>(loop), kTs, fault);
}

// Films and episodes differ only in the fault name, the lookup and the MediaStore call. Both
// branches leave a path and a duration for the common part, with an empty path on failure.
void Provider::vod(const httplib::Request &req, httplib::Response &res, bool episode)
{
    Fault fault;
    if (!openStream(episode ? "series" : "movie", req.matches[1], req.matches[2], res, fault)) {
        return;
    }
    const int64_t id = parseId(req.matches[3]).value_or(-1);
    std::string path, error;
    double duration = 0;
    if (episode) {
        const auto e = catalogue_.episode(id);
        if (!e) {
            res.status = 404;
            return;
        }
        path = media_.episodePath(*e, catalogue_.series(e->seriesIndex), &error);
        duration = e->durationSecs;
    } else {
        const auto index = catalogue_.movieIndex(id);
        if (!index) {
            res.status = 404;
            return;
        }
        const Movie m = catalogue_.movie(*index);
        path = media_.moviePath(m, &error);
        duration = m.durationSecs;
    }
    auto file = path.empty() ? nullptr : FileSource::open(path, duration);
    if (!file) {
        // MediaStore sets `error` when it returns no path. If the path is there but the file does
        // not open, `error` is still empty and the message is made here.
        mediaError(res, error.empty() ? "cannot open " + path : error);
        return;
    }
    // The length check comes first because size() - 4 would wrap around on a shorter path and make
    // compare throw.
    const bool mkv = path.size() > 4 && path.compare(path.size() - 4, 4, ".mkv") == 0;
    res.set_header("Accept-Ranges", "bytes");
    sendRandom(res, file, mkv ? "video/x-matroska" : "video/mp4", fault);
}

// The start time is only checked for its form. The bytes sent are the channel's loop stretched to
// the requested length, so two different starts give the same recording.
void Provider::timeshift(const httplib::Request &req, httplib::Response &res)
{
    Fault fault;
    if (!openStream("timeshift", req.matches[1], req.matches[2], res, fault)) {
        return;
    }
    const auto minutes = parseId(req.matches[3]);
    const auto start = parseTimeshiftStart(std::string(req.matches[4]));
    const auto index = catalogue_.channelIndex(parseId(req.matches[5]).value_or(-1));
    // Accepts 1 to 1440 minutes, one day at most. Bad values get 400 even when the channel is
    // unknown too, because this test comes before the 404.
    if (!minutes || *minutes < 1 || *minutes > 24 * 60 || !start) {
        res.status = 400;
        return;
    }
    // Channels without an archive look the same to the client as channels that do not exist.
    if (!index || !catalogue_.channel(*index).archive) {
        res.status = 404;
        return;
    }
    std::string error;
    auto loop = media_.liveLoop(catalogue_.channel(*index), &error);
    if (!loop) {
        mediaError(res, error);
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    // The length is given in seconds: 90 minutes becomes 5400.
    sendRandom(res, std::make_shared<TsLoopFile>(loop, double(*minutes) * 60), kTs, fault);
}

// Needs no login, as picture addresses carry no user name; the fault is therefore taken with an
// empty one.
void Provider::picture(const httplib::Request &req, httplib::Response &res)
{
    Fault fault = faults_.take("images", {});
    if (applyReplacingFault(res, fault, "image/png")) {
        return;
    }
    auto png = pictures_.png(req.matches[1], parseId(req.matches[2]).value_or(-1));
    if (!png) {
        res.status = 404;
        return;
    }
    // Lets clients keep a picture for a day, which suits images that are painted the same way each
    // time for an unchanged catalogue.
    res.set_header("Cache-Control", "max-age=86400");
    sendString(res, std::move(*png), "image/png", fault);
}

// A plain-text help page. Its account list is written by hand, so a change to kAccounts has to be
// repeated here. The sample addresses use the host of the request and can be copied as they are.
void Provider::index(const httplib::Request &req, httplib::Response &res)
{
    const std::string base = baseUrl(req);
    res.set_content("Zentora demo server\n\n"
                    "Log in with server "
            + base
            + ", user name demo, password demo.\n"
              "Other accounts (user name = password): unlimited, expired, suspended, disabled, authzero,\n"
              "fault500, faultempty, faultcut, faultslow, faulttrickle, faultstall, faultnotlist,\n"
              "faultnotjson, faultdrop.\n\n"
            + base + "/player_api.php?username=demo&password=demo\n" + base
            + "/xmltv.php?username=demo&password=demo\n" + base + "/live/demo/demo/1.ts\n",
        "text/plain; charset=UTF-8");
}

} // namespace demo
