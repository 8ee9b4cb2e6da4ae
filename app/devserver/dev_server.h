#pragma once
// citybus-devserver's server: a maker's folder (maker_folder.h) served on
// one address as the game's three servers and an analytics collector, with
// the faults of a faults file (faults.h) applied per path prefix and every
// request written to the request log (request_log.h).
//
// It binds 127.0.0.1 unless told otherwise. The faults file is read at
// Start (an unreadable one is an error then) and watched afterwards (an
// unreadable one keeps the faults in force). Stop() ends hangs, delays and
// drips at once, and writes the log's lines that wait.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/devserver/faults_file.h"
#include "app/devserver/http_server.h"
#include "app/devserver/maker_folder.h"
#include "app/devserver/request_log.h"

namespace app::devserver {

struct DevServerOptions {
    std::filesystem::path root;
    std::string bindAddress = "127.0.0.1";
    int port = 8080;  ///< 0: any free port
    std::filesystem::path faultsFile;  ///< empty: no faults
    std::filesystem::path logFile;     ///< empty: no log file
    std::string collectPath = "/collect";
    std::chrono::milliseconds faultsPollInterval{250};
    std::ostream* echo = nullptr;        ///< request and info lines; null: none
    std::ostream* echoErrors = nullptr;  ///< error lines; null: none
    HttpServerOptions http;
};

class DevServer {
public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();  ///< stops
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    /// Checks the root, opens the log, reads the faults file and starts
    /// serving. False, with the reason, when any of it fails.
    bool Start(std::string* error = nullptr);
    void Stop();

    int Port() const { return http_.Port(); }
    /// The canonical root; empty before Start.
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path CollectedFile() const { return root_ / "collected.jsonl"; }
    RequestLog& Log() { return log_; }
    /// Requests logged so far.
    std::uint64_t Requests() const { return requests_.load(); }
    /// Requests under way (held by a fault, say); each is logged once over.
    int Handling() const { return http_.Handling(); }

private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    void Send(const Reply& reply, const FaultRule* rule, const std::string& faultNote, httplib::Response& response,
              Exchange& exchange);

    DevServerOptions options_;
    std::filesystem::path root_;
    RequestLog log_;
    std::unique_ptr<FaultsFile> faults_;
    std::unique_ptr<MakerFolder> folder_;
    HttpServer http_;
    std::atomic<std::uint64_t> requests_{0};
};

}  // namespace app::devserver
