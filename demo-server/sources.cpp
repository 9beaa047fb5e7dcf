/*
 * Supplies the bytes of replies in two ways: sources read at any offset (a string, a file, a
 * repeated clip) and sources pulled with next() until it returns false (a paced live stream, a
 * gzip wrapper). TsLoop::load() checks a clip once and measures how far its clocks and counters
 * move in one pass; appendPacket() uses that to make each repetition continue the one before.
 * TsLoopFile and LiveSource share a loaded loop and keep only their own position. Output is
 * appended to the caller's string, after whatever it already holds.
 */
#include "sources.h"

#include "util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace demo {

namespace {

constexpr size_t kPacket = 188;
// MPEG timestamps have 33 bits and count at 90 kHz, so they wrap after about 26.5 hours; sums must
// be masked the same way.
constexpr uint64_t kMask33 = (uint64_t(1) << 33) - 1;

// The 33 bits are spread over five bytes as 3, 8, 7, 8 and 7 bits, with marker bits between. One
// second, 90000, is stored as 21 00 05 BF 21: 2 << 15 plus 191 << 7 plus 16.
uint64_t readTimestamp(const uint8_t *t)
{
    return (uint64_t(t[0] >> 1 & 7) << 30) | (uint64_t(t[1]) << 22) | (uint64_t(t[2] >> 1) << 15)
        | (uint64_t(t[3]) << 7) | uint64_t(t[4] >> 1);
}

// Keeps the prefix and marker of the first byte (mask 0xf1) and sets the two other marker bits
// again, since the layout requires them to be 1.
void shiftTimestamp(uint8_t *t, uint64_t offset)
{
    const uint64_t v = (readTimestamp(t) + offset) & kMask33;
    t[0] = uint8_t((t[0] & 0xf1) | ((v >> 29) & 0x0e));
    t[1] = uint8_t(v >> 22);
    t[2] = uint8_t(((v >> 14) & 0xfe) | 1);
    t[3] = uint8_t(v >> 7);
    t[4] = uint8_t(((v << 1) & 0xfe) | 1);
}

uint64_t readPcrBase(const uint8_t *p)
{
    return (uint64_t(p[0]) << 25) | (uint64_t(p[1]) << 17) | (uint64_t(p[2]) << 9) | (uint64_t(p[3]) << 1)
        | uint64_t(p[4] >> 7);
}

// Only the 33-bit base moves. The low 7 bits of p[4] belong to the reserved bits and the finer
// extension, which a shift by whole 90 kHz ticks leaves alone.
void shiftPcr(uint8_t *p, uint64_t offset)
{
    const uint64_t base = (readPcrBase(p) + offset) & kMask33;
    p[0] = uint8_t(base >> 25);
    p[1] = uint8_t(base >> 17);
    p[2] = uint8_t(base >> 9);
    p[3] = uint8_t(base >> 1);
    p[4] = uint8_t(((base & 1) << 7) | (p[4] & 0x7f));
}

// Where the PES header starts in a packet, or 0 when the packet does not start a PES packet.
size_t pesStart(const uint8_t *b)
{
    // Bit 0 says the packet has a payload, bit 1 that an adaptation field comes first. With a
    // field of length 7 the payload starts at 5 + 7 = 12. Zero can mean "none" because a payload
    // never starts before byte 4.
    const int afc = (b[3] >> 4) & 3;
    if (!(afc & 1) || !(b[1] & 0x40)) {
        return 0;
    }
    const size_t p = (afc & 2) ? 5 + size_t(b[4]) : 4;
    // The 19 bytes cover the header up to the end of a second timestamp, so callers can read both
    // without a check of their own. The bound is tested first, as a large field length would put p
    // outside the packet.
    if (p + 19 > kPacket || b[p] != 0 || b[p + 1] != 0 || b[p + 2] != 1) {
        return 0;
    }
    return p;
}

} // namespace

// Reading exactly at the end succeeds with no bytes; only an offset beyond it fails. append()
// shortens a length that runs past the end.
bool StringSource::read(uint64_t offset, size_t length, std::string &out)
{
    if (offset > bytes_.size()) {
        return false;
    }
    out.append(bytes_, size_t(offset), length);
    return true;
}

std::shared_ptr<FileSource> FileSource::open(const std::string &path, double durationSecs)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st
    {
    };
    // No FileSource owns the descriptor yet, so it has to be closed here; after success the
    // destructor does that.
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto source = std::shared_ptr<FileSource>(new FileSource);
    source->fd_ = fd;
    source->size_ = uint64_t(st.st_size);
    source->duration_ = durationSecs;
    return source;
}

