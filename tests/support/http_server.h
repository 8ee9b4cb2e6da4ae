#pragma once
// Loopback HTTP server for download tests: the devserver's server
// (cpp-httplib) on 127.0.0.1 with an ephemeral port, serving from its own
// threads, one request per connection.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/devserver/http_server.h"

namespace citybus::test {

using HttpHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

class LoopbackServer {
public:
    /// Binds 127.0.0.1 on a free port and returns once it accepts connections;
    /// a failure to bind is reported as a test failure (Port() is then -1).
    LoopbackServer();
    /// Releases handlers waiting in Hang, stops the server and joins its thread.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }
    /// "http://127.0.0.1:<port>" + path; path starts with '/'.
    std::string Url(std::string_view path) const;
    /// The same without the scheme: "127.0.0.1:<port>" + path.
    std::string Address(std::string_view path) const;

    /// Serves GET `path` (exact match, query excluded) with `handler`, which
    /// runs on a server thread. May be called while the server runs; replaces
    /// an earlier handler for the path. Unregistered paths answer 404.
    void Get(const std::string& path, HttpHandler handler);
    /// Serves a fixed body with the given status.
    void Text(const std::string& path, std::string body, int status = 200,
              std::string contentType = "text/plain");
    /// Serves GET `path` with a handler that never answers: it waits until the
    /// server stops, or `bound` passes, and only then sends an empty 200.
    void Hang(const std::string& path, std::chrono::milliseconds bound = std::chrono::seconds(10));

    /// Requests received for `path` so far, answered or not.
    int Hits(const std::string& path) const;

    /// Every GET received so far, in arrival order, as its request target:
    /// the path with the query exactly as the client sent them.
    std::vector<std::string> RequestLog() const;
    // POST, kept apart from GET: a path may have a handler for each, and
    // Hits counts GETs only.

    /// Serves POST `path` (exact match) with `handler`, which runs on a
    /// server thread and sees the request body in `req.body`. Unregistered
    /// paths answer 404.
    void Post(const std::string& path, HttpHandler handler);
    /// Serves POST `path` with a handler that waits until the server stops,
    /// or `bound` passes, and only then sends an empty 200.
    void HangPost(const std::string& path, std::chrono::milliseconds bound = std::chrono::seconds(10));
    /// POST requests received for `path` so far, answered or not.
    int PostHits(const std::string& path) const;

private:
    // The handlers and hit counts of one method.
    struct Routes {
        std::map<std::string, HttpHandler, std::less<>> handlers;
        std::map<std::string, int, std::less<>> hits;
    };
    void Route(Routes& routes, const std::string& path, HttpHandler handler);
    static int HitsOf(const Routes& routes, const std::string& path);
    void Dispatch(const httplib::Request& req, httplib::Response& res);

    app::devserver::HttpServer server_;
    int port_ = -1;

    mutable std::mutex mutex_;
    Routes get_;
    Routes post_;
    std::vector<std::string> requestLog_;
};

/// A loopback TCP port with no listener: bound to find a free number, then
/// closed. Connecting to it is refused at once.
int ClosedPort();

}  // namespace citybus::test
