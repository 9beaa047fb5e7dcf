#include "guide/xmltv_reader.h"
#include "util/hand_off.h"
#include "util/work_progress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <expat.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcEpg, "zentora.epg")

namespace {

// A text longer than this is no programme title or description; the rest of it is not kept, so that a
// hostile document cannot make the parse hold gigabytes.
constexpr size_t kMaxText = 1 << 20;
constexpr std::string_view kProgrammeEnd = "</programme>";

// The document's bytes, inflated on the way when they are gzip-compressed (first bytes 1f 8b): many
// guide sources serve "guide.xml.gz" as it is.
class GuideBytes
{
public:
    GuideBytes(QIODevice &device, int chunkBytes)
        : m_device(device)
    {
        const QByteArray magic = device.peek(2);
        m_gzip = magic.size() == 2 && uchar(magic[0]) == 0x1f && uchar(magic[1]) == 0x8b;
        if (m_gzip) {
            std::memset(&m_z, 0, sizeof m_z);
            // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
            m_gzip = inflateInit2(&m_z, 16 + MAX_WBITS) == Z_OK;
            m_in.resize(chunkBytes);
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
    [[nodiscard]] bool compressed() const { return m_gzip; }

private:
    QIODevice &m_device;
    bool m_gzip = false;
    bool m_ended = false;
    z_stream m_z {};
    QByteArray m_in;
};

// Inflating a compressed guide costs about as much as a good part of its parse: its bytes are made on a
// thread of their own, a few chunks ahead of the parse. Reads give the same bytes as the source's.
class ReadAhead
{
public:
    ReadAhead(GuideBytes &source, int chunkBytes)
        : m_source(source)
    {
        // Made here, on the parse's thread: see the installer's buffers.
        for (auto &c : m_chunks) {
            c.data.resize(size_t(chunkBytes));
            m_handOff.addFree(&c);
        }
        m_thread = std::thread([this] { produce(); });
    }
    ~ReadAhead()
    {
        m_handOff.cancel();
        m_thread.join();
    }
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Fills up to `size` bytes; 0 at the end.
    qint64 read(char *out, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            if (!m_current) {
                m_current = m_handOff.takeReady();
                if (!m_current) break;
                m_at = 0;
            }
            const qint64 n = std::min(size - done, m_current->size - m_at);
            std::memcpy(out + done, m_current->data.data() + m_at, size_t(n));
            done += n;
            m_at += n;
            if (m_at == m_current->size) m_handOff.giveBack(std::exchange(m_current, nullptr));
        }
        return done;
    }

private:
    struct Chunk
    {
        std::vector<char> data;
        qint64 size = 0;
    };

    void produce()
    {
        while (Chunk *c = m_handOff.takeFree()) {
            c->size = m_source.read(c->data.data(), qint64(c->data.size()));
            if (c->size <= 0) break;
            m_handOff.handOver(c);
        }
        m_handOff.end();
    }

    GuideBytes &m_source;
    std::array<Chunk, 3> m_chunks;
    HandOff<Chunk> m_handOff;
    Chunk *m_current = nullptr;
    qint64 m_at = 0;
    std::thread m_thread;
};

// The document's bytes for the parse: read ahead when they are inflated.
class ParseInput
{
public:
    ParseInput(QIODevice &device, int chunkBytes)
        : m_bytes(device, chunkBytes)
    {
        if (m_bytes.compressed()) m_ahead.emplace(m_bytes, chunkBytes);
    }
    qint64 read(char *out, qint64 size)
    {
        return m_ahead ? m_ahead->read(out, size) : m_bytes.read(out, size);
    }

private:
    GuideBytes m_bytes;
    std::optional<ReadAhead> m_ahead;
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
    explicit ParseState(Xmltv::Sink &sink)
        : sink(sink)
    { }

    XML_Parser parser = nullptr;
    Xmltv::Sink &sink;
    qint64 added = 0;
    std::exception_ptr failure; // thrown by the sink: never let it cross the parser's C frames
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
        // A programme without its channel could only ever show on channels that have no guide id; one
        // outside the calendar the stored form holds could not be read back.
        s.readable = startMs && stopMs && channel && *channel && GuideTime::storable(*startMs)
            && GuideTime::storable(*stopMs);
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
                try {
                    s.sink.add(s.channel, s.start, s.stop, title, desc);
                    ++s.added;
                } catch (...) {
                    s.failure = std::current_exception();
                    XML_StopParser(s.parser, XML_FALSE);
                }
            } else if (++s.skipped <= 5) {
                qCDebug(lcEpg) << "programme skipped: start, stop or channel missing or unreadable";
            }
            s.programmeDepth = -1;
        }
    }
    --s.depth;
}

// Builds the guide in memory, descriptions included.
class BuilderSink final : public Xmltv::Sink
{
public:
    explicit BuilderSink(const QString &userid)
        : builder(userid)
    { }
    void add(std::string_view channel, qint64 startMs, qint64 stopMs, std::optional<std::string_view> title,
        std::optional<std::string_view> desc) override
    {
        builder.add(channel, startMs, stopMs, title, desc);
    }
    EpgGuideBuilder builder;
};

} // namespace

