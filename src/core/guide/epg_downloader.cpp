#include "guide/epg_downloader.h"

#include "net/http_client.h"
#include "net/player_api.h"
#include "session/global_methods_variables.h"
#include "state/database_helper.h"
#include "util/clock.h"
#include "util/off_thread.h"
#include "util/redact.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QTemporaryFile>

#include <QCoro/QCoroFuture>

#include <expat.h>
#include <zlib.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcEpg, "zentora.epg")

namespace {

constexpr int kChunk = 1 << 20;
// A text longer than this is no programme title or description; the rest of it is not kept, so that a
// hostile document cannot make the parse hold gigabytes.
constexpr size_t kMaxText = 1 << 20;
constexpr std::string_view kProgrammeEnd = "</programme>";

// The document's bytes, inflated on the way when they are gzip-compressed (first bytes 1f 8b): many
// guide sources serve "guide.xml.gz" as it is.
class GuideBytes
{
public:
    explicit GuideBytes(QIODevice &device)
        : m_device(device)
    {
        const QByteArray magic = device.peek(2);
        m_gzip = magic.size() == 2 && uchar(magic[0]) == 0x1f && uchar(magic[1]) == 0x8b;
        if (m_gzip) {
            std::memset(&m_z, 0, sizeof m_z);
            // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
            m_gzip = inflateInit2(&m_z, 16 + MAX_WBITS) == Z_OK;
            m_in.resize(kChunk);
        }
    }
    ~GuideBytes()
    {
        if (m_gzip) inflateEnd(&m_z);
    }
    GuideBytes(const GuideBytes &) = delete;
    GuideBytes &operator=(const GuideBytes &) = delete;

    // Fills up to `size` bytes; 0 at the end. A damaged or truncated gzip stream simply ends where it
    // breaks: the XML reader then sees a cut document.
    qint64 read(char *out, qint64 size)
    {
        if (!m_gzip) return std::max<qint64>(0, m_device.read(out, size));
        if (m_ended) return 0;
        m_z.next_out = reinterpret_cast<Bytef *>(out);
        m_z.avail_out = uInt(size);
        while (m_z.avail_out > 0) {
            if (m_z.avail_in == 0) {
                const qint64 n = m_device.read(m_in.data(), m_in.size());
                if (n <= 0) {
                    m_ended = true;
                    break;
                }
                m_z.next_in = reinterpret_cast<Bytef *>(m_in.data());
                m_z.avail_in = uInt(n);
            }
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                // Concatenated gzip members form one document.
                if (m_z.avail_in == 0 && m_device.atEnd()) {
                    m_ended = true;
                    break;
                }
                inflateReset(&m_z);
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                qCDebug(lcEpg) << "guide's gzip data is damaged; reading stops there";
                m_ended = true;
                break;
            }
        }
        return size - qint64(m_z.avail_out);
    }

private:
    QIODevice &m_device;
    bool m_gzip = false;
    bool m_ended = false;
    z_stream m_z {};
    QByteArray m_in;
};

// Finds "</programme>" in a stream of pieces, also when it spans two of them.
class EndTagScanner
{
public:
    void feed(const char *data, size_t size)
    {
        if (m_found || size == 0) return;
        std::string joined = m_carry;
        const size_t head = std::min(size, kProgrammeEnd.size() - 1);
        joined.append(data, head);
        if (joined.find(kProgrammeEnd) != std::string::npos
            || memmem(data, size, kProgrammeEnd.data(), kProgrammeEnd.size()) != nullptr) {
            m_found = true;
            return;
        }
        const size_t keep = std::min(size, kProgrammeEnd.size() - 1);
        m_carry.assign(data + size - keep, keep);
    }
    [[nodiscard]] bool found() const { return m_found; }

private:
    std::string m_carry;
    bool m_found = false;
};

enum class ChildKind { Title, Desc, Other };

struct ParseState
{
    explicit ParseState(const QString &userid)
        : builder(userid)
    { }

    XML_Parser parser = nullptr;
    EpgGuideBuilder builder;
    int depth = 0;
    bool notTv = false;

    // The programme being read (programmeDepth < 0: none).
    int programmeDepth = -1;
    bool readable = false;
    qint64 start = 0, stop = 0;
    std::string channel;
    int children = 0;
    ChildKind childKind = ChildKind::Other;
    std::string text; // text of the direct child being read
    std::string first, last, title, desc;
    bool hasTitle = false, hasDesc = false;

    qint64 completed = 0;
    qint64 skipped = 0;
};