FileSource::~FileSource()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// pread() takes its own offset and leaves the file position alone, so reads do not depend on each
// other's order. The string is grown first and then cut to what arrived. A short read is still
// true; end of file or an error gives false and leaves the string as it was.
bool FileSource::read(uint64_t offset, size_t length, std::string &out)
{
    const size_t old = out.size();
    out.resize(old + length);
    const ssize_t n = pread(fd_, out.data() + old, length, off_t(offset));
    out.resize(old + size_t(std::max<ssize_t>(n, 0)));
    return n > 0 || length == 0;
}

// Reads the whole clip into memory and makes one pass over its packets. On failure it returns null
// and writes to *error, which must not be null. A file that cannot be opened reads as empty and
// fails the size check.
std::shared_ptr<const TsLoop> TsLoop::load(const std::string &path, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    auto loop = std::make_shared<TsLoop>();
    loop->bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string &bytes = loop->bytes_;
    if (bytes.empty() || bytes.size() % kPacket != 0) {
        *error = "not a whole number of MPEG-TS packets: " + path;
        return nullptr;
    }
    loop->packets_ = bytes.size() / kPacket;
    loop->times_.resize(loop->packets_);

    // One counter for each possible 13-bit PID.
    std::array<uint32_t, 8192> payloads {};
    int pcrPid = -1;
    int64_t firstPcr = -1;
    float now = 0;
    uint64_t minPts = UINT64_MAX, maxPts = 0, ptsCount = 0;
    for (uint64_t i = 0; i < loop->packets_; ++i) {
        const auto *b = reinterpret_cast<const uint8_t *>(bytes.data() + i * kPacket);
        if (b[0] != 0x47) {
            *error = "lost MPEG-TS sync in " + path;
            return nullptr;
        }
        const int pid = ((b[1] & 0x1f) << 8) | b[2];
        const int afc = (b[3] >> 4) & 3;
        if (afc & 1) {
            ++payloads[size_t(pid)];
        }
        // A clock value needs a field of at least 7 bytes: one of flags and six for the clock. The
        // first PID that carries one becomes the reference, and others are ignored.
        if ((afc & 2) && b[4] >= 7 && (b[5] & 0x10)) {
            if (pcrPid < 0) {
                pcrPid = pid;
            }
            if (pid == pcrPid) {
                const auto pcr = int64_t(readPcrBase(b + 6));
                if (firstPcr < 0) {
                    firstPcr = pcr;
                }
                now = float(double(pcr - firstPcr) / 90000.0);
            }
        }
        // Packets between two clock values take the time of the earlier one, and those before the
        // first get 0.
        loop->times_[i] = now;
        if (const size_t p = pesStart(b); p && pid == pcrPid && (b[p + 7] & 0x80)) {
            const uint64_t pts = readTimestamp(b + p + 9);
            minPts = std::min(minPts, pts);
            maxPts = std::max(maxPts, pts);
            ++ptsCount;
        }
    }
    // Two timestamps are needed because the step divides by ptsCount - 1. With 250 frames 3600
    // ticks apart, the range is 896400 and the step 896400 + 3600 = 900000, or 10 seconds.
    if (ptsCount < 2) {
        *error = "no timed video in " + path;
        return nullptr;
    }
    // One frame beyond the last frame's timestamp: frames are evenly spaced in our own clips.
    loop->ptsStep_ = int64_t(maxPts - minPts + (maxPts - minPts) / (ptsCount - 1));
    // The continuity counter has 4 bits and advances only on packets with payload. A PID with 100
    // of them moves on by 100 & 15 = 4 in each pass.
    for (size_t pid = 0; pid < payloads.size(); ++pid) {
        loop->ccStep_[pid] = uint8_t(payloads[pid] & 15);
    }
    return loop;
}

// index counts packets over endless repetitions. The first pass is copied unchanged; later ones
// are patched in a local copy, so the shared clip is never modified.
void TsLoop::appendPacket(uint64_t index, std::string &out) const
{
    const uint64_t repetition = index / packets_;
    const size_t at = size_t(index % packets_) * kPacket;
    if (repetition == 0) {
        out.append(bytes_, at, kPacket);
        return;
    }
    uint8_t b[kPacket];
    std::memcpy(b, bytes_.data() + at, kPacket);
    const int pid = ((b[1] & 0x1f) << 8) | b[2];
    const int afc = (b[3] >> 4) & 3;
    if (afc & 1) {
        // Without this the counter would jump back at each seam, which a player takes for lost
        // packets.
        b[3] = uint8_t((b[3] & 0xf0) | ((b[3] + repetition * ccStep_[size_t(pid)]) & 0x0f));
    }
    const uint64_t offset = (uint64_t(ptsStep_) * repetition) & kMask33;
    if ((afc & 2) && b[4] >= 7 && (b[5] & 0x10)) {
        shiftPcr(b + 6, offset);
    }
    if (const size_t p = pesStart(b)) {
        // 2 means a presentation time only, 3 that a decoding time follows it; both must move by
        // the same offset.
        const int flags = b[p + 7] >> 6;
        if (flags & 2) {
            shiftTimestamp(b + p + 9, offset);
        }
        if (flags == 3) {
            shiftTimestamp(b + p + 14, offset);
        }
    }
    out.append(reinterpret_cast<const char *>(b), kPacket);
}