namespace Xmltv {

Parsed read(QIODevice &device, const QString &userid, int chunkBytes)
{
    BuilderSink sink(userid);
    Parsed out = read(device, sink, chunkBytes);
    if (out.outcome == Parsed::Installable) {
        sink.builder.sortByStart();
        out.guide = sink.builder.finish();
    }
    return out;
}

Parsed read(QIODevice &device, Sink &sink, int chunkBytes)
{
    chunkBytes = std::max(chunkBytes, 1);
    Parsed out;
    ParseState s(sink);
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) return out;
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> owner(
        p, &XML_ParserFree);
    s.parser = p;
    XML_SetUserData(p, &s);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onText);

    ParseInput bytes(device, chunkBytes);
    bool broken = false;
    while (true) {
        void *buffer = XML_GetBuffer(p, chunkBytes);
        if (!buffer) {
            broken = true;
            break;
        }
        const qint64 n = bytes.read(static_cast<char *>(buffer), chunkBytes);
        const bool final = n <= 0;
        const XML_Status status = XML_ParseBuffer(p, int(std::max<qint64>(0, n)), final);
        WorkProgress::programmesRead(s.completed);
        if (s.failure) std::rethrow_exception(s.failure);
        if (status == XML_STATUS_ERROR) {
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
            std::vector<char> rest(static_cast<size_t>(chunkBytes));
            while (!scanner.found()) {
                const qint64 m = bytes.read(rest.data(), chunkBytes);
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

    out.skipped = s.skipped;
    if (broken) {
        out.outcome = Parsed::Unreadable;
        return out;
    }
    out.outcome = s.added == 0 ? Parsed::NoProgramme : Parsed::Installable;
    return out;
}

namespace {

// The transfers in flight, for the exit.
std::mutex g_inFlightMutex;
std::set<Arriving::State *> g_inFlight;

} // namespace

struct Arriving::State
{
    State()
    {
        std::lock_guard lock(g_inFlightMutex);
        g_inFlight.insert(this);
    }
    ~State()
    {
        std::lock_guard lock(g_inFlightMutex);
        g_inFlight.erase(this);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    QTemporaryFile file { QDir::tempPath() + QStringLiteral("/zentora-guide-XXXXXX") };
    int fd = -1;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    qint64 written = 0;
    bool ended = false;
    bool abandoned = false; // given up at exit: readers end at once, the body is refused
    HttpResponse reply;

    // Changes the state under the lock, then wakes whoever waits on it.
    template<typename F> void change(F f)
    {
        {
            std::lock_guard lock(mutex);
            f();
        }
        changed.notify_all();
    }
    // Waits, under the lock, until the transfer has ended or been given up.
    void waitForEnd(std::unique_lock<std::mutex> &lock) const
    {
        changed.wait(lock, [this] { return ended || abandoned; });
    }
};

namespace {

// Where the transfer writes: straight to the file (no buffer of its own, so a reader sees every byte
// written), then the readers are told.
class ArrivingSink final : public QIODevice
{
public:
    explicit ArrivingSink(Arriving::State &state)
        : m_state(state)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_state.fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            done += n;
        }
        m_state.change([&] { m_state.written += done; });
        return done;
    }

private:
    Arriving::State &m_state;
};

// Reads the body in order. A read waits until all it asks for has arrived or the transfer has ended, so
// it reads like a file: short only at the end.
class ArrivingReader final : public QIODevice
{
public:
    explicit ArrivingReader(std::shared_ptr<Arriving::State> state)
        : m_state(std::move(state))
    {
        open(QIODevice::ReadOnly);
    }
    [[nodiscard]] bool isSequential() const override { return true; }
    // The end is where the transfer ended, not where the bytes that have come so far end.
    [[nodiscard]] bool atEnd() const override
    {
        if (QIODevice::bytesAvailable() > 0) return false;
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(
            lock, [this] { return m_state->written > m_at || m_state->ended || m_state->abandoned; });
        return m_state->abandoned || m_state->written == m_at;
    }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        qint64 ready = 0;
        {
            std::unique_lock lock(m_state->mutex);
            m_state->changed.wait(lock,
                [&] { return m_state->written - m_at >= size || m_state->ended || m_state->abandoned; });
            ready = m_state->abandoned ? 0 : std::min(size, m_state->written - m_at);
        }
        qint64 done = 0;
        while (done < ready) {
            const ssize_t n = ::pread(m_state->fd, data + done, size_t(ready - done), off_t(m_at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return -1;
            done += n;
        }
        m_at += done;
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<Arriving::State> m_state;
    qint64 m_at = 0;
};

} // namespace

Arriving::Arriving()
    : d(std::make_shared<State>())
{
    if (d->file.open()) d->fd = d->file.handle();
}

Arriving::~Arriving() = default;

void Arriving::receive(const QUrl &url)
{
    HttpResponse reply;
    if (d->fd < 0) {
        reply.error = QStringLiteral("no temporary file for the guide");
    } else {
        try {
            ArrivingSink sink(*d);
            reply = QCoro::waitFor(Http::download(url, &sink));
        } catch (const std::exception &e) {
            // The readers must never wait for an end that does not come.
            reply.error = QString::fromUtf8(e.what());
        }
    }
    d->change([&] {
        d->reply = std::move(reply);
        d->ended = true;
    });
}

std::unique_ptr<QIODevice> Arriving::reader()
{
    if (d->fd < 0) return nullptr;
    return std::make_unique<ArrivingReader>(d);
}

HttpResponse Arriving::outcome() const
{
    std::unique_lock lock(d->mutex);
    d->waitForEnd(lock);
    if (!d->abandoned) return d->reply;
    HttpResponse given;
    given.error = QStringLiteral("given up at exit");
    return given;
}

qint64 Arriving::size() const
{
    std::unique_lock lock(d->mutex);
    d->waitForEnd(lock);
    return d->written;
}

void Arriving::abandonAll()
{
    std::lock_guard registry(g_inFlightMutex);
    for (State *s : g_inFlight) {
        s->change([s] { s->abandoned = true; });
        // The exit runs no destructor that would remove the file (where the system cannot make it
        // without a name); still open, it reads on until then.
        QFile::remove(s->file.fileName());
    }
}

} // namespace Xmltv
