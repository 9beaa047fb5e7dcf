// Reply bodies. Two shapes, because faults and HTTP features differ between them:
// - RandomSource: known size and random access (strings, media files, catch-up clips), so
//   replies carry Content-Length and honour Range requests;
// - SequentialSource: produced piece by piece (big lists, guides, live streams), sent chunked
//   so a 2,000,000-programme guide never sits in memory.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

namespace demo {

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual uint64_t size() const = 0;
    // Appends up to `length` bytes starting at `offset`; false on a read error.
    virtual bool read(uint64_t offset, size_t length, std::string &out) = 0;
    // Media length in seconds (0 when not media), so a stream can be dropped after N seconds.
    virtual double durationSecs() const { return 0; }
};

class SequentialSource
{
public:
    virtual ~SequentialSource() = default;
    // Appends the next piece (possibly empty); false once the body is complete.
    virtual bool next(std::string &out) = 0;
    // Number of pieces in the whole body, 0 when endless: a cut body stops halfway through them.
    virtual uint64_t pieceCount() const = 0;
};

class StringSource : public RandomSource
{
public:
    explicit StringSource(std::string bytes)
        : bytes_(std::move(bytes))
    { }
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t offset, size_t length, std::string &out) override;
    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class FileSource : public RandomSource
{
public:
    // Returns null when the file cannot be opened.
    static std::shared_ptr<FileSource> open(const std::string &path, double durationSecs = 0);
    ~FileSource() override;
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, size_t length, std::string &out) override;
    double durationSecs() const override { return duration_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    double duration_ = 0;
};

// An MPEG-TS file played as an endless loop with continuous timestamps: each repetition has its
// PTS/DTS/PCR moved forward by the loop's length and its continuity counters carried on, so
// players see one seamless stream instead of a discontinuity every few seconds.
class TsLoop
{
public:
    static std::shared_ptr<const TsLoop> load(const std::string &path, std::string *error);

    uint64_t packetCount() const { return packets_; }
    double durationSecs() const { return double(ptsStep_) / 90000.0; }
    // Packet `index` of the endless sequence (repetition index / packetCount()).
    void appendPacket(uint64_t index, std::string &out) const;
    // Media time of packet `index` in seconds from the start, for pacing at real time.
    double packetTime(uint64_t index) const;

private:
    std::string bytes_;
    uint64_t packets_ = 0;
    int64_t ptsStep_ = 0;
    std::vector<float> times_;
    std::array<uint8_t, 8192> ccStep_ {}; // payload packets per PID in one loop, modulo 16
};

// A finite clip of `seconds` made of whole loop repetitions (catch-up playback).
class TsLoopFile : public RandomSource
{
public:
    TsLoopFile(std::shared_ptr<const TsLoop> loop, double seconds);
    uint64_t size() const override { return packets_ * 188; }
    bool read(uint64_t offset, size_t length, std::string &out) override;
    double durationSecs() const override;

private:
    std::shared_ptr<const TsLoop> loop_;
    uint64_t packets_ = 0;
};

// The endless live stream, paced at real time after a short burst that fills player buffers.
class LiveSource : public SequentialSource
{
public:
    explicit LiveSource(std::shared_ptr<const TsLoop> loop);
    bool next(std::string &out) override;
    uint64_t pieceCount() const override { return 0; }

private:
    std::shared_ptr<const TsLoop> loop_;
    uint64_t nextPacket_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// Gzip-compresses another source as it goes (the guide's gzip=1 download).
class GzipSource : public SequentialSource
{
public:
    explicit GzipSource(std::unique_ptr<SequentialSource> inner);
    ~GzipSource() override;
    bool next(std::string &out) override;
    uint64_t pieceCount() const override { return inner_->pieceCount(); }

private:
    std::unique_ptr<SequentialSource> inner_;
    z_stream zs_ {};
    bool finished_ = false;
};

// Reads a whole sequential body into memory (small replies get a Content-Length this way).
std::string drain(SequentialSource &source);

} // namespace demo
