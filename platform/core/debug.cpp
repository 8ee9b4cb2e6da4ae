/*
 * Fans each log message out to a shared list of sinks and renders it as text for two of them.
 * Debug::Write takes the time once, locks the process-wide mutex and calls the sinks in the order
 * they were added. The console and file sinks pass the message through OneLine, which relies on
 * the UTF-8 helpers above it, while the capture sink stores it raw. That mutex is not recursive,
 * so a sink must not log or change the sink list from its own Write.
 */
#include "platform/core/debug.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/core/regular_file.h"

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
};

// Built on first use, so code that logs during static initialisation finds the mutex and list
// ready.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

char LogLevelLetter(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return 'I';
        case LogLevel::Warning: return 'W';
        case LogLevel::Error: return 'E';
    }
    return '?';
}

std::string FormatIsoUtc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // Truncates toward zero, so a time before 1970 leaves a negative remainder: -1 ms gives secs 0
    // and millis -1, which the correction below turns into secs -1 and millis 999, printed as
    // 1969-12-31T23:59:59.999Z.
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --secs;
    }
    std::tm tm{};
    // Fills the caller's struct; plain gmtime would share one static buffer between logging
    // threads.
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

namespace {

// Length of the well-formed UTF-8 sequence starting at `i`, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // bounds of the second byte
    // Leads 0xc0 and 0xc1 could only begin overlong forms. The tighter second-byte bounds below
    // reject overlong forms after 0xe0 and 0xf0, surrogates after 0xed and values past U+10FFFF
    // after 0xf4.
    if (c >= 0xc2 && c <= 0xdf) n = 2;
    else if (c >= 0xe0 && c <= 0xef) n = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
    else return 0;
    // The size test must come first: it keeps a sequence cut off by the end of the text from being
    // read past it.
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
    return n;
}

// Expects `n` as Utf8Length returned it, 2 to 4, and checks nothing again. For example, e2 80 ae
// gives 2 << 12 | 0 << 6 | 0x2e, which is U+202E.
char32_t DecodeUtf8(std::string_view s, std::size_t i, std::size_t n) {
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
    if (n == 2) return (b(0) & 0x1f) << 6 | (b(1) & 0x3f);
    if (n == 3) return (b(0) & 0x0f) << 12 | (b(1) & 0x3f) << 6 | (b(2) & 0x3f);
    return (b(0) & 0x07) << 18 | (b(1) & 0x3f) << 12 | (b(2) & 0x3f) << 6 | (b(3) & 0x3f);
}

// Characters beyond ASCII that are controls or format characters: the C1
// controls (U+0085 ends a line for many readers, U+009B starts a terminal
// command), the line and paragraph separators, and Unicode's format
// characters (general category Cf: the bidirectional embeddings, overrides
// and isolates, zero-width characters, invisible operators, tags), none of
// which a log line shows.
bool IsControlOrFormat(char32_t c) {
    static constexpr struct {
        char32_t first, last;
    } kRanges[] = {
        {0x0080, 0x009f},   {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},
        {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},
        {0x2028, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},
        {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
        {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
    };
    for (const auto& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

}  // namespace

std::string OneLine(std::string_view message) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto hex = [&](std::string& out, std::uint32_t value, int digits) {
        // Highest digit first, with leading zeros: 0x85 in four digits comes out as 0085.
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
    };
    std::string out;
    out.reserve(std::min(message.size(), kMaxLogMessageBytes) + 32);
    std::size_t i = 0;
    // The limit is tested only where a character starts, so one that begins at byte 2047 is still
    // taken whole and `i` may end slightly past the limit.
    while (i < message.size() && i < kMaxLogMessageBytes) {
        const char c = message[i];
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            if (const std::size_t n = Utf8Length(message, i)) {
                const char32_t code = DecodeUtf8(message, i, n);
                if (IsControlOrFormat(code)) {
                    out += code > 0xffff ? "\\U" : "\\u";
                    hex(out, code, code > 0xffff ? 8 : 4);
                } else {
                    out.append(message.substr(i, n));
                }
                i += n;
                continue;
            }
        }
        // ASCII and malformed bytes get here and advance by one byte, so a valid sequence right
        // after a bad byte is still recognised.
        ++i;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            // Every byte from 0x80 up that reaches this test is malformed; 0x7f is DEL.
            out += "\\r";
        } else if ((b < 0x20 && c != '\t') || b >= 0x7f) {
            out += "\\x";
            hex(out, b, 2);
        } else {
            out += c;
        }
    }
    // Counts input bytes left unread, not the longer escaped output.
    if (i < message.size()) out += " [... " + std::to_string(message.size() - i) + " more bytes]";
    return out;
}

