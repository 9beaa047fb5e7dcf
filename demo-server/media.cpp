/*
 * Makes demo videos with ffmpeg on first request and keeps them in a cache folder. liveLoop(),
 * moviePath() and episodePath() each describe a video as a Recipe; ensure() turns that into a file
 * name, returns the file if it exists and otherwise has runFfmpeg() make it. Live loops are also
 * loaded and kept in memory. mutex_ guards the file locks, the job count and the running children,
 * while loopsMutex_ guards the loaded loops. Failures come back as an empty path or null pointer
 * with the reason in *error, which must therefore not be null.
 */
#include "media.h"

#include "util.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace demo {

namespace fs = std::filesystem;

namespace {

// Bump when the recipes change in a way their arguments do not show.
constexpr const char *kRecipeVersion = "1";
constexpr int kMaxConcurrentJobs = 2; // CI machines have two cores
// Beyond this number liveLoop() drops the loop that has gone unused the longest.
constexpr size_t kMaxLoadedLoops = 24;
constexpr size_t kOwnLoopChannels = 200; // further channels share a few generic loops
// 10.24 s holds whole video frames (25 fps) and whole AAC frames (1024 samples at 48 kHz), so
// a loop's audio ends exactly where the next repetition's begins.
constexpr const char *kLoopSeconds = "10.24";
// The AAC encoder adds one frame of priming; feed one frame less so audio spans the loop exactly.
constexpr const char *kLoopAudioSeconds = "10.218666667";

// When this file is missing, the constructor falls back to asking for the font by the name Sans.
const char *const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Sixteen digits and the terminator fill the buffer exactly. Leading zeros keep all the hashes in
// file names equally long.
std::string hex64(uint64_t v)
{
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// With the maximum rate and the buffer both equal to the bit rate, the encoder may not stray by
// more than about a second's worth of data. A scene threshold of 0 stops extra key frames between
// the regular ones.
std::vector<std::string> videoCodec(const char *bitrate)
{
    // One key frame a second so players can start and seek anywhere quickly.
    return { "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-keyint_min",
        "25", "-sc_threshold", "0", "-b:v", bitrate, "-maxrate", bitrate, "-bufsize", bitrate };
}

void append(std::vector<std::string> &to, const std::vector<std::string> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Makes SRT cues of 4 seconds, one every 6 seconds from second 2, and only those that end in time.
// For 20 seconds they start at 2, 8 and 14; below 6 seconds the text is empty. The blank line
// after each cue is part of the format.
std::string subtitles(const std::string &title, int seconds)
{
    std::string srt;
    int n = 1;
    for (int t = 2; t + 4 <= seconds; t += 6, ++n) {
        srt += toString(n) + "\n" + clockText(t) + ",000 --> " + clockText(t + 4) + ",000\n";
        srt += title + " - subtitle line " + toString(n) + "\n\n";
    }
    return srt;
}

} // namespace

MediaStore::MediaStore(std::string dir)
    : dir_(std::move(dir))
{
    // A folder that cannot be created does not throw here; the failure shows when a file is to be
    // made in it.
    std::error_code ec;
    fs::create_directories(dir_, ec);
    font_ = fs::exists(kFontFile) ? std::string("fontfile=") + kFontFile : std::string("font=Sans");
    // Leftovers of runs that were killed while generating.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(30);
    // A younger partial file may belong to another server process that shares the folder and is
    // still writing it.
    for (const auto &entry : fs::directory_iterator(dir_, ec)) {
        if (entry.path().filename().string().find(".part-") != std::string::npos
            && entry.last_write_time(ec) < old) {
            fs::remove(entry.path(), ec);
        }
    }
}

// The name holds a hash of the recipe version, the arguments and the texts, so a changed title or
// duration leads to a new file instead of an outdated one. Arguments are hashed with placeholders
// such as {name} still in them, so the place of the folder does not matter.
std::string MediaStore::ensure(const Recipe &recipe, std::string *error)
{
    std::string key = kRecipeVersion;
    for (const auto &arg : recipe.args) {
        key += '\n' + arg;
    }
    for (const auto &[name, text] : recipe.files) {
        key += '\n' + name + '=' + text;
    }
    const std::string base = dir_ + "/" + recipe.stem + "-" + hex64(hashOf(key));
    const std::string path = base + "." + recipe.ext;
    // This check needs no lock: ffmpeg writes under another name, and the final name appears by a
    // rename once the file is complete.
    if (fs::exists(path)) {
        return path;
    }

    // One mutex per path lets requests for the same video wait for a single ffmpeg run while other
    // videos go ahead. mutex_ is released before waiting on it, or one long run would hold up
    // every other request.
    std::shared_ptr<std::mutex> fileLock;
    {
        std::lock_guard lock(mutex_);
        auto &slot = fileLocks_[path];
        if (!slot) {
            slot = std::make_shared<std::mutex>();
        }
        fileLock = slot;
    }
    std::lock_guard generating(*fileLock);
    if (fs::exists(path)) {
        return path; // made by another request while this one waited
    }

    // Texts go to ffmpeg through files, so titles need no escaping for its filter syntax.
    std::map<std::string, std::string> filePaths;
    for (const auto &[name, text] : recipe.files) {
        const std::string filePath = base + "-" + name + (name == "subs" ? ".srt" : ".txt");
        std::ofstream(filePath, std::ios::binary) << text;
        // The path is placed between single quotes in the drawtext filter, where a quote of its
        // own would end it early.
        if (filePath.find('\'') != std::string::npos) {
            *error = "the media folder's path must not contain a quote: " + dir_;
            return {};
        }
        filePaths[name] = filePath;
    }
    std::vector<std::string> args = { "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
    // Works on a copy of each argument and puts the real file path in place of each {name} token.
    for (std::string arg : recipe.args) {
        for (const auto &[name, filePath] : filePaths) {
            const std::string token = "{" + name + "}";
            for (size_t at; (at = arg.find(token)) != std::string::npos;) {
                arg.replace(at, token.size(), filePath);
            }
        }
        args.push_back(std::move(arg));
    }
    static std::atomic<int> counter { 0 };
    // The process id keeps servers that share the folder apart, and the counter does so for
    // threads of this one. As the name does not end in a video extension, ffmpeg has to be told
    // the format with -f.
    const std::string part = path + ".part-" + toString(getpid()) + "-" + toString(++counter);
    args.insert(args.end(), { "-f", recipe.format, part });

    {
        std::unique_lock lock(mutex_);
        // Stopping also ends the wait, even with no slot free. The count is still raised and
        // lowered once per job, and runFfmpeg() then refuses at once.
        slotFree_.wait(lock, [this] { return generating_ < kMaxConcurrentJobs || g_stopping; });
        ++generating_;
    }
    const std::string logPath = base + ".log";
    const bool ok = runFfmpeg(args, logPath, error);
    {
        std::lock_guard lock(mutex_);
        --generating_;
    }
    slotFree_.notify_one();

    std::error_code ec;
    if (!ok) {
        fs::remove(part, ec);
        return {};
    }
    fs::rename(part, path, ec);
    fs::remove(logPath, ec);
    if (ec) {
        *error = "cannot rename " + part + ": " + ec.message();
        return {};
    }
    return path;
}

// Runs ffmpeg and blocks until it exits, so call it without holding mutex_, which it takes itself.
// Both output streams go to logPath, and on failure up to the first 600 bytes of it are copied
// into *error.
bool MediaStore::runFfmpeg(
    const std::vector<std::string> &args, const std::string &logPath, std::string *error)
{
    if (g_stopping) {
        *error = "stopping";
        return false;
    }
    // These pointers refer to the strings in `args` and `program`, which must stay unchanged until
    // the child has been started. The list has to end with a null pointer.
    std::vector<char *> argv;
    std::string program = "ffmpeg";
    argv.push_back(program.data());
    for (const auto &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added, so stdout already points to the log when
    // stderr is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The child must not inherit our blocked termination signals, or stopAll() could not end it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without this flag the signal mask set above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int rc;
    {
        // Starting and recording the child under one lock means that stopAll() cannot slip in
        // between and miss it.
        std::lock_guard lock(mutex_);
        rc = posix_spawnp(&pid, "ffmpeg", &actions, &attr, argv.data(), environ);
        if (rc == 0) {
            running_.insert(pid);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp() returns the error number itself instead of setting errno.
    if (rc != 0) {
        *error = std::string("cannot run ffmpeg: ") + std::strerror(rc);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; giving up then would leave the
    // child unreaped and its file incomplete.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    {
        std::lock_guard lock(mutex_);
        running_.erase(pid);
    }
    // A child ended by a signal, as stopAll() does, counts as failed too, so its partial file is
    // removed by ensure().
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream log(logPath);
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        *error = "ffmpeg failed (see " + logPath + "): " + text.substr(0, 600);
        return false;
    }
    return true;
}

// Set g_stopping before calling this: the job threads woken here test it again and would otherwise
// go back to waiting. Children are only signalled; the thread in runFfmpeg() that started each one
// collects it.
void MediaStore::stopAll()
{
    std::lock_guard lock(mutex_);
    for (int pid : running_) {
        kill(pid, SIGTERM);
    }
    slotFree_.notify_all();
}

// Channels with an index below 200 get a video of their own, named by id. The rest share 16: index
// 217 uses slot 9, the stem "live-shared-9" and the text "Zentora Demo 10".
std::shared_ptr<const TsLoop> MediaStore::liveLoop(const Channel &channel, std::string *error)
{
    const bool own = channel.index < kOwnLoopChannels;
    const uint64_t slot = own ? channel.index : channel.index % 16;
    const std::string stem = own ? "live-" + toString(channel.id) : "live-shared-" + toString(int64_t(slot));
    const std::string text = own ? channel.name : "Zentora Demo " + toString(int64_t(slot) + 1);

    Recipe r;
    r.stem = stem;
    r.ext = "ts";
    r.format = "mpegts";
    r.files["name"] = text;
    // 47 and 360 have no common factor, so all 200 own channels get different hues. Slot 10 gives
    // 470 % 360 = 110.
    const int hue = int(slot * 47 % 360);
    // The tone steps through eight pitches from 330 to 715 Hz; slot 10 gives 330 + 2 * 55 = 440.
    r.args = { "-f", "lavfi", "-i", std::string("testsrc2=size=1280x720:rate=25:duration=") + kLoopSeconds,
        "-f", "lavfi", "-i",
        "sine=frequency=" + toString(int64_t(330 + slot % 8 * 55))
            + ":beep_factor=4:sample_rate=48000:duration=" + kLoopAudioSeconds,
        "-filter_complex",
        "[0:v]hue=h=" + toString(hue) + ",drawtext=" + font_
            + ":textfile='{name}':expansion=none:fontsize=84:fontcolor=white:borderw=5:bordercolor=black@0.7"
              ":x=(w-tw)/2:y=h*0.62,drawtext="
            + font_
            + ":text='LIVE  %{pts\\:hms}':fontsize=40:fontcolor=white:box=1:boxcolor=red@0.8:boxborderw=12"
              ":x=48:y=48[v]",
        "-map", "[v]", "-map", "1:a" };
    append(r.args, videoCodec("1500k"));
    append(r.args,
        { "-c:a", "aac", "-b:a", "96k", "-ac", "2", "-metadata", "service_name=" + text, "-metadata",
            "service_provider=Zentora demo" });

    // Done before loopsMutex_ is taken, so a long ffmpeg run does not hold up channels whose loops
    // are already loaded.
    const std::string path = ensure(r, error);
    if (path.empty()) {
        return nullptr;
    }
    std::lock_guard lock(loopsMutex_);
    for (auto it = loops_.begin(); it != loops_.end(); ++it) {
        if (it->first == path) {
            // The list runs from most to least recently used. Splicing moves the node without
            // copying it, and `it` stays valid for the return.
            loops_.splice(loops_.begin(), loops_, it);
            return it->second;
        }
    }
    // Loading under the lock makes a second request for the same file wait and then find it in the
    // list, instead of loading it twice.
    auto loop = TsLoop::load(path, error);
    if (!loop) {
        return nullptr;
    }
    loops_.emplace_front(path, loop);
    if (loops_.size() > kMaxLoadedLoops) {
        // Whoever still holds the shared pointer keeps the dropped loop alive; the list only gives
        // up its own reference.
        loops_.pop_back();
    }
    return loop;
}

// Builds the recipe step by step, and the order matters: ffmpeg numbers its inputs as they appear,
// and the -map options refer to those numbers. An extension other than "mkv" produces an mp4.
std::string MediaStore::moviePath(const Movie &movie, std::string *error)
{
    Recipe r;
    r.stem = "movie-" + toString(movie.id);
    r.ext = movie.ext == "mkv" ? "mkv" : "mp4";
    r.format = r.ext == "mkv" ? "matroska" : "mp4";
    r.files["title"] = movie.name;
    const std::string seconds = toString(movie.durationSecs);
    const int hue = int(hashOf(uint64_t(movie.id)) % 360);
    r.args = { "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
        "sine=frequency=440:beep_factor=2:sample_rate=48000:duration=" + seconds };
    // Adds input 2, a second tone for the other language, and input 3, the subtitles. They must
    // follow the picture and the first tone, which the filter and maps address as 0 and 1.
    if (movie.multiLanguage) {
        r.files["subs"] = subtitles(movie.title, movie.durationSecs);
        append(r.args,
            { "-f", "lavfi", "-i", "sine=frequency=660:beep_factor=6:sample_rate=48000:duration=" + seconds,
                "-i", "{subs}" });
    }
    append(r.args,
        { "-filter_complex",
            "[0:v]hue=h=" + toString(hue) + ",drawtext=" + font_
                + ":textfile='{title}':expansion=none:fontsize=36:fontcolor=white:borderw=3:bordercolor="
                  "black@0.7"
                  ":x=(w-tw)/2:y=h*0.62,drawtext="
                + font_
                + ":text='%{pts\\:hms}':fontsize=24:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=8"
                  ":x=24:y=24[v]",
            "-map", "[v]", "-map", "1:a" });
    // Clearing the disposition of the second audio track keeps it from being marked as default, so
    // players that heed the mark start in English.
    if (movie.multiLanguage) {
        append(r.args,
            { "-map", "2:a", "-map", "3:s", "-c:s", "srt", "-metadata:s:a:1", "language=deu",
                "-metadata:s:a:1", "title=Deutsch", "-metadata:s:s:0", "language=eng", "-metadata:s:s:0",
                "title=English", "-disposition:a:1", "0" });
    }
    append(r.args,
        { "-t", seconds, "-metadata", "title=" + movie.name, "-metadata:s:a:0", "language=eng",
            "-metadata:s:a:0", "title=English" });
    append(r.args, videoCodec("600k"));
    append(r.args, { "-c:a", "aac", "-b:a", "64k", "-ac", "2" });
    if (r.ext == "mp4") {
        append(r.args, { "-movflags", "+faststart" }); // index first: playable while downloading
    }
    return ensure(r, error);
}

// Works like moviePath(), but with one audio track and no subtitles.
std::string MediaStore::episodePath(const Episode &episode, const Series &series, std::string *error)
{
    Recipe r;
    r.stem = "episode-" + toString(episode.id);
    r.ext = episode.ext == "mkv" ? "mkv" : "mp4";
    r.format = r.ext == "mkv" ? "matroska" : "mp4";
    char code[32];
    std::snprintf(code, sizeof code, "S%02dE%02d", episode.season, episode.number);
    // The picture shows two lines: the series title, then for example "S02E05" and the episode
    // name.
    r.files["title"] = series.title + "\n" + code + "  " + episode.name;
    const std::string seconds = toString(episode.durationSecs);
    // Taken from the series id, not the episode id, so all episodes of a series share one hue.
    const int hue = int(hashOf(uint64_t(series.id), 7) % 360);
    r.args = { "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
        "sine=frequency=520:beep_factor=3:sample_rate=48000:duration=" + seconds, "-filter_complex",
        "[0:v]hue=h=" + toString(hue) + ",drawtext=" + font_
            + ":textfile='{title}':expansion=none:fontsize=32:line_spacing=10:fontcolor=white:borderw=3"
              ":bordercolor=black@0.7:x=(w-tw)/2:y=h*0.58,drawtext="
            + font_
            + ":text='%{pts\\:hms}':fontsize=24:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=8"
              ":x=24:y=24[v]",
        "-map", "[v]", "-map", "1:a", "-t", seconds, "-metadata", "title=" + episode.title, "-metadata:s:a:0",
        "language=eng" };
    append(r.args, videoCodec("600k"));
    append(r.args, { "-c:a", "aac", "-b:a", "64k", "-ac", "2" });
    if (r.ext == "mp4") {
        append(r.args, { "-movflags", "+faststart" });
    }
    return ensure(r, error);
}

} // namespace demo
