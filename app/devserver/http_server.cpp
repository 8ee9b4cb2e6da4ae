#include "app/devserver/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "app/devserver/growing_thread_pool.h"

namespace app::devserver {
namespace {

thread_local Exchange* tCurrent = nullptr;

int ClampMs(long long ms) { return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX)); }

// Waits until `fd` reports `events` (or hang-up / error) within `timeoutMs`
// (-1: no limit). False on time-out and once `stopFd` is readable.
bool WaitFd(int fd, short events, int stopFd, int timeoutMs) {
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (fds[1].revents) return false;
        return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

void Address(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    ip = text;
}

// A connection's socket as httplib's Stream: reads are buffered (httplib
// reads request lines a byte at a time), writes send everything or fail, and
// every wait gives up when the server stops.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int sock, int stopFd, const HttpServerOptions& options)
        : sock_(sock), stopFd_(stopFd), readTimeoutMs_(options.readTimeoutMs),
          writeTimeoutMs_(options.writeTimeoutMs) {}

    using httplib::Stream::write;

    bool is_readable() const override { return pos_ < len_ || WaitFd(sock_, POLLIN, stopFd_, readTimeoutMs_); }
    // write() waits by itself when the socket is full; polling here as well
    // would cost a system call per piece of every answer.
    bool is_writable() const override { return !writeFailed_; }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ == len_) {
            // A held header block goes out before waiting for the client,
            // which may be waiting for it (100 Continue).
            if (!pending_.empty() && !Flush()) return -1;
            // Try first: between a client's requests the bytes are usually there.
            ssize_t n;
            for (;;) {
                n = ::recv(sock_, buffer_, sizeof buffer_, MSG_DONTWAIT);
                if (n >= 0) break;
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
                if (!WaitFd(sock_, POLLIN, stopFd_, readTimeoutMs_)) return -1;
            }
            if (n == 0) return 0;
            pos_ = 0;
            len_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, len_ - pos_);
        std::memcpy(ptr, buffer_ + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    // httplib writes a response's status line and headers in one write and
    // the body after it. The first write of an exchange is held and sent
    // with the next one, so a small answer leaves in one segment and the
    // client wakes once; it goes alone at the next read or the exchange's end.
    ssize_t write(const char* ptr, size_t size) override {
        if (writeFailed_) return -1;
        if (!headerSent_) {
            headerSent_ = true;
            pending_.assign(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!pending_.empty() && pending_.size() + size <= kCoalesceBytes) {
            pending_.append(ptr, size);
            return Flush() ? static_cast<ssize_t>(size) : -1;
        }
        if (!pending_.empty() && !Flush()) return -1;
        return SendAll(ptr, size) ? static_cast<ssize_t>(size) : -1;
    }

    /// Sends the held bytes; false (and the stream failed) when they could not go.
    bool Flush() {
        if (pending_.empty()) return !writeFailed_;
        const bool ok = SendAll(pending_.data(), pending_.size());
        pending_.clear();
        return ok;
    }

    // Asked for at every request; a connection's ends do not change.
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        if (remotePort_ < 0) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            remotePort_ = 0;
            if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) Address(addr, remoteIp_, remotePort_);
        }
        ip = remoteIp_;
        port = remotePort_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        if (localPort_ < 0) {
            sockaddr_storage addr{};
            socklen_t len = sizeof addr;
            localPort_ = 0;
            if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) Address(addr, localIp_, localPort_);
        }
        ip = localIp_;
        port = localPort_;
    }
    socket_t socket() const override { return sock_; }

    /// Keep-alive wait for the next request: true when bytes (or the end of
    /// the stream) arrive within the limit.
    bool WaitForRequest(int timeoutMs) const { return pos_ < len_ || WaitFd(sock_, POLLIN, stopFd_, timeoutMs); }
    void StartExchange() {
        written_ = 0;
        writeFailed_ = false;
        headerSent_ = false;
        pending_.clear();
    }
    size_t Written() const { return written_; }
    bool WriteFailed() const { return writeFailed_; }

private:
    static constexpr size_t kCoalesceBytes = 64 * 1024;

    bool SendAll(const char* ptr, size_t size) {
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFd(sock_, POLLOUT, stopFd_, writeTimeoutMs_)) break;
        }
        written_ += sent;
        if (sent < size) writeFailed_ = true;
        return sent == size;
    }

    int sock_;
    int stopFd_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    char buffer_[8192];
    size_t pos_ = 0;
    size_t len_ = 0;
    size_t written_ = 0;
    bool writeFailed_ = false;
    bool headerSent_ = false;
    std::string pending_;
    mutable std::string remoteIp_, localIp_;
    mutable int remotePort_ = -1, localPort_ = -1;
};

}  // namespace

