#pragma once
// Real servers the collector's tests run against, on loopback in temporary
// folders: a ClickHouse server (Debian's clickhouse-server) and the built
// citybus-collector.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace citybus::test {

/// A clickhouse-server of its own: config, data and logs in a temporary
/// folder, HTTP and native ports picked free. Shared() is started once per
/// test program and stopped when it exits.
class ClickHouseServer {
public:
    /// `dataDir` empty: the data goes with the temporary folder. Else the
    /// data lives in `dataDir` (made when missing) and outlives the server,
    /// so that a later run finds what an earlier one loaded.
    explicit ClickHouseServer(const std::filesystem::path& dataDir = {});
    ~ClickHouseServer();
    ClickHouseServer(const ClickHouseServer&) = delete;
    ClickHouseServer& operator=(const ClickHouseServer&) = delete;

    static ClickHouseServer& Shared();

    /// Starts it (again, on the same data and ports) and waits until it
    /// answers; false, with its error log in `Why()`, when it does not.
    bool Start();
    /// SIGTERM, and waits for it to end.
    void Stop();
    bool Running() const { return pid_ > 0; }
    int HttpPort() const { return httpPort_; }
    /// "clickhouse://127.0.0.1:PORT/DATABASE".
    std::string Store(const std::string& database) const;
    /// Runs one statement over HTTP; its answer's body ("" when it failed).
    std::string Query(const std::string& sql) const;
    std::string Why() const;

private:
    TempDir dir_;
    bool keepsData_ = false;
    int httpPort_ = -1, tcpPort_ = -1;
    pid_t pid_ = -1;
};

/// The built citybus-collector (CITYBUS_BUILD_DIR) serving `store` on
/// `port` (0: any), with `extraArgs` after; SIGTERM when it goes.
class CollectorProcess {
public:
    CollectorProcess(const std::string& store, int port = 0, const std::vector<std::string>& extraArgs = {});
    ~CollectorProcess();
    CollectorProcess(const CollectorProcess&) = delete;
    CollectorProcess& operator=(const CollectorProcess&) = delete;

    /// -1 when it did not come up.
    int Port() const { return port_; }
    std::string Url(const std::string& path = "/collect") const;
    /// SIGKILL, at once.
    void Kill();
    /// SIGTERM; its exit code (128 + signal when killed by one).
    int Terminate();
    std::string Output() const;

private:
    pid_t pid_ = -1;
    int port_ = -1;
    std::string out_;
};

/// The collector binary's path.
std::string CollectorBinary();
/// Runs `argv` to its end: exit code, standard output (and error into `err`).
int RunCommand(const std::vector<std::string>& argv, std::string& out, std::string* err = nullptr,
               int timeoutSeconds = 120);

}  // namespace citybus::test
