// The guide install, built twice: plain, and with FUZZ_GZIP gzip (an input that is not gzip already is
// compressed first, so the fuzzer varies the inflated document as well as damaged streams). The
// parser's chunk size and the sizes of the pieces the source hands over are drawn from the input. An
// installable guide is stored and read back, and its now-and-next lines are drawn; the same document
// installed straight into a database must store the same programmes with the same texts. Each load must
// give what the stored rows alone give (the load snapshot written with them stands for them).
#include "db/sqlite_db.h"
#include "fuzz_support.h"
#include "guide/guide_snapshot.h"
#include "guide/guide_store.h"
#include "guide/xmltv_reader.h"

#include <QIODevice>

#include <zlib.h>

namespace {

const QString kKey = QStringLiteral("fuzz-account");

// A source that hands over its bytes in pieces of random size, as a file or socket may.
class PieceDevice final : public QIODevice
{
public:
    PieceDevice(QByteArray bytes, Fuzz::Choices &choices, int largest)
        : m_bytes(std::move(bytes))
        , m_choices(choices)
        , m_largest(largest)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 left = m_bytes.size() - pos();
        // The first piece holds at least the two bytes a gzip source is told by.
        const qint64 piece
            = pos() == 0 ? std::max(2, m_choices.between(1, m_largest)) : m_choices.between(1, m_largest);
        const qint64 n = std::min({ max, left, piece });
        if (n <= 0) return left > 0 ? 0 : -1;
        std::memcpy(out, m_bytes.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    Fuzz::Choices &m_choices;
    int m_largest;
};

// The guide loaded from the database equals the one its rows alone give.
void sameAsRows(SqliteDb &db, const EpgGuide &loaded)
{
    const QByteArray key = kKey.toUtf8();
    SqlTransaction tx(db); // rolled back: the snapshot stays
    GuideSnapshot::forget(db, std::string_view(key.constData(), size_t(key.size())));
    const EpgGuide rows = GuideStore::read(db, kKey);
    if (rows.size() != loaded.size()) Fuzz::fail("the loaded guide holds another number of programmes");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.startMs(i) != loaded.startMs(i) || rows.stopMs(i) != loaded.stopMs(i)
            || rows.title(i) != loaded.title(i) || rows.desc(i) != loaded.desc(i)
            || rows.rowIdOf(i) != loaded.rowIdOf(i) || rows.at(i).channel != loaded.at(i).channel)
            Fuzz::fail("the loaded guide differs from its rows");
    }
}

#ifdef FUZZ_GZIP
// The document as gzip, in one or two members (a source may concatenate them).
QByteArray gzip(const QByteArray &document, qsizetype split)
{
    QByteArray out;
    const auto member = [&out](const char *data, qsizetype size) {
        z_stream z {};
        if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
        QByteArray buffer(int(deflateBound(&z, uLong(size))) + 32, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = uInt(size);
        z.next_out = reinterpret_cast<Bytef *>(buffer.data());
        z.avail_out = uInt(buffer.size());
        deflate(&z, Z_FINISH);
        out.append(buffer.constData(), qsizetype(buffer.size() - z.avail_out));
        deflateEnd(&z);
    };
    member(document.constData(), split);
    if (split < document.size()) member(document.constData() + split, document.size() - split);
    return out;
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::prepare();
    const QByteArray input = Fuzz::bytes(data, size);
    QByteArray source = input;
    Fuzz::Choices choices(input);
    const int chunk = 1 << choices.between(0, 11); // 1 byte .. 2 KiB
    const int largest = choices.between(1, 4096); // pieces of 1 byte up to this
#ifdef FUZZ_GZIP
    if (!source.startsWith("\x1f\x8b")) source = gzip(source, choices.between(0, int(source.size())));
#endif
    // The pieces are drawn as the parse goes: a second parse replays them from a second draw.
    Fuzz::Choices again(input);
    for (int i = 0; i < (source == input ? 2 : 3); ++i)
        (void)again.next();
    PieceDevice device(source, choices, largest);
    const Xmltv::Parsed parsed = Xmltv::read(device, kKey, chunk);
    if (parsed.outcome != Xmltv::Parsed::Installable) return 0;

    const auto db = Fuzz::memoryDatabase();
    GuideStore::write(*db, kKey, parsed.guide);
    const EpgGuide stored = GuideStore::read(*db, kKey);
    sameAsRows(*db, stored);
    // The stored form must hold every programme the install counted.
    if (stored.size() != parsed.guide.size()) Fuzz::fail("programmes lost between install and read-back");
    const EpgGuide::Data &d = stored.data();
    for (quint32 c = 0; c < std::min(d.channels.count(), 8u); ++c) {
        const QString channel = d.channels.text(c);
        const auto entries = stored.entriesOf(channel);
        if (entries.empty()) Fuzz::fail("a channel of the guide has no programme");
        (void)GuideStore::nowAndNext(stored, channel, stored.startMs(entries.front()));
    }

    const auto direct = Fuzz::memoryDatabase();
    PieceDevice replay(source, again, largest);
    EpgGuide installed;
    {
        GuideStore::Installer installer(*direct, kKey);
        if (Xmltv::read(replay, installer, chunk).outcome != Xmltv::Parsed::Installable)
            Fuzz::fail("a document read once as installable is not the next time");
        installed = installer.commit();
    }
    const EpgGuide reread = GuideStore::read(*direct, kKey);
    sameAsRows(*direct, reread);
    if (installed.size() != stored.size() || reread.size() != stored.size())
        Fuzz::fail("the direct install holds another number of programmes");
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (installed.startMs(i) != stored.startMs(i) || installed.title(i) != stored.title(i)
            || reread.desc(i) != stored.desc(i) || installed.desc(i) != stored.desc(i))
            Fuzz::fail("the direct install differs from the parse");
    }
    return 0;
}
