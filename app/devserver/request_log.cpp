/*
 * Builds each log line as a finished string and sends it to an appended file, to a pair of
 * optional streams, or to both. Request, Info and Error only compose text, and Write alone puts it
 * out. One mutex guards the descriptor and the stream pointers, so OpenFile and SetEcho can switch
 * outputs between two lines while other threads log.
 */
#include "app/devserver/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>

namespace app::devserver {
std::string UtcTime(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    // Seconds and fraction come from the same count: 1500 ms after the epoch gives second 1 and
    // remainder 500, printed as 1970-01-01T00:00:01.500Z.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

RequestLog::~RequestLog() {
    if (fd_ >= 0) ::close(fd_);
}

bool RequestLog::OpenFile(const std::filesystem::path& path, std::string* error) {
    // Opened before the lock and before the old descriptor is closed, so a failed open leaves the
    // current log file in use.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open the log " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

void RequestLog::SetEcho(std::ostream* out, std::ostream* err) {
    std::lock_guard lock(mutex_);
    out_ = out;
    err_ = err;
}

std::string RequestLog::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Space is escaped too, since it separates the fields of a request line, and a backslash
        // becomes \x5C so that it cannot pass for the start of an escape.
        if (b > 0x20 && b < 0x7f && b != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

std::string RequestLog::FormatRequest(const Exchange& ex) {
    std::string line = UtcTime(ex.received);
    line += ' ';
    line += ex.method.empty() ? "-" : Escape(ex.method);
    line += ' ';
    line += ex.target.empty() ? "-" : Escape(ex.target);
    line += ' ';
    line += ex.status > 0 ? std::to_string(ex.status) : "-";
    line += ' ' + std::to_string(ex.bodyBytes) + " B " + std::to_string(ex.elapsed.count()) + " ms";
    if (!ex.note.empty()) line += "  " + ex.note;
    return line;
}

void RequestLog::Request(const Exchange& exchange) { Write(FormatRequest(exchange), false); }

void RequestLog::Info(std::string_view message) {
    Write(UtcTime(std::chrono::system_clock::now()) + " " + std::string(message), false);
}

void RequestLog::Error(std::string_view message) {
    Write(UtcTime(std::chrono::system_clock::now()) + " error: " + std::string(message), true);
}

void RequestLog::Write(const std::string& line, bool error) {
    const std::string text = line + "\n";
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        // One write per line: O_APPEND keeps lines whole even with readers
        // tailing the file.
        size_t done = 0;
        while (done < text.size()) {
            // A short write resumes at done. Any error but EINTR drops the rest of the line for
            // the file, and the echo below still happens.
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    if (std::ostream* out = error ? err_ : out_) {
        *out << text;
        out->flush();
    }
}

}  // namespace app::devserver
