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
//
// A line is written at once, unless another was written less than
// `kBatchWindow` before it: then it waits with those that follow, and they
// are written together once that time has passed since the last write, so
// that a busy server does not pay a write (to the file and to the echo) per
// request. Flush(), Stop() of the server and the destructor write what
// waits; a process killed outright (SIGKILL, a crash) loses the lines of at
// most its last `kBatchWindow`, and only those that followed others that
// closely.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/devserver/http_server.h"

namespace app::devserver {

/// "2025-03-01T10:00:00.123Z".
std::string UtcTime(std::chrono::system_clock::time_point when);
void AppendUtcTime(std::string& out, std::chrono::system_clock::time_point when);

class RequestLog {
public:
    static constexpr std::chrono::milliseconds kBatchWindow{5};

    RequestLog() = default;
    ~RequestLog();  ///< writes what waits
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
    /// Writes the lines that wait, now.
    void Flush();

    static std::string FormatRequest(const Exchange& exchange);
    /// Printable ASCII as is, anything else as \xNN.
    static std::string Escape(std::string_view text);

private:
    /// Lines for one echo stream, in the order they came.
    struct EchoRun {
        bool error = false;
        std::string text;
    };

    void Write(std::string line, bool error);
    // The rest hold mutex_.
    void WriteWaiting();
    void WriteToFile(const std::string& text);
    void WriteToEcho(const std::string& text, bool error);
    void Batch();

    std::mutex mutex_;
    int fd_ = -1;
    std::ostream* out_ = nullptr;
    std::ostream* err_ = nullptr;

    std::chrono::steady_clock::time_point lastWrite_{};
    std::string waitingForFile_;
    std::vector<EchoRun> waitingForEcho_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread batcher_;  // started with the first line that waits
};

}  // namespace app::devserver
