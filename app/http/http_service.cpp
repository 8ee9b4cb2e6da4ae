#include "app/http/http_service.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/http/growing_thread_pool.h"

namespace app::http {

std::string HostAndPort(const std::string& address, int port) {
    return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

HttpService::HttpService(const ServiceLimits& limits) {
    const auto threads = static_cast<std::size_t>(std::max(1, limits.maxThreads));
    server_.new_task_queue = [threads] { return new GrowingThreadPool(threads); };
    server_.set_keep_alive_max_count(static_cast<std::size_t>(std::max(1, limits.keepAliveMaxCount)));
    server_.set_keep_alive_timeout(std::max(1, limits.idleSeconds));
    server_.set_read_timeout(limits.readTimeout);
    server_.set_write_timeout(limits.writeTimeout);
    server_.set_payload_max_length(limits.maxRequestBodyBytes);
    server_.set_tcp_nodelay(limits.tcpNoDelay);
}

HttpService::~HttpService() { Stop(); }

bool HttpService::Listen(const std::string& address, int port, std::string& reason) {
    reason.clear();
    if (thread_.joinable()) {
        reason = "already listening";
        return false;
    }
    int listening = -1;
    server_.set_socket_options([&listening](socket_t fd) {
        // SO_REUSEADDR lets a restarted server bind while the last one's
        // connections linger; httplib's default, SO_REUSEPORT, would also let
        // a second server listen here and take half of the requests.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listening = fd;
    });
    errno = 0;
    port_ = port == 0 ? server_.bind_to_any_port(address) : server_.bind_to_port(address, port) ? port : -1;
    if (port_ < 0) {
        port_ = -1;
        if (errno != 0) reason = std::strerror(errno);
        return false;
    }
    // Listening again on the bound socket raises httplib's backlog of 5.
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the listen loop runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (server_.is_running()) return true;
    reason = "the listen loop did not start";
    return false;
}

void HttpService::Stop(const std::function<void()>& whileStopping) {
    if (!thread_.joinable()) return;
    server_.stop();
    if (whileStopping) whileStopping();
    thread_.join();
}

}  // namespace app::http
