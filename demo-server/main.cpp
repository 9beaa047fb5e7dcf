// zentora-demo-server: a complete player-API provider on 127.0.0.1 for the demo, the tests and
// the benchmarks. See README.md in this folder.
#include "catalogue.h"
#include "delivery.h"
#include "media.h"
#include "pictures.h"
#include "provider.h"
#include "util.h"

#include <httplib.h>

#include <QGuiApplication>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

const char *const kUsage = R"(Usage: zentora-demo-server [options]

  --port N             listen on 127.0.0.1:N; 0 (the default) takes a free port.
                       The port is printed alone on the first line of stdout.
  --media-dir DIR      cache for generated media (default $XDG_CACHE_HOME/zentora-demo-server/media)
  --replay DIR         answer ACTION with DIR/ACTION.json when it exists (login.json for the
                       login, xmltv.xml for the guide)
  --live N             number of live channels (default 40)
  --movies N           number of movies (default 60)
  --series N           number of series (default 20)
  --programmes N       guide programmes in all (default: every programme from 2 days ago to 3 days ahead)
  --seed S             seed for generated catalogues (default 1)
  --fault TARGET=KIND  inject a fault; repeatable. See README.md.
  --now TIME           pin the clock (Unix seconds or YYYY-MM-DDTHH:MM:SSZ)
  --threads N          connection threads (default 64; each live viewer holds one)
  --log FILE           write the request log to FILE instead of stdout
  --help
)";

struct Options
{
    int port = 0;
    std::string mediaDir;
    std::string replayDir;
    std::string logFile;
    demo::Catalogue::Sizes sizes;
    std::vector<std::string> faults;
    std::optional<int64_t> fixedNow;
    int threads = 64;
    bool help = false;
};

template<typename T> bool number(const std::string &text, T &out)
{
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::optional<int64_t> parseTime(const std::string &text)
{
    int64_t seconds = 0;
    if (number(text, seconds)) {
        return seconds;
    }
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
        return demo::unixFromCivil(y, mo, d, h, mi, s);
    }
    return std::nullopt;
}

bool parse(int argc, char **argv, Options &o, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        bool ok = true;
        uint64_t n = 0;
        if (name == "--port") {
            ok = number(value, o.port) && o.port >= 0 && o.port < 65536;
        } else if (name == "--media-dir") {
            o.mediaDir = value;
        } else if (name == "--replay") {
            o.replayDir = value;
        } else if (name == "--log") {
            o.logFile = value;
        } else if (name == "--live") {
            ok = number(value, o.sizes.live);
        } else if (name == "--movies") {
            ok = number(value, o.sizes.movies);
        } else if (name == "--series") {
            ok = number(value, o.sizes.series);
        } else if (name == "--programmes") {
            ok = number(value, n);
            o.sizes.programmes = n;
        } else if (name == "--seed") {
            ok = number(value, o.sizes.seed);
        } else if (name == "--fault") {
            o.faults.push_back(value);
        } else if (name == "--now") {
            o.fixedNow = parseTime(value);
            ok = o.fixedNow.has_value();
        } else if (name == "--threads") {
            ok = number(value, o.threads) && o.threads > 0;
        } else {
            error = "unknown option " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    return true;
}

std::string defaultMediaDir()
{
    const char *cache = std::getenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    const std::string base = cache && *cache ? cache : std::string(home && *home ? home : "/tmp") + "/.cache";
    return base + "/zentora-demo-server/media";
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error)) {
        std::fprintf(stderr, "zentora-demo-server: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.mediaDir.empty()) {
        options.mediaDir = defaultMediaDir();
    }

    demo::FaultTable faults;
    for (const std::string &rule : options.faults) {
        if (const std::string problem = faults.add(rule); !problem.empty()) {
            std::fprintf(stderr, "zentora-demo-server: --fault: %s\n", problem.c_str());
            return 2;
        }
    }
    FILE *logOut = stdout;
    if (!options.logFile.empty() && !(logOut = std::fopen(options.logFile.c_str(), "a"))) {
        std::fprintf(stderr, "zentora-demo-server: cannot write %s\n", options.logFile.c_str());
        return 2;
    }

    // Termination signals are taken by one thread with sigwait(); block them before any other
    // thread exists so that they all inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a client hanging up must not kill the server

    const demo::Catalogue catalogue(options.sizes);

    httplib::Server server;
    const int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    server.set_keep_alive_max_count(1000);
    // Chunked replies are written in several small pieces; without this each may wait for the
    // client's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    // Players stop reading when their cache is full; give them time before dropping them.
    server.set_write_timeout(120, 0);
    // httplib's default also sets SO_REUSEPORT, which would let a second server share a port
    // that is already taken instead of failing (scripts fall back to a free port on failure).
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "zentora-demo-server: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // The port comes first and alone, before anything (Qt included) can print.
    std::printf("%d\n", port);
    std::fflush(stdout);

    // Pictures are drawn with QPainter, which needs a GUI application object; the offscreen
    // platform lets it run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    demo::RequestLog log(logOut);
    demo::MediaStore media(options.mediaDir);
    demo::Pictures pictures(catalogue);
    demo::Provider provider(
        { port, options.replayDir, options.fixedNow }, catalogue, media, pictures, faults, log);
    provider.install(server);

    log.line("zentora-demo-server on http://127.0.0.1:" + std::to_string(port) + " ("
        + std::to_string(catalogue.channelCount()) + " channels, " + std::to_string(catalogue.movieCount())
        + " movies, " + std::to_string(catalogue.seriesCount()) + " series; media in " + media.dir() + ")");

    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        demo::g_stopping = true;
        demo::wakeSleepers();
        media.stopAll();
        server.stop();
        // Idle keep-alive connections hold httplib's pool for seconds, and a client that stopped
        // reading can block a write for minutes: give in-flight work a moment, then leave.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::_Exit(0);
        }).detach();
    });

    const bool listened = server.listen_after_bind();
    if (!demo::g_stopping) {
        pthread_kill(signalThread.native_handle(), SIGTERM);
    }
    signalThread.join();
    if (logOut != stdout) {
        std::fclose(logOut);
    }
    return listened || demo::g_stopping ? 0 : 1;
}
