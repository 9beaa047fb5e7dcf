/*
 * Holds the demo server's shared helpers: interruptible sleep, repeatable hashing, UTC calendar
 * conversion, text escaping and a streaming JSON writer. The formatters build on each other: the
 * time functions split a timestamp with civil() and print it through put2() and put4(), while Json
 * pushes strings and numbers through the append functions. Most text helpers append to a caller's
 * string, so a large reply grows in one buffer. The stop flag, with its mutex and condition
 * variable, is the only mutable state shared between threads.
 */
#include "util.h"

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace demo {

std::atomic<bool> g_stopping { false };

namespace {
std::mutex g_sleepMutex;
std::condition_variable g_sleepWake;
} // namespace

// The predicate is checked before blocking and after each wake-up, so a spurious wake-up does not
// end the sleep early, and a call made once the flag is set returns false at once.
bool sleepFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(g_sleepMutex);
    g_sleepWake.wait_for(lock, duration, [] { return g_stopping.load(); });
    return !g_stopping.load();
}

void wakeSleepers()
{
    // The flag is set without this mutex. Taking it here means the notification cannot fall
    // between a sleeper's check of the flag and its block, which would leave that sleeper waiting
    // out its full duration.
    std::lock_guard lock(g_sleepMutex);
    g_sleepWake.notify_all();
}

uint64_t mix(uint64_t x)
{
    // The addition keeps an input of 0 from staying 0 through the shifts and multiplications
    // below, which matters because small indexes and zero defaults are common inputs.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

uint64_t hashOf(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    // Each value is folded in after the previous result was mixed, so order counts: hashOf(1, 2)
    // and hashOf(2, 1) differ. Omitted arguments are zeros, so hashOf(a) equals hashOf(a, 0, 0,
    // 0).
    return mix(mix(mix(mix(a) ^ b) ^ c) ^ d);
}

uint64_t hashOf(std::string_view text)
{
    uint64_t h = 1469598103934665603ULL; // FNV-1a, then mixed for better low bits
    for (unsigned char ch : text) {
        h = (h ^ ch) * 1099511628211ULL;
    }
    return mix(h);
}

namespace {

// Counts days from 1970-01-01, negative before it. For 1970-01-01 itself, y becomes 1969, era 4,
// yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, so January and February belong to the previous one and a leap day
    // comes last, where it shifts no other month.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first: y = -1 gives era -1
    // and yoe 399, keeping yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0, 31,
    // 61, 92 and so on.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void put2(std::string &out, int v)
{
    // Only the last two digits are written, so the output is two characters wide for any
    // non-negative value.
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

void put4(std::string &out, int v)
{
    put2(out, v / 100);
    put2(out, v % 100);
}

} // namespace

Civil civil(int64_t t)
{
    // Rounds down rather than toward zero, so secs stays within 0 to 86399. For t = -1, days is -1
    // and secs 86399, which is 1969-12-31 23:59:59.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t secs = t - days * 86400;
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out so that dividing by 365 gives the year. On the last day of an era,
    // 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March, so 0 to 9 become March to December and 10 and 11 become January and
    // February; those two also get back the year that the March start took away.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    return { static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(secs / 3600),
        static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60) };
}

int64_t unixFromCivil(int year, int month, int day, int hour, int minute, int second)
{
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600
        + minute * 60 + second;
}

std::string xmltvTime(int64_t t)
{
    const Civil c = civil(t);
    std::string s;
    s.reserve(20);
    put4(s, c.year);
    put2(s, c.month);
    put2(s, c.day);
    put2(s, c.hour);
    put2(s, c.minute);
    put2(s, c.second);
    s += " +0000";
    return s;
}

std::string sqlTime(int64_t t)
{
    const Civil c = civil(t);
    std::string s;
    s.reserve(19);
    put4(s, c.year);
    s += '-';
    put2(s, c.month);
    s += '-';
    put2(s, c.day);
    s += ' ';
    put2(s, c.hour);
    s += ':';
    put2(s, c.minute);
    s += ':';
    put2(s, c.second);
    return s;
}

std::string isoDate(int64_t t)
{
    // Relies on the date filling the first ten characters of sqlTime().
    return sqlTime(t).substr(0, 10);
}

std::string clockText(int seconds)
{
    std::string s;
    put2(s, seconds / 3600);
    s += ':';
    put2(s, seconds / 60 % 60);
    s += ':';
    put2(s, seconds % 60);
    return s;
}

std::optional<int64_t> parseTimeshiftStart(std::string_view text)
{
    // yyyy-MM-dd:HH-mm
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ':' || text[13] != '-') {
        return std::nullopt;
    }
    auto number = [&](size_t pos, size_t len) -> int {
        // Stays -1 when no digits can be read, which the range checks below then reject for each
        // field.
        int v = -1;
        std::from_chars(text.data() + pos, text.data() + pos + len, v);
        return v;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2);
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59) {
        return std::nullopt;
    }
    return unixFromCivil(y, mo, d, h, mi);
}

std::string base64(std::string_view bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size, not i < size - 2, because the unsigned subtraction would wrap for
    // inputs shorter than two bytes. One or two bytes may remain for the branches below.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == bytes.size()) {
        // A single byte fills two characters and the rest is padding: "M" is 0x4d0000 here, giving
        // indexes 19 and 16, so "TQ==".
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

namespace {

void appendU16(std::string &out, uint32_t unit)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    out += hex[(unit >> 12) & 15];
    out += hex[(unit >> 8) & 15];
    out += hex[(unit >> 4) & 15];
    out += hex[unit & 15];
}

} // namespace

