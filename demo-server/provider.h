// The demo provider's HTTP routes: player API, XMLTV guide, streams and pictures.
#pragma once

#include "catalogue.h"
#include "delivery.h"
#include "media.h"
#include "pictures.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace demo {

// One line per request, on stdout or in a file; passwords never appear.
class RequestLog
{
public:
    explicit RequestLog(FILE *out)
        : out_(out)
    { }
    void line(const std::string &text);

private:
    std::mutex mutex_;
    FILE *out_;
};

struct Account;

class Provider
{
public:
    struct Settings
    {
        int port = 0;
        std::string replayDir; // empty: always generate
        std::optional<int64_t> fixedNow; // pins the clock for reproducible guides
    };

    Provider(Settings settings, const Catalogue &catalogue, MediaStore &media, Pictures &pictures,
        FaultTable &faults, RequestLog &log);

    void install(httplib::Server &server);

private:
    enum class Access { Granted, Wrong, Inactive };

    const Account *account(const std::string &user, const std::string &password) const;
    Access access(const std::string &user, const std::string &password) const;
    int64_t now() const;
    std::string baseUrl(const httplib::Request &req) const;
    std::string loginReply(const httplib::Request &req, const Account &account) const;
    std::optional<std::string> replay(const std::string &name, const std::string &id) const;

    void playerApi(const httplib::Request &req, httplib::Response &res);
    void xmltv(const httplib::Request &req, httplib::Response &res);
    void live(const httplib::Request &req, httplib::Response &res);
    void vod(const httplib::Request &req, httplib::Response &res, bool episode);
    void timeshift(const httplib::Request &req, httplib::Response &res);
    void picture(const httplib::Request &req, httplib::Response &res);
    void index(const httplib::Request &req, httplib::Response &res);
    // Checks stream credentials and faults; false when the reply is already complete.
    bool openStream(const std::string &kind, const std::string &user, const std::string &password,
        httplib::Response &res, Fault &fault);
    void mediaError(httplib::Response &res, const std::string &error);

    Settings settings_;
    const Catalogue &catalogue_;
    MediaStore &media_;
    Pictures &pictures_;
    FaultTable &faults_;
    RequestLog &log_;
};

} // namespace demo
