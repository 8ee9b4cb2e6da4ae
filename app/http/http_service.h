#pragma once
// The HTTP serving both of the maker's services stand on (citybus-devserver,
// citybus-collector): an httplib::Server set up through cpp-httplib's public
// interface only, so that an upgrade of the library changes nothing here.
//
// - Connections are served by a pool that grows to `maxThreads`
//   (growing_thread_pool.h): clients that connect and say nothing cannot
//   keep a request waiting behind them.
// - A connection that sends no request for `idleSeconds` (from its start,
//   or since its last answer) is closed; one that stalls within a request
//   for `readTimeout`, or does not take its answer for `writeTimeout`, too.
// - The listening socket is bound without SO_REUSEPORT (httplib's default),
//   so that a second server cannot listen on a port this one holds, and
//   listens with the system's largest backlog instead of httplib's 5, past
//   which a burst of connections would wait seconds for retransmitted
//   handshakes.
//
// Routes, pre-routing handlers and the logger are the owner's to set on
// Server() before Listen(). Threads: served on a thread of its own from
// Listen() until Stop(); handlers run on the pool's threads.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace app::http {

/// "address:port" for an address and port to listen on, with an IPv6
/// address in brackets: the host part of a URL.
std::string HostAndPort(const std::string& address, int port);

struct ServiceLimits {
    int maxThreads = 512;          ///< connections served at once; more wait for a thread
    int keepAliveMaxCount = 1000;  ///< requests per connection
    int idleSeconds = 2;           ///< wait for a connection's next request (at least 1)
    std::chrono::milliseconds readTimeout{5000};   ///< within a request, between its bytes
    std::chrono::milliseconds writeTimeout{5000};  ///< for the client to take a piece of the answer
    std::size_t maxRequestBodyBytes = 16u << 20;   ///< larger bodies answer 413
    bool tcpNoDelay = true;
};

class HttpService {
public:
    explicit HttpService(const ServiceLimits& limits = {});
    ~HttpService();  ///< stops
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    httplib::Server& Server() { return server_; }

    /// Binds `address` (port 0: any free port) and serves on a thread of its
    /// own; returns once connections are accepted. False when the address
    /// cannot be bound, with the system's reason in `reason` (empty when it
    /// gave none).
    bool Listen(const std::string& address, int port, std::string& reason);
    /// The bound port; -1 before Listen.
    int Port() const { return port_; }
    /// Refuses new connections, runs `whileStopping` (the owner's chance to
    /// end its waits on the open connections), then waits until every
    /// connection's thread is done. Safe to call twice; never from a handler.
    void Stop(const std::function<void()>& whileStopping = {});

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};

}  // namespace app::http
