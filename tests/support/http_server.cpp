/*
 * Answers HTTP requests on loopback with handlers that tests register by path. Catch-all routes
 * pass GETs to Dispatch and POSTs to DispatchPost, which count the request and copy its handler
 * while holding mutex_, then call the copy with the lock released. Handlers can therefore be
 * registered while requests are running, and a hanging handler can lock the same mutex to wait.
 * Teardown raises stopped_, wakes those waiters, then stops the listener and joins its thread.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace citybus::test {

LoopbackServer::LoopbackServer() {
    // Enough threads that a test with many parallel or hanging requests never
    // waits for a free one; one request per connection so an idle keep-alive
    // connection does not hold a thread either.
    server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server_.set_keep_alive_max_count(1);
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); });
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { DispatchPost(req, res); });
    int listenFd = -1;
    // Installing a callback replaces httplib's own, so the default options are applied by hand. It
    // runs while bind_to_any_port creates the socket, when the captured local is still alive.
    server_.set_socket_options([&listenFd](socket_t fd) {
        httplib::default_socket_options(fd);
        listenFd = fd;
    });

    port_ = server_.bind_to_any_port("127.0.0.1");
    // Returning here leaves thread_ unstarted, which the destructor recognises through joinable().
    if (port_ < 0) {
        ADD_FAILURE() << "LoopbackServer: could not bind 127.0.0.1";
        port_ = -1;
        return;
    }
    // httplib listens with a backlog of 5; a burst of parallel connects past
    // it has its SYNs dropped and retried a second later. Listening again on
    // the bound socket raises the backlog.
    if (listenFd >= 0) ::listen(listenFd, SOMAXCONN);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the listen loop runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!server_.is_running()) ADD_FAILURE() << "LoopbackServer: listen loop did not start";
}

LoopbackServer::~LoopbackServer() {
    {
        // The flag changes under the mutex so that a waiter between testing it and going to sleep
        // cannot miss the wake-up. Waking has to come before the join: the listen loop waits for
        // its workers, and a hanging handler would otherwise hold it until its bound ran out.
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

std::string LoopbackServer::Url(std::string_view path) const { return "http://" + Address(path); }

std::string LoopbackServer::Address(std::string_view path) const {
    return "127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackServer::Get(const std::string& path, HttpHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void LoopbackServer::Text(const std::string& path, std::string body, int status,
                          std::string contentType) {
    // The closure owns the body, and Dispatch copies the whole std::function, so every request
    // copies the body too.
    Get(path, [body = std::move(body), status, contentType = std::move(contentType)](
                  const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
}

void LoopbackServer::Hang(const std::string& path, std::chrono::milliseconds bound) {
    Get(path, [this, bound](const httplib::Request&, httplib::Response&) {
        // Waiting releases the mutex, so other requests are still dispatched meanwhile. With
        // stopped_ already set it returns at once.
        std::unique_lock lock(mutex_);
        stopping_.wait_for(lock, bound, [this] { return stopped_; });
    });
}

int LoopbackServer::Hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

std::vector<std::string> LoopbackServer::RequestLog() const {
    std::lock_guard lock(mutex_);
    return requestLog_;
}

void LoopbackServer::Dispatch(const httplib::Request& req, httplib::Response& res) {
    HttpHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Counting comes before the lookup, so requests that end in 404 or hang are included. GET
        // /a?x=1 raises the count for "/a" and logs "/a?x=1".
        ++hits_[req.path];
        requestLog_.push_back(req.target.empty() ? req.path : req.target);
        const auto it = handlers_.find(req.path);
        if (it != handlers_.end()) handler = it->second;
    }
    if (!handler) {
        res.status = 404;
        res.set_content("no handler for " + req.path, "text/plain");
        return;
    }
    handler(req, res);
}

void LoopbackServer::Post(const std::string& path, HttpHandler handler) {
    std::lock_guard lock(mutex_);
    postHandlers_[path] = std::move(handler);
}

void LoopbackServer::HangPost(const std::string& path, std::chrono::milliseconds bound) {
    Post(path, [this, bound](const httplib::Request&, httplib::Response&) {
        std::unique_lock lock(mutex_);
        stopping_.wait_for(lock, bound, [this] { return stopped_; });
    });
}

int LoopbackServer::PostHits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = postHits_.find(path);
    return it == postHits_.end() ? 0 : it->second;
}

void LoopbackServer::DispatchPost(const httplib::Request& req, httplib::Response& res) {
    HttpHandler handler;
    {
        // Same scheme as Dispatch with separate maps; POSTs do not enter requestLog_.
        std::lock_guard lock(mutex_);
        ++postHits_[req.path];
        const auto it = postHandlers_.find(req.path);
        if (it != postHandlers_.end()) handler = it->second;
    }
    if (!handler) {
        res.status = 404;
        res.set_content("no handler for POST " + req.path, "text/plain");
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
    // Port 0 lets the kernel pick a free port, which getsockname then reads back in network byte
    // order. Since listen() is not called, the socket accepts nothing even before it is closed.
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