void XMLCALL onStart(void *user, const XML_Char *name, const XML_Char **atts)
{
    auto &s = *static_cast<ParseState *>(user);
    ++s.depth;
    if (s.depth == 1) {
        if (std::strcmp(name, "tv") != 0) {
            s.notTv = true;
            XML_StopParser(s.parser, XML_FALSE);
        }
        return;
    }
    if (s.programmeDepth < 0) {
        if (std::strcmp(name, "programme") != 0) return;
        s.programmeDepth = s.depth;
        const char *start = nullptr, *stop = nullptr, *channel = nullptr;
        for (int i = 0; atts[i]; i += 2) {
            if (std::strcmp(atts[i], "start") == 0)
                start = atts[i + 1];
            else if (std::strcmp(atts[i], "stop") == 0)
                stop = atts[i + 1];
            else if (std::strcmp(atts[i], "channel") == 0)
                channel = atts[i + 1];
        }
        const auto startMs = start ? GuideTime::parseXmltv(start) : std::nullopt;
        const auto stopMs = stop ? GuideTime::parseXmltv(stop) : std::nullopt;
        // A programme without its channel could only ever show on channels that have no guide id.
        s.readable = startMs && stopMs && channel && *channel;
        if (s.readable) {
            s.start = *startMs;
            s.stop = *stopMs;
            s.channel.assign(channel);
        }
        s.children = 0;
        s.hasTitle = s.hasDesc = false;
        return;
    }
    if (s.depth == s.programmeDepth + 1) {
        ++s.children;
        s.childKind = std::strcmp(name, "title") == 0 ? ChildKind::Title
            : std::strcmp(name, "desc") == 0          ? ChildKind::Desc
                                                      : ChildKind::Other;
        s.text.clear();
    }
}

void XMLCALL onText(void *user, const XML_Char *data, int len)
{
    auto &s = *static_cast<ParseState *>(user);
    if (s.programmeDepth >= 0 && s.depth > s.programmeDepth && s.text.size() < kMaxText)
        s.text.append(data, std::min(size_t(len), kMaxText - s.text.size()));
}

void XMLCALL onEnd(void *user, const XML_Char *)
{
    auto &s = *static_cast<ParseState *>(user);
    if (s.programmeDepth >= 0) {
        if (s.depth == s.programmeDepth + 1) {
            if (s.children == 1) s.first = s.text;
            if (s.childKind == ChildKind::Title && !s.hasTitle) {
                s.title = s.text;
                s.hasTitle = true;
            } else if (s.childKind == ChildKind::Desc && !s.hasDesc) {
                s.desc = s.text;
                s.hasDesc = true;
            }
            s.last.swap(s.text);
        } else if (s.depth == s.programmeDepth) {
            ++s.completed;
            if (s.readable) {
                std::optional<std::string_view> title, desc;
                if (s.hasTitle)
                    title = s.title;
                else if (s.children > 0)
                    title = s.first;
                if (s.hasDesc)
                    desc = s.desc;
                else if (s.children > 0)
                    desc = s.last;
                s.builder.add(s.channel, s.start, s.stop, title, desc);
            } else if (++s.skipped <= 5) {
                qCDebug(lcEpg) << "programme skipped: start, stop or channel missing or unreadable";
            }
            s.programmeDepth = -1;
        }
    }
    --s.depth;
}

QString accountKeyNow()
{
    return GlobalMethodsVarialbles::instance().userInfo.recordid.value_or(QString());
}

// Stores a parsed guide for the account and publishes it in allEpg; the writes run on an own DbHelper.
QCoro::Task<int> store(EpgDownloader::Parsed parsed, QString key)
{
    auto &g = GlobalMethodsVarialbles::instance();
    if (parsed.skipped > 0) qCDebug(lcEpg) << parsed.skipped << "programmes skipped";
    if (parsed.outcome != EpgDownloader::Parsed::Installable) {
        qCDebug(lcEpg) << "guide not installed:"
                       << (parsed.outcome == EpgDownloader::Parsed::NoProgramme ? "no programme"
                                                                                : "unreadable document");
        co_return 0;
    }
    try {
        DbHelper own;
        co_await own.replaceGuide(key, parsed.guide);
        co_await own.updateEpgSource(
            QStringLiteral("lastUpdate"), Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        releaseElsewhere(std::exchange(g.allEpg, parsed.guide));
        qCDebug(lcEpg) << "guide installed:" << parsed.guide.size() << "programmes";
        g.announceGuide(key);
        co_return 1;
    } catch (const std::exception &e) {
        qCDebug(lcEpg).noquote() << "guide install failed:" << Redact::text(QString::fromUtf8(e.what()));
        co_return 0;
    }
}

// Parse on a background worker, then store.
QCoro::Task<int> install(std::function<EpgDownloader::Parsed(const QString &)> parse)
{
    releaseElsewhere(std::exchange(GlobalMethodsVarialbles::instance().allEpg, EpgGuide()));
    const QString key = accountKeyNow();
    EpgDownloader::Parsed parsed;
    try {
        auto work = [parse = std::move(parse), key] { return parse(key); };
        parsed = co_await offThread(std::move(work));
    } catch (const std::exception &e) {
        qCDebug(lcEpg).noquote() << "guide parse failed:" << Redact::text(QString::fromUtf8(e.what()));
        co_return 0;
    }
    co_return co_await store(std::move(parsed), key);
}

// What the background part of a download gives back: the transfer's outcome and, when a body arrived,
// its parse.
struct Fetched
{
    HttpResponse reply;
    qint64 size = 0;
    EpgDownloader::Parsed parsed;
};

// Downloads the guide into a temporary file and parses it, all on the calling worker. The file lives and
// goes on this thread: the network layer's reads of hundreds of megabytes, and the file system's release
// of them, are no work for the user-interface thread.
Fetched fetchAndParse(const QUrl &url, const QString &key)
{
    Fetched out;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zentora-guide-XXXXXX"));
    if (!file.open()) {
        out.reply.error = QStringLiteral("no temporary file for the guide");
        return out;
    }
    out.reply = QCoro::waitFor(Http::download(url, &file));
    file.flush();
    out.size = file.size();
    if (out.reply.ok() && out.size > 0 && file.seek(0)) out.parsed = EpgDownloader::parseGuide(file, key);
    return out;
}

// A guide download of the same address started while one runs joins it.
struct RunningDownload
{
    QString url;
    QFuture<int> result;
    quint64 serial = 0;
};
quint64 g_serial = 0;
std::optional<RunningDownload> g_running;

} // namespace

