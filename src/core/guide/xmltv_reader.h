#pragma once

#include "guide/epg_guide.h"
#include "net/http_client.h"

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <string_view>

class QIODevice;

Q_DECLARE_LOGGING_CATEGORY(lcEpg)

// Reading XMLTV guide documents. Guides reach a gigabyte, so a document is never held whole: a download
// goes to a temporary file, and the parse streams it (inflating gzip on the way) into a compact EpgGuide
// or straight into the database.
namespace Xmltv {

// Receives the readable programmes of a parse, in document order. A sink may throw: the parse stops and
// read() rethrows.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual void add(std::string_view channel, qint64 startMs, qint64 stopMs,
        std::optional<std::string_view> title, std::optional<std::string_view> desc)
        = 0;
};

struct Parsed
{
    enum Outcome {
        Installable, // at least one programme was read
        NoProgramme, // a readable document without any usable programme
        Unreadable, // not XML, no "tv" root, or broken before its last "</programme>"
        Refused, // readable, but its source said not to install it (a download that failed)
    };
    Outcome outcome = NoProgramme;
    EpgGuide guide; // the programmes read, ordered by start (empty when they went to a sink)
    qint64 skipped = 0; // programmes left out for an unreadable or unstorable start, stop or channel
};

// Reads an XMLTV document (plain or gzip) from the device, on the calling thread.
//
// A programme's start, stop and channel are read by attribute name; times keep their zone. Its title is
// the text of its first "title" child (else of its first child element), its description that of its
// first "desc" child (else of its last child element). A document cut short (a download that ended in
// the middle of a programme) keeps the complete programmes before the cut: whatever follows the last
// "</programme>" is not needed, while a fault before it makes the whole document unreadable.
// `chunkBytes` is how much is read and handed to the parser at a time (tests and fuzzing make it small).
Parsed read(QIODevice &device, const QString &userid, int chunkBytes = 1 << 20);
// The same, handing each programme to the sink instead of building a guide.
Parsed read(QIODevice &device, Sink &sink, int chunkBytes = 1 << 20);

// A guide download that is read while it arrives. The body goes to a temporary file on the thread that
// runs the transfer; a reader on another thread gets the bytes in order, waiting at the end of what has
// arrived until more comes or the transfer ends. The file goes with the last holder.
class Arriving
{
public:
    Arriving();
    ~Arriving();
    Arriving(const Arriving &) = delete;
    Arriving &operator=(const Arriving &) = delete;

    // Runs the transfer on the calling worker thread (never the user-interface thread: the network
    // layer's reads of hundreds of megabytes are no work for it), then ends the body for its readers.
    void receive(const QUrl &url);
    // A reader of the body from its first byte, on any one thread; it ends where the transfer ended.
    [[nodiscard]] std::unique_ptr<QIODevice> reader();
    // The transfer's outcome and the body's size, waiting for its end.
    [[nodiscard]] HttpResponse outcome() const;
    [[nodiscard]] qint64 size() const;
    // At exit: every transfer in flight is given up. Its readers end at once (what they read is refused,
    // so a parse waiting on a slow line does not hold the exit) and its file is removed.
    static void abandonAll();

    struct State; // shared by the transfer, the readers and this object

private:
    std::shared_ptr<State> d;
};

} // namespace Xmltv
