// Test-pattern media made with ffmpeg once, cached on disk, then served from the files.
#pragma once

#include "catalogue.h"
#include "sources.h"

#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace demo {

class MediaStore
{
public:
    // `dir` is shared between runs and between servers running at once: files appear there
    // atomically (written aside, then renamed) and are named after a hash of how they are made.
    explicit MediaStore(std::string dir);

    const std::string &dir() const { return dir_; }

    // Each returns the path of the finished file, generating it first when needed; empty on
    // failure with `error` set.
    std::string moviePath(const Movie &movie, std::string *error);
    std::string episodePath(const Episode &episode, const Series &series, std::string *error);
    // A ~10 s 1280x720 H.264/AAC loop showing the channel's name and a running clock.
    std::shared_ptr<const TsLoop> liveLoop(const Channel &channel, std::string *error);

    // Stops running ffmpeg processes (on shutdown).
    void stopAll();

private:
    struct Recipe
    {
        std::string stem; // readable part of the file name
        std::string ext;
        std::string format; // ffmpeg muxer
        std::vector<std::string> args; // "{NAME}" stands for the path of files[NAME]
        std::map<std::string, std::string> files; // text inputs: drawtext lines, subtitles
    };
    std::string ensure(const Recipe &recipe, std::string *error);
    bool runFfmpeg(const std::vector<std::string> &args, const std::string &logPath, std::string *error);

    std::string dir_;
    std::string font_;

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<std::mutex>> fileLocks_;
    std::set<int> running_;
    int generating_ = 0;
    std::condition_variable slotFree_;

    std::mutex loopsMutex_;
    std::list<std::pair<std::string, std::shared_ptr<const TsLoop>>> loops_; // most recent first
};

} // namespace demo
