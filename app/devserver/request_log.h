#pragma once
// The devserver's log: one line per request and one per event of its own
// (faults loaded, errors). Every line starts with the UTC time in
// milliseconds:
//
//   2025-03-01T10:00:00.123Z GET /AdsMediation/com.citybus.game.json 200 1432 B 3 ms
//   2025-03-01T10:00:02.456Z GET /QXAnalytics/com.citybus.game.json - 0 B 3001 ms  fault /: hang; client gave up
//   2025-03-01T10:00:03.000Z error: faults file faults.json: ...; keeping the previous faults (2 rules)
//
// A request line holds the method, the request target as received (bytes
// outside printable ASCII written as \xNN, so no request can forge a line),
// the status ("-" when no answer went out), the body bytes sent, the time
// from the request's line and headers having been read to the end of the
// answer, and a note when the server did more than serve a file.
// Thread-safe: lines are whole.
#include <filesystem>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "app/devserver/http_server.h"

namespace app::devserver {

/// "2025-03-01T10:00:00.123Z".
std::string UtcTime(std::chrono::system_clock::time_point when);

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    /// Appends to `path` from now on (created if missing). False, with the
    /// reason, when it cannot be opened.
    bool OpenFile(const std::filesystem::path& path, std::string* error = nullptr);
    /// Also writes request and info lines to `out` and error lines to `err`
    /// (either may be null).
    void SetEcho(std::ostream* out, std::ostream* err);

    void Request(const Exchange& exchange);
    void Info(std::string_view message);
    void Error(std::string_view message);

    static std::string FormatRequest(const Exchange& exchange);
    /// Printable ASCII as is, anything else as \xNN.
    static std::string Escape(std::string_view text);

private:
    void Write(std::string line, bool error);

    std::mutex mutex_;
    int fd_ = -1;
    std::ostream* out_ = nullptr;
    std::ostream* err_ = nullptr;
};

}  // namespace app::devserver