namespace EpgDownloader {

Parsed parseGuide(QIODevice &device, const QString &userid)
{
    Parsed out;
    ParseState s(userid);
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) return out;
    s.parser = p;
    XML_SetUserData(p, &s);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onText);

    GuideBytes bytes(device);
    bool broken = false;
    while (true) {
        void *buffer = XML_GetBuffer(p, kChunk);
        if (!buffer) {
            broken = true;
            break;
        }
        const qint64 n = bytes.read(static_cast<char *>(buffer), kChunk);
        const bool final = n <= 0;
        if (XML_ParseBuffer(p, int(std::max<qint64>(0, n)), final) == XML_STATUS_ERROR) {
            if (s.notTv) {
                broken = true;
                break;
            }
            // Broken or cut. A cut document is usable up to its last complete programme: the fault must lie
            // after the last "</programme>" of the whole document.
            EndTagScanner scanner;
            int offset = 0, size = 0;
            if (const char *context = XML_GetInputContext(p, &offset, &size))
                scanner.feed(context + offset, size_t(std::max(0, size - offset)));
            std::vector<char> rest(kChunk);
            while (!scanner.found()) {
                const qint64 m = bytes.read(rest.data(), kChunk);
                if (m <= 0) break;
                scanner.feed(rest.data(), size_t(m));
            }
            if (scanner.found()) {
                qCDebug(lcEpg) << "guide is not well-formed at line" << XML_GetCurrentLineNumber(p) << ":"
                               << XML_ErrorString(XML_GetErrorCode(p));
                broken = true;
            } else if (s.completed > 0) {
                qCDebug(lcEpg) << "guide is cut at line" << XML_GetCurrentLineNumber(p)
                               << "; the complete programmes before it are kept";
            }
            break;
        }
        if (final) break;
    }
    XML_ParserFree(p);

    out.skipped = s.skipped;
    if (broken) {
        out.outcome = Parsed::Unreadable;
        return out;
    }
    if (s.builder.size() == 0) {
        out.outcome = Parsed::NoProgramme;
        return out;
    }
    s.builder.sortByStart();
    out.guide = s.builder.finish();
    out.outcome = Parsed::Installable;
    return out;
}

QCoro::Task<int> installEpg(QByteArray document)
{
    std::function<Parsed(const QString &)> parse
        = [document = std::move(document)](const QString &key) mutable {
              QBuffer buffer(&document);
              buffer.open(QIODevice::ReadOnly);
              return parseGuide(buffer, key);
          };
    co_return co_await install(std::move(parse));
}

QCoro::Task<int> installEpgFile(QString path)
{
    std::function<Parsed(const QString &)> parse = [path](const QString &key) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Parsed { Parsed::Unreadable, {}, 0 };
        return parseGuide(file, key);
    };
    co_return co_await install(std::move(parse));
}

QCoro::Task<int> downloadEpg()
{
    const QString urlText = GlobalMethodsVarialbles::instance().epgSourceUrl;
    if (urlText.trimmed().isEmpty()) {
        qCDebug(lcEpg) << "no guide source";
        co_return 0;
    }
    if (g_running && g_running->url == urlText) co_return co_await g_running->result;

    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    const quint64 serial = ++g_serial;
    g_running = RunningDownload { urlText, promise->future(), serial };
    int result = 0;
    const QString key = accountKeyNow();
    auto work = [url = PlayerApi::toUrl(urlText), key] { return fetchAndParse(url, key); };
    Fetched fetched;
    try {
        fetched = co_await offThread(std::move(work));
    } catch (const std::exception &e) {
        // The answer still goes out: a joined caller must never wait forever.
        fetched.reply.error = QString::fromUtf8(e.what());
    }
    if (!fetched.reply.ok()) {
        qCDebug(lcEpg).noquote() << "guide request failed: status" << fetched.reply.status
                                 << Redact::text(fetched.reply.error);
    } else if (fetched.size == 0) {
        qCDebug(lcEpg) << "guide reply is empty";
    } else {
        releaseElsewhere(std::exchange(GlobalMethodsVarialbles::instance().allEpg, EpgGuide()));
        result = co_await store(std::move(fetched.parsed), key);
    }
    if (g_running && g_running->serial == serial) g_running.reset();
    promise->addResult(result);
    promise->finish();
    co_return result;
}

} // namespace EpgDownloader