void ConsoleLogSink::Write(LogLevel level, std::chrono::system_clock::time_point,
                           std::string_view message) {
    // Depends on LogLevel being declared in rising severity.
    if (static_cast<int>(level) < static_cast<int>(minimum_)) return;
    const std::string line = OneLine(message);
    // OneLine has turned any NUL into \x00, so the %.*s cannot stop early.
    std::fprintf(stderr, "%c %.*s\n", LogLevelLetter(level), static_cast<int>(line.size()), line.data());
}

FileLogSink::FileLogSink(const std::string& path) : path_(path) {
    file_ = OpenRegularFile(path, FileAccess::Append, openError_);
}

FileLogSink::~FileLogSink() = default;

void FileLogSink::Write(LogLevel level, std::chrono::system_clock::time_point when,
                        std::string_view message) {
    // When the open failed, each line is dropped silently; OpenError() holds the reason.
    if (!file_) return;
    const std::string stamp = FormatIsoUtc(when);
    const std::string line = OneLine(message);
    std::fprintf(file_.get(), "%s %c %.*s\n", stamp.c_str(), LogLevelLetter(level), static_cast<int>(line.size()),
                 line.data());
    if (std::fflush(file_.get()) == 0 || writeFailed_) return;
    // A full disk or a file-size limit: said once, on the terminal, since
    // the log itself cannot take it (and this runs under the log's lock).
    writeFailed_ = true;
    // Read before the fprintf below, which may change errno.
    const int why = errno;
    std::fprintf(stderr, "W Log file %s cannot be written (%s); its later lines may be missing\n", path_.c_str(),
                 std::strerror(why));
}

void CaptureLogSink::Write(LogLevel level, std::chrono::system_clock::time_point,
                           std::string_view message) {
    // The readers below do not hold the log's lock, so the lines need a mutex of their own.
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(message)});
}

std::vector<CaptureLogSink::Line> CaptureLogSink::Lines() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can walk it while other threads keep logging.
    return lines_;
}

int CaptureLogSink::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    // Counts lines, not occurrences: a line holding `text` twice adds one, and an empty `text`
    // matches every line.
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.message.find(text) != std::string::npos;
    }));
}

int CaptureLogSink::CountLevel(LogLevel level) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }

void Debug::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    // Taken before the lock, so a thread that waits may write an earlier time after a later one.
    const auto now = std::chrono::system_clock::now();
    std::lock_guard lock(s.mutex);
    for (auto& sink : s.sinks) sink->Write(level, now, message);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Duplicates are not filtered: a sink added twice receives each message twice. It must not be
    // null, as Write dereferences it.
    s.sinks.push_back(std::move(sink));
}

void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Matches by pointer and drops every copy. Since Write holds the lock while calling sinks, no
    // log call is still inside this one on return.
    s.sinks.erase(std::remove(s.sinks.begin(), s.sinks.end(), sink), s.sinks.end());
}

void Debug::ClearSinks() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // May destroy sinks under the lock, so a sink's destructor must not log.
    s.sinks.clear();
}

}  // namespace platform