// Never decreases across a seam as long as the clip's clock stays within its duration. With 1000
// packets in 10 seconds, packet 2500 is at 20 seconds plus the time of packet 500.
double TsLoop::packetTime(uint64_t index) const
{
    return double(index / packets_) * durationSecs() + double(times_[size_t(index % packets_)]);
}

// Rounds up to whole repetitions, at least one: 25 seconds of a 10 second loop becomes 3 passes,
// and durationSecs() then reports 30.
TsLoopFile::TsLoopFile(std::shared_ptr<const TsLoop> loop, double seconds)
    : loop_(std::move(loop))
{
    const auto repetitions = uint64_t(std::max(1.0, std::ceil(seconds / loop_->durationSecs())));
    packets_ = repetitions * loop_->packetCount();
}

double TsLoopFile::durationSecs() const
{
    return double(packets_ / loop_->packetCount()) * loop_->durationSecs();
}

// Builds packets on demand, so a long file costs no storage. Offset 500 lies in packet 2 at byte
// 124, so the first packet gives at most 64 bytes and the rest start at 0. Past the end it appends
// nothing and still returns true.
bool TsLoopFile::read(uint64_t offset, size_t length, std::string &out)
{
    std::string packet;
    uint64_t index = offset / kPacket;
    size_t skip = size_t(offset % kPacket);
    while (length > 0 && index < packets_) {
        packet.clear();
        loop_->appendPacket(index++, packet);
        const size_t take = std::min(length, kPacket - skip);
        out.append(packet, skip, take);
        length -= take;
        skip = 0;
    }
    return true;
}

LiveSource::LiveSource(std::shared_ptr<const TsLoop> loop)
    : loop_(std::move(loop))
{ }

// Sends packets as their time comes and never returns false, so the caller must decide when to
// stop. The clock starts at the first call, not at construction, so a delay before that does not
// cause a burst.
bool LiveSource::next(std::string &out)
{
    // A few seconds ahead of real time: players start at once and ride out scheduling hiccups.
    constexpr double kAhead = 3.0;
    constexpr size_t kMaxPiece = 64 * 1024;
    const auto now = std::chrono::steady_clock::now();
    if (nextPacket_ == 0) {
        start_ = now;
    }
    const double allowed = std::chrono::duration<double>(now - start_).count() + kAhead;
    const double due = loop_->packetTime(nextPacket_);
    if (due > allowed) {
        // Sleeps at most 100 ms, so the caller regains control often, and returns true with no
        // data. The extra 1 makes up for the cut fraction: 0.0625 seconds gives 63 ms, not 62.
        const auto wait
            = std::chrono::milliseconds(std::min<int64_t>(100, int64_t((due - allowed) * 1000) + 1));
        sleepFor(wait);
        return true;
    }
    while (out.size() < kMaxPiece && loop_->packetTime(nextPacket_) <= allowed) {
        loop_->appendPacket(nextPacket_++, out);
    }
    return true;
}

GzipSource::GzipSource(std::unique_ptr<SequentialSource> inner)
    : inner_(std::move(inner))
{
    // windowBits 15 + 16 writes a gzip wrapper; level 1 keeps a 400 MB guide cheap to serve.
    deflateInit2(&zs_, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
}

GzipSource::~GzipSource()
{
    deflateEnd(&zs_);
}

// Each call compresses one inner piece. zlib may hold back its output, so an empty result with
// true is normal. The call in which the inner source ends writes the gzip trailer, and the one
// after returns false.
bool GzipSource::next(std::string &out)
{
    if (finished_) {
        return false;
    }
    std::string in;
    const bool more = inner_->next(in);
    zs_.next_in = reinterpret_cast<Bytef *>(in.data());
    zs_.avail_in = uInt(in.size());
    const int flush = more ? Z_NO_FLUSH : Z_FINISH;
    char buffer[64 * 1024];
    int result = Z_OK;
    // Input must be used up before `in` goes out of scope. A full buffer means more output may be
    // waiting, and finishing goes on until deflate() stops returning Z_OK.
    do {
        zs_.next_out = reinterpret_cast<Bytef *>(buffer);
        zs_.avail_out = sizeof buffer;
        result = deflate(&zs_, flush);
        out.append(buffer, sizeof buffer - zs_.avail_out);
    } while (zs_.avail_out == 0 || (flush == Z_FINISH && result == Z_OK));
    finished_ = !more;
    return true;
}

// Collects every piece in memory, so it is only for sources that end; with a LiveSource it would
// not return.
std::string drain(SequentialSource &source)
{
    std::string out;
    while (source.next(out)) { }
    return out;
}

} // namespace demo
