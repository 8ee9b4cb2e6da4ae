#include "app/devserver/http_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>

#include "app/devserver/connection_socket.h"

namespace app::devserver {
namespace {

// The exchange open on this thread: a connection's thread serves one
// request at a time, from its pre-routing handler to its logger.
struct OpenExchange {
    Exchange exchange;
    bool routed = false;  // counted in Handling()
};
thread_local std::optional<OpenExchange> tOpen;

int ClampMs(long long ms) { return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX)); }

ConnectionSocket SocketOf(const Exchange& ex) {
    return ConnectionSocket::Find(ex.localAddress, ex.localPort, ex.remote, ex.remotePort);
}

void DropConnection(Exchange& ex, const ConnectionSocket& socket) {
    ex.dropped = true;
    // The answer httplib writes after the handler meets a closed socket, and
    // its next read of the connection ends it.
    if (socket) ::shutdown(socket.Fd(), SHUT_RDWR);
}

// An answer after which httplib ends the connection: its provider reports
// a failure once the (empty) body is out. httplib refuses with empty bodies.
void CloseAfterAnswer(httplib::Response& res) {
    if (!res.body.empty()) return;
    const bool typed = res.has_header("Content-Type");
    res.set_content_provider("text/plain", [](std::size_t, httplib::DataSink&) { return false; });
    if (!typed) res.headers.erase("Content-Type");
}

}  // namespace

HttpServer::HttpServer(const HttpServerOptions& options) : service_(options) {
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    httplib::Server& server = service_.Server();
    // Called once the request line and headers are read, before its body.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        Open(req, true);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called for every answer before it is written; a request without an
    // exchange is one httplib refused before routing it.
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (tOpen) return;
        Open(req, false);
        CloseAfterAnswer(res);
    });
    // Called once the response was written (or failed to be).
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) { Close(req, res); });
}

HttpServer::~HttpServer() {
    Stop();
    if (stopFd_ >= 0) ::close(stopFd_);
}

void HttpServer::Serve(const httplib::Server::Handler& handler) {
    httplib::Server& server = service_.Server();
    server.Get(".*", handler);  // and HEAD
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
    server.Patch(".*", handler);
}

void HttpServer::Open(const httplib::Request& req, bool routed) {
    Discard();  // one left open (httplib never skips its logger) would count for ever
    OpenExchange& open = tOpen.emplace();
    open.routed = routed;
    Exchange& ex = open.exchange;
    ex.received = std::chrono::system_clock::now();
    ex.start = std::chrono::steady_clock::now();
    ex.method = req.method;
    ex.target = req.target;
    ex.remote = req.remote_addr;
    ex.remotePort = req.remote_port;
    ex.localAddress = req.local_addr;
    ex.localPort = req.local_port;
    if (routed) ++handling_;
    if (!ex.remote.empty()) {
        std::lock_guard lock(answeringMutex_);
        answering_.emplace(ex.remote, ex.remotePort);
    }
}

void HttpServer::Close(const httplib::Request& req, const httplib::Response& res) {
    if (!tOpen) return;
    Exchange& ex = tOpen->exchange;
    ex.status = ex.dropped ? 0 : res.status;
    if (!ex.countedByProvider) ex.bodyBytes = req.method == "HEAD" ? 0 : res.body.size();
    ex.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ex.start);
    if (onExchange) onExchange(ex);
    Discard();
}

void HttpServer::Discard() {
    if (!tOpen) return;
    const Exchange& ex = tOpen->exchange;
    if (tOpen->routed) --handling_;
    if (!ex.remote.empty()) {
        std::lock_guard lock(answeringMutex_);
        if (const auto it = answering_.find({ex.remote, ex.remotePort}); it != answering_.end()) answering_.erase(it);
    }
    tOpen.reset();
}

bool HttpServer::Start(const std::string& address, int port, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (stopFd_ < 0) return fail("cannot create the stop signal");
    std::string reason;
    if (service_.Listen(address, port, reason)) return true;
    if (service_.Port() >= 0) return fail(reason);
    std::string why = "cannot listen on " + address + ":" + std::to_string(port);
    if (!reason.empty()) why += " (" + reason + ")";
    return fail(why);
}

void HttpServer::Stop() {
    if (!stopping_.exchange(true)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
    }
    const int port = service_.Port();
    service_.Stop([this, port] {
        std::multiset<std::pair<std::string, int>> answering;
        {
            std::lock_guard lock(answeringMutex_);
            answering = answering_;
        }
        // A connection's reads end at once; httplib then closes it.
        ConnectionSocket::ForEachOnPort(port, [&](const ConnectionSocket& socket) {
            std::string address;
            int remotePort = -1;
            if (socket.Remote(address, remotePort) && answering.count({address, remotePort})) return;
            ::shutdown(socket.Fd(), SHUT_RD);
        });
    });
}

Exchange* HttpServer::Current() { return tOpen ? &tOpen->exchange : nullptr; }

bool HttpServer::Sleep(std::chrono::milliseconds duration) const {
    const auto until = std::chrono::steady_clock::now() + duration;
    for (;;) {
        // Rounded up: a wait never ends before its time.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return !stopping_.load();
        pollfd fd{stopFd_, POLLIN, 0};
        const int n = ::poll(&fd, 1, ClampMs(left.count()));
        if (n > 0) return false;
        if (n < 0 && errno != EINTR) return false;
    }
}

void HttpServer::Drop() {
    if (Exchange* ex = Current()) DropConnection(*ex, SocketOf(*ex));
}

std::chrono::milliseconds HttpServer::HangUntilClientLeaves() const {
    Exchange* ex = Current();
    if (!ex) return std::chrono::milliseconds(0);
    const auto start = std::chrono::steady_clock::now();
    const ConnectionSocket socket = SocketOf(*ex);
    // POLLRDHUP: the client closed its end (gave up); nothing else it sends
    // matters while the server plays dead. Without a socket, only the stop.
    pollfd fds[2] = {{socket.Fd(), POLLRDHUP, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents || (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) break;
    }
    DropConnection(*ex, socket);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace app::devserver
