#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <limits>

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
    if (!server_.Start("127.0.0.1", 0, &error)) {
        ADD_FAILURE() << "LoopbackServer: " << error;
        return;
    }
    port_ = server_.Port();
}

// Handlers waiting in Hang are released by the stop.
LoopbackServer::~LoopbackServer() { server_.Stop(); }

std::string LoopbackServer::Url(std::string_view path) const { return "http://" + Address(path); }

std::string LoopbackServer::Address(std::string_view path) const {
    return "127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackServer::Route(Routes& routes, const std::string& path, HttpHandler handler) {
    std::lock_guard lock(mutex_);
    routes.handlers[path] = std::move(handler);
}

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
        ++routes.hits[req.path];
        if (!post) requestLog_.push_back(req.target.empty() ? req.path : req.target);
        const auto it = routes.handlers.find(req.path);
        if (it != routes.handlers.end()) handler = it->second;
    }
    if (!handler) {
        res.status = 404;
        res.set_content(std::string("no handler for ") + (post ? "POST " : "") + req.path, "text/plain");
        return;
    }
    handler(req, res);
}

int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        ADD_FAILURE() << "ClosedPort: socket() failed";
        return 1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    } else {
        ADD_FAILURE() << "ClosedPort: could not bind a loopback socket";
    }
    ::close(fd);
    return port;
}

}  // namespace citybus::test