void appendJsonString(std::string &out, std::string_view s)
{
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The escapes in this switch use continue to go straight to the next byte of the loop;
        // only default falls through to the range checks below.
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '/':
            out += "\\/";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            appendU16(out, c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Decode one UTF-8 sequence; anything malformed becomes U+FFFD.
            int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
            // Keeps the payload bits of the lead byte. A stray continuation byte has extra = -1,
            // so ok is false and this value goes unused.
            uint32_t cp = extra == 3 ? c & 7 : extra == 2 ? c & 15 : c & 31;
            bool ok = extra > 0;
            for (int k = 1; ok && k <= extra; ++k) {
                if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) {
                    ok = false;
                } else {
                    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
                }
            }
            // Only the lead byte is consumed on failure, and decoding resumes at the next one. A
            // text cut after the bytes e2 82 therefore gives two replacement characters.
            if (!ok) {
                appendU16(out, 0xfffd);
                continue;
            }
            i += extra;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                appendU16(out, 0xd800 + (cp >> 10));
                appendU16(out, 0xdc00 + (cp & 0x3ff));
            } else {
                appendU16(out, cp);
            }
        }
    }
    out += '"';
}

void appendXmlText(std::string &out, std::string_view s)
{
    // Apostrophes pass through unchanged, so attribute values built with this must be enclosed in
    // double quotes.
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

void appendInt(std::string &out, int64_t value)
{
    // The longest int64_t takes 20 characters including its sign, so the conversion cannot run out
    // of room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void appendDouble(std::string &out, double value)
{
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // and it ignores the locale.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

std::string toString(int64_t value)
{
    std::string s;
    appendInt(s, value);
    return s;
}

std::string redactTarget(std::string_view target)
{
    std::string out(target);
    // Stream paths carry the password as their third segment: /live/USER/PASSWORD/...
    static const std::string_view prefixes[] = { "/live/", "/movie/", "/series/", "/timeshift/" };
    for (std::string_view prefix : prefixes) {
        if (out.compare(0, prefix.size(), prefix) == 0) {
            const size_t user = out.find('/', prefix.size());
            if (user != std::string::npos) {
                const size_t end = out.find_first_of("/?", user + 1);
                out.replace(user + 1, (end == std::string::npos ? out.size() : end) - user - 1, "***");
            }
            break;
        }
    }
    // Query parameter, wherever it appears.
    size_t pos = 0;
    while ((pos = out.find("password=", pos)) != std::string::npos) {
        // Requires a parameter boundary, so a longer name such as oldpassword= is passed over. The
        // loop goes on after each match, so repeated parameters are all replaced.
        const bool atStart = pos > 0 && (out[pos - 1] == '?' || out[pos - 1] == '&');
        pos += 9;
        if (!atStart) {
            continue;
        }
        const size_t end = out.find_first_of("&#", pos);
        out.replace(pos, (end == std::string::npos ? out.size() : end) - pos, "***");
    }
    return out;
}

// Runs before every value. hasElement_ has one flag per open container, telling whether it already
// needs a comma; at the top level it is empty and none is written. Array items pass an empty key,
// which leaves out the name and colon.
void Json::element(std::string_view key)
{
    if (!hasElement_.empty()) {
        if (hasElement_.back()) {
            out_ += ',';
        }
        hasElement_.back() = true;
    }
    if (!key.empty()) {
        appendJsonString(out_, key);
        out_ += ':';
    }
}

Json &Json::beginObject(std::string_view key)
{
    element(key);
    out_ += '{';
    hasElement_.push_back(false);
    return *this;
}

Json &Json::endObject()
{
    out_ += '}';
    // Drops the flag pushed by the matching begin call, so calls must be balanced. The parent's
    // flag was already set when this container began.
    hasElement_.pop_back();
    return *this;
}

Json &Json::beginArray(std::string_view key)
{
    element(key);
    out_ += '[';
    hasElement_.push_back(false);
    return *this;
}

Json &Json::endArray()
{
    out_ += ']';
    hasElement_.pop_back();
    return *this;
}

Json &Json::s(std::string_view key, std::string_view value)
{
    element(key);
    appendJsonString(out_, value);
    return *this;
}

Json &Json::s(std::string_view value)
{
    element({});
    appendJsonString(out_, value);
    return *this;
}

Json &Json::i(std::string_view key, int64_t value)
{
    element(key);
    appendInt(out_, value);
    return *this;
}

Json &Json::i(int64_t value)
{
    element({});
    appendInt(out_, value);
    return *this;
}

Json &Json::d(std::string_view key, double value)
{
    element(key);
    appendDouble(out_, value);
    return *this;
}

Json &Json::null(std::string_view key)
{
    element(key);
    out_ += "null";
    return *this;
}

Json &Json::optS(std::string_view key, const std::optional<std::string> &value)
{
    // An absent value still writes its key, with null, so the field does not vanish from the
    // object.
    return value ? s(key, *value) : null(key);
}

Json &Json::raw(std::string_view key, std::string_view json)
{
    element(key);
    // Copied without escaping, so the caller must pass one complete JSON value.
    out_ += json;
    return *this;
}

} // namespace demo
