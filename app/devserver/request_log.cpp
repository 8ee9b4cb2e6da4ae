/*
 * Formats log lines and sends them to a file, an echo stream or both, in batches when they come
 * quickly. A line after a quiet spell is written at once by its caller; lines that follow within
 * kBatchWindow are queued, and a background thread writes them together when the window ends. The
 * queues, the descriptor, the stream pointers and the time of the last write are shared under one
 * mutex. WriteWaiting, WriteToFile and WriteToEcho expect the caller to hold it.
 */
#include "app/devserver/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <system_error>

namespace app::devserver {
namespace {

// "2025-03-01T10:00:00", of the second holding `ms`.
void FormatSecond(long long ms, char (&out)[48]) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    // tm_year counts from 1900 and tm_mon from 0. For example, 1740823200123 ms gives second
    // 1740823200, printed as 2025-03-01T10:00:00.
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace

void AppendUtcTime(std::string& out, std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    if (ms < 0) {
        char second[48];
        FormatSecond(ms, second);
        char text[64];
        std::snprintf(text, sizeof text, "%s.%03dZ", second, static_cast<int>(ms % 1000));
        out += text;
        return;
    }
    // Every request line starts with one: the second is written once per
    // second and thread, the milliseconds every time.
    thread_local long long cachedSecond = -1;
    thread_local char cached[48] = {};
    // Times here are not negative, so the initial -1 matches no second and a thread's first call
    // fills the cache.
    if (ms / 1000 != cachedSecond) {
        FormatSecond(ms, cached);
        cachedSecond = ms / 1000;
    }
    const int millis = static_cast<int>(ms % 1000);
    out += cached;
    // Digits are placed by hand to keep leading zeros: 45 ms becomes ".045Z".
    const char tail[] = {'.', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                         static_cast<char>('0' + millis % 10), 'Z'};
    out.append(tail, sizeof tail);
}

std::string UtcTime(std::chrono::system_clock::time_point when) {
    std::string text;
    AppendUtcTime(text, when);
    return text;
}

RequestLog::~RequestLog() {
    {
        // The flag is set under the mutex so the batcher cannot miss it between testing its
        // condition and going to sleep. The lock is released before the join, because the batcher
        // needs it to wake up and finish.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (batcher_.joinable()) batcher_.join();
    std::lock_guard lock(mutex_);
    WriteWaiting();
    if (fd_ >= 0) ::close(fd_);
}

bool RequestLog::OpenFile(const std::filesystem::path& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open the log " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard lock(mutex_);
    // Queued lines go to the old file before the switch. A failed open has already returned above,
    // leaving the current log in use.
    WriteWaiting();
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

void RequestLog::SetEcho(std::ostream* out, std::ostream* err) {
    std::lock_guard lock(mutex_);
    // The queue records only which kind of stream a line is for, so it is emptied while the old
    // pointers still stand. Once this returns, the old streams are no longer used.
    WriteWaiting();
    out_ = out;
    err_ = err;
}

namespace {

// Space is excluded because it separates the fields of a line, and backslash so that an escape
// cannot be confused with literal text.
bool Printable(unsigned char b) { return b > 0x20 && b < 0x7f && b != '\\'; }

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (Printable(b)) {
            out += c;
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            // A newline becomes \x0A and a space \x20. The unsigned byte keeps values above 0x7F
            // from giving a negative index.
            const char escaped[] = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
            out.append(escaped, sizeof escaped);
        }
    }
}

template <class Integer>
void AppendNumber(std::string& out, Integer n) {
    // A 64-bit number needs at most 20 characters with its sign, so the conversion fits and its
    // error code is not consulted.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

std::string RequestLog::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

std::string RequestLog::FormatRequest(const Exchange& ex) {
    std::string line;
    line.reserve(ex.method.size() + ex.target.size() + ex.note.size() + 80);
    AppendUtcTime(line, ex.received);
    line += ' ';
    // A dash stands in for a missing method, target or status, so the columns keep their
    // positions.
    if (ex.method.empty()) line += '-';
    else AppendEscaped(line, ex.method);
    line += ' ';
    if (ex.target.empty()) line += '-';
    else AppendEscaped(line, ex.target);
    line += ' ';
    if (ex.status > 0) AppendNumber(line, ex.status);
    else line += '-';
    line += ' ';
    AppendNumber(line, ex.bodyBytes);
    line += " B ";
    AppendNumber(line, ex.elapsed.count());
    line += " ms";
    if (!ex.note.empty()) {
        line += "  ";
        line += ex.note;
    }
    return line;
}

void RequestLog::Request(const Exchange& exchange) { Write(FormatRequest(exchange), false); }

void RequestLog::Info(std::string_view message) {
    std::string line = UtcTime(std::chrono::system_clock::now()) + " ";
    line += message;
    Write(std::move(line), false);
}

void RequestLog::Error(std::string_view message) {
    std::string line = UtcTime(std::chrono::system_clock::now()) + " error: ";
    line += message;
    Write(std::move(line), true);
}

void RequestLog::Flush() {
    std::lock_guard lock(mutex_);
    WriteWaiting();
}

void RequestLog::Write(std::string text, bool error) {
    constexpr std::size_t kMaxWaiting = 64u << 10;
    text += '\n';
    std::lock_guard lock(mutex_);
    std::ostream* echo = error ? err_ : out_;
    if (fd_ < 0 && !echo) return;
    const auto now = std::chrono::steady_clock::now();
    // A line may not overtake those already queued, so even after the window has passed it joins
    // them when any are waiting.
    const bool waiting = !waitingForFile_.empty() || !waitingForEcho_.empty();
    if (!waiting && now - lastWrite_ >= kBatchWindow) {
        lastWrite_ = now;
        WriteToFile(text);
        WriteToEcho(text, error);
        return;
    }
    if (fd_ >= 0) waitingForFile_ += text;
    if (echo) {
        // Neighbouring lines for the same stream share a run, and a change of stream starts
        // another: info, info, error, info makes three runs, which keeps the order across both
        // streams.
        if (waitingForEcho_.empty() || waitingForEcho_.back().error != error) waitingForEcho_.push_back({error, {}});
        waitingForEcho_.back().text += text;
    }
    // Past 65536 bytes of waiting file text, the calling thread writes everything itself and does
    // not wait for the window.
    if (waitingForFile_.size() > kMaxWaiting) {
        WriteWaiting();
        return;
    }
    // If lines were waiting before this one, the batcher has already been told about them.
    if (waiting) return;
    // The thread is started by the first line that has to wait, so a log with sparse lines never
    // needs one.
    if (!batcher_.joinable()) {
        try {
            batcher_ = std::thread([this] { Batch(); });
        } catch (const std::system_error&) {
            WriteWaiting();  // out of threads: every line at once, as they come
            return;
        }
    }
    wake_.notify_one();
}

void RequestLog::Batch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait(lock, [this] { return stop_ || !waitingForFile_.empty() || !waitingForEcho_.empty(); });
        // Both waits release the mutex, so more lines can join the batch until the window ends.
        // Only stopping cuts this one short; a new line does not.
        wake_.wait_until(lock, lastWrite_ + kBatchWindow, [this] { return stop_; });
        WriteWaiting();
    }
}

void RequestLog::WriteWaiting() {
    // Returning before lastWrite_ is touched matters: an empty flush must not open a new window
    // and delay the next line.
    if (waitingForFile_.empty() && waitingForEcho_.empty()) return;
    lastWrite_ = std::chrono::steady_clock::now();
    WriteToFile(waitingForFile_);
    waitingForFile_.clear();
    for (const EchoRun& run : waitingForEcho_) WriteToEcho(run.text, run.error);
    waitingForEcho_.clear();
}

void RequestLog::WriteToFile(const std::string& text) {
    if (fd_ < 0 || text.empty()) return;
    // Whole lines in one write: O_APPEND keeps them whole even with readers
    // tailing the file.
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take only part of the text: if 200 of 300 bytes go out, the next round
        // starts at byte 200.
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void RequestLog::WriteToEcho(const std::string& text, bool error) {
    if (std::ostream* out = error ? err_ : out_) {
        *out << text;
        // Flushed every time so that a line shows at once even when the stream is buffered.
        out->flush();
    }
}

}  // namespace app::devserver