HttpServer::HttpServer(const HttpServerOptions& options) : options_(options) {
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int threads = std::max(1, options_.maxThreads);
    new_task_queue = [threads] { return new GrowingThreadPool(static_cast<size_t>(threads)); };
    set_payload_max_length(options_.maxRequestBodyBytes);
    // Only for the Keep-Alive header httplib writes; the loop below enforces them.
    set_keep_alive_max_count(static_cast<size_t>(std::max(1, options_.keepAliveMaxCount)));
    set_keep_alive_timeout(std::max(1, options_.idleTimeoutMs / 1000));
    // httplib calls its logger once the response was written (or failed to
    // be), also for requests it refuses before routing: the status comes
    // from here.
    set_logger([](const httplib::Request& req, const httplib::Response& res) {
        Exchange* ex = tCurrent;
        if (!ex) return;
        ex->status = res.status;
        if (ex->method.empty()) {
            ex->method = req.method;
            ex->target = req.target;
        }
        if (!ex->countedByProvider) ex->bodyBytes = req.method == "HEAD" ? 0 : res.body.size();
    });
}

HttpServer::~HttpServer() {
    Stop();
    if (stopFd_ >= 0) ::close(stopFd_);
}

bool HttpServer::Start(const std::string& address, int port, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (stopFd_ < 0) return fail("cannot create the stop signal");
    if (thread_.joinable()) return fail("already started");
    int listenFd = -1;
    set_socket_options([&listenFd](socket_t fd) {
        // SO_REUSEADDR lets a restarted server bind while the last one's
        // connections linger; httplib's default, SO_REUSEPORT, would also let
        // a second server listen here and take half of the requests.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listenFd = fd;
    });
    errno = 0;
    if (port == 0) {
        port_ = bind_to_any_port(address);
    } else {
        port_ = bind_to_port(address, port) ? port : -1;
    }
    if (port_ < 0) {
        const int err = errno;
        std::string why = "cannot listen on " + address + ":" + std::to_string(port);
        if (err != 0) why += std::string(" (") + std::strerror(err) + ")";
        return fail(why);
    }
    // httplib listens with a backlog of 5; a burst of connections past it
    // would have its SYNs dropped and retried a second later.
    if (listenFd >= 0) ::listen(listenFd, SOMAXCONN);
    thread_ = std::thread([this] { listen_after_bind(); });
    // stop() is ignored until the listen loop runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!is_running()) return fail("the listen loop did not start");
    return true;
}

void HttpServer::Stop() {
    if (!stopping_.exchange(true)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
        if (thread_.joinable()) stop();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

Exchange* HttpServer::Current() { return tCurrent; }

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
    Exchange* ex = tCurrent;
    if (!ex) return;
    ex->dropped = true;
    if (ex->socket >= 0) ::shutdown(ex->socket, SHUT_RDWR);
}

std::chrono::milliseconds HttpServer::HangUntilClientLeaves() const {
    Exchange* ex = tCurrent;
    if (!ex) return std::chrono::milliseconds(0);
    const auto start = std::chrono::steady_clock::now();
    // POLLRDHUP: the client closed its end (gave up); nothing else it sends
    // matters while the server plays dead.
    pollfd fds[2] = {{ex->socket, POLLRDHUP, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents || (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) break;
    }
    Drop();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    if (options_.tcpNoDelay) {
        const int on = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ConnectionStream strm(sock, stopFd_, options_);
    std::string remote;
    int remotePort = 0;
    strm.get_remote_ip_and_port(remote, remotePort);
    bool ok = true;
    for (int left = std::max(1, options_.keepAliveMaxCount); left > 0 && !stopping_.load(); --left) {
        if (!strm.WaitForRequest(options_.idleTimeoutMs)) break;
        Exchange ex;
        ex.received = std::chrono::system_clock::now();
        ex.start = std::chrono::steady_clock::now();
        ex.remote = remote;
        ex.socket = sock;
        strm.StartExchange();
        tCurrent = &ex;
        bool closed = false;
        bool parsed = false;
        ok = process_request(strm, left == 1, closed, [this, &ex, &parsed](httplib::Request& req) {
            parsed = true;
            ++handling_;
            ex.method = req.method;
            ex.target = req.target;
        });
        tCurrent = nullptr;
        strm.Flush();
        ex.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ex.start);
        // The client closed an idle keep-alive connection: no request at all.
        if (ex.method.empty() && ex.status <= 0 && strm.Written() == 0) break;
        if (ex.dropped || strm.Written() == 0) ex.status = 0;
        ex.complete = ok && ex.status > 0 && !strm.WriteFailed();
        if (onExchange) onExchange(ex);
        if (parsed) --handling_;
        // After a request httplib could not read, the rest of the stream
        // cannot be trusted to start at a request.
        if (!ok || closed || ex.dropped || !parsed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace app::devserver
