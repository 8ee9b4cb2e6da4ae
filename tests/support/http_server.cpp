/*
 * Answers HTTP requests on a loopback port from handlers that tests register by path. Each request
 * goes through Dispatch, which counts it and copies its handler under the mutex, then runs the
 * copy unlocked. Routes can therefore be added and counters read while other requests are still
 * being answered. GET and HEAD share one table, and POST has its own.
 */
#include "tests/support/http_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>

#include "tests/support/loopback_socket.h"

namespace citybus::test {

namespace {

app::devserver::HttpServerOptions Options() {
    app::devserver::HttpServerOptions o;
    // One request per connection, so that an idle keep-alive connection
    // holds no thread; httplib's own waits and no limit on bodies.
    o.keepAliveMaxCount = 1;
    o.idleSeconds = 5;
    o.maxRequestBodyBytes = std::numeric_limits<std::size_t>::max();
    return o;
}

}  // namespace

LoopbackServer::LoopbackServer() : server_(Options()) {
    server_.Serve([this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); });
    std::string error;
    // Port 0 lets the system choose a free port, so servers running side by side do not collide. A
    // failed start fails the test but does not throw.
    if (!server_.Start("127.0.0.1", 0, &error)) {
        ADD_FAILURE() << "LoopbackServer: " << error;
        return;
    }
    port_ = server_.Port();
}

// Handlers waiting in Hang are released by the stop.
LoopbackServer::~LoopbackServer() { server_.Stop(); }

std::string LoopbackServer::Url(std::string_view path) const { return "http://" + Address(path); }

// The path is appended as given, so it needs its own leading slash; an empty one yields just host
// and port.
std::string LoopbackServer::Address(std::string_view path) const {
    return "127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Registering a path again replaces its handler and keeps its hit count.
void LoopbackServer::Route(Routes& routes, const std::string& path, HttpHandler handler) {
    std::lock_guard lock(mutex_);
    routes.handlers[path] = std::move(handler);
}

// The caller holds mutex_. A path never requested reads as 0 and gains no entry.
int LoopbackServer::HitsOf(const Routes& routes, const std::string& path) {
    const auto it = routes.hits.find(path);
    return it == routes.hits.end() ? 0 : it->second;
}

void LoopbackServer::Get(const std::string& path, HttpHandler handler) { Route(get_, path, std::move(handler)); }

void LoopbackServer::Post(const std::string& path, HttpHandler handler) { Route(post_, path, std::move(handler)); }

void LoopbackServer::Text(const std::string& path, std::string body, int status,
                          std::string contentType) {
    Get(path, [body = std::move(body), status, contentType = std::move(contentType)](
                  const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
}

// The hit is counted before the wait begins, so a test can see the request while it is still open.
void LoopbackServer::Hang(const std::string& path, std::chrono::milliseconds bound) {
    Get(path, [this, bound](const httplib::Request&, httplib::Response&) { server_.Sleep(bound); });
}

void LoopbackServer::HangPost(const std::string& path, std::chrono::milliseconds bound) {
    Post(path, [this, bound](const httplib::Request&, httplib::Response&) { server_.Sleep(bound); });
}

int LoopbackServer::Hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return HitsOf(get_, path);
}

int LoopbackServer::PostHits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return HitsOf(post_, path);
}

std::vector<std::string> LoopbackServer::RequestLog() const {
    std::lock_guard lock(mutex_);
    return requestLog_;
}

void LoopbackServer::Dispatch(const httplib::Request& req, httplib::Response& res) {
    const bool post = req.method == "POST";
    if (!post && req.method != "GET" && req.method != "HEAD") {
        res.status = 404;
        return;
    }
    HttpHandler handler;
    {
        std::lock_guard lock(mutex_);
        Routes& routes = post ? post_ : get_;
        // Counted before the lookup, so a request answered with 404 for want of a handler counts
        // too. The key has no query: "/a?x=1" counts under "/a" but is logged whole.
        ++routes.hits[req.path];
        if (!post) requestLog_.push_back(req.target.empty() ? req.path : req.target);
        const auto it = routes.handlers.find(req.path);
        // Copied so that it can run after the lock is released; handlers that wait for one another
        // would otherwise block at the mutex.
        if (it != routes.handlers.end()) handler = it->second;
    }
    if (!handler) {
        res.status = 404;
        res.set_content(std::string("no handler for ") + (post ? "POST " : "") + req.path, "text/plain");
        return;
    }
    handler(req, res);
}

// Binds a socket without listening to obtain a port number, then closes it. A failed bind fails
// the test and returns 1.
int ClosedPort() {
    int port = 1;
    const int fd = LoopbackSocket(port, /*listen=*/false);
    if (fd < 0) {
        ADD_FAILURE() << "ClosedPort: could not bind a loopback socket";
        return 1;
    }
    ::close(fd);
    return port;
}

}  // namespace citybus::test
