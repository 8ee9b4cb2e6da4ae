#pragma once
// A devserver on a temporary maker's folder, on an ephemeral loopback port,
// logging to a file in the folder's parent; and a raw HTTP client that sends
// exactly the bytes it is given and records what came back and when.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/devserver/dev_server.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {

/// Writes `text` to `path`, creating its folders.
void WriteText(const std::filesystem::path& path, std::string_view text);
std::string ReadText(const std::filesystem::path& path);
std::vector<std::string> ReadLines(const std::filesystem::path& path);

/// What came back on one connection.
struct RawResponse {
    bool connected = false;
    std::string bytes;           ///< everything received
    bool closedByServer = false; ///< the server ended the connection
    bool timedOut = false;       ///< the limit passed first
    std::chrono::milliseconds firstByte{-1};
    std::chrono::milliseconds lastByte{-1};
    std::chrono::milliseconds elapsed{0};

    /// Parsed from `bytes` when they hold a status line and headers.
    int status = 0;
    std::string headers;  ///< the header block, lines joined by "\r\n"
    std::string body;
    std::string Header(std::string_view name) const;  ///< "" when absent
};

/// A wall-clock bound that only catches "never": `seconds`, times the
/// build's slowdown (several times under the sanitizers).
constexpr std::chrono::milliseconds Forever(int seconds = 10) {
    return std::chrono::seconds(seconds * CITYBUS_TEST_TIME_SCALE);
}

/// Connects to 127.0.0.1:`port`, sends `request` as is and reads until the
/// server closes the connection or `limit` passes (0: closes at once).
RawResponse RawExchange(int port, std::string_view request, std::chrono::milliseconds limit = Forever());
/// A GET of `target` with "Connection: close".
RawResponse RawGet(int port, std::string_view target, std::chrono::milliseconds limit = Forever());

class DevServerFixture : public ::testing::Test {
protected:
    DevServerFixture();
    ~DevServerFixture() override;

    /// Starts a server on Root(); with `faults`, a faults file holding it.
    void Start(std::string_view faults = {});
    app::devserver::DevServer& Server() { return *server_; }
    int Port() const { return server_->Port(); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server_->Port()); }
    std::string Url(std::string_view target) const { return "http://" + Host() + std::string(target); }

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path FaultsFile() const { return dir_.File("faults.json"); }
    std::filesystem::path LogFile() const { return dir_.File("devserver.log"); }
    std::vector<std::string> LogLines() const { return ReadLines(LogFile()); }
    /// Waits until a log line contains `text`; returns it, or "" after Forever().
    std::string WaitForLogLine(std::string_view text, std::size_t occurrence = 1) const;
    /// Rewrites the faults file so that the watcher cannot miss the change.
    void RewriteFaults(std::string_view text);

    app::devserver::DevServerOptions options;

private:
    TempDir dir_;
    std::filesystem::path root_;
    std::unique_ptr<app::devserver::DevServer> server_;
};

}  // namespace citybus::test
