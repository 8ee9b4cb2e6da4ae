#pragma once
// An HTTP/1.1 server on cpp-httplib that runs its own connection loop, so that
// a handler can do what a misbehaving server does to a connection: hold it
// without answering, cut it, or answer slowly.
//
// What it adds to httplib::Server:
// - One `Exchange` per request, reachable from the handler and from content
//   providers on the same thread (Current()), closed after the response went
//   out: its status, the body bytes written, whether the answer was written
//   whole, and a note the handler adds. `onExchange` receives it then, on the
//   connection's thread; a request httplib refuses by itself (400, 413, 414)
//   gets its record too.
// - The connection's socket, for Drop() and HangUntilClientLeaves().
// - A stop signal that every wait here watches (keep-alive idling, reads,
//   writes, Sleep, hangs), so Stop() returns promptly even with clients that
//   hang on or drip-feed.
//
// Threads: each connection is served on a thread of its own, up to
// `maxThreads` at once (growing_thread_pool.h), so that clients that connect
// and say nothing cannot keep a request waiting; a connection that sends no
// request (a new one, or one kept alive between requests) for
// `idleTimeoutMs` is closed. Handlers run on those threads.
//
// The listening socket is bound without SO_REUSEPORT (httplib's default),
// so a second server cannot listen on a port this one holds.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace app::devserver {

/// One request and what became of it. Owned by the connection loop; valid
/// from the moment the request line was read until `onExchange` returns.
struct Exchange {
    std::chrono::system_clock::time_point received;  ///< wall clock, first byte
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds elapsed{0};  ///< until the response ended

    std::string method;  ///< empty when the request line could not be read
    std::string target;  ///< the request target as received, query included
    std::string remote;  ///< client address

    /// Status sent; 0 when no answer went out (dropped, hung on).
    int status = 0;
    /// Body bytes written to the socket (headers not counted).
    std::size_t bodyBytes = 0;
    /// True once the whole response, headers and body, reached the socket.
    bool complete = false;
    /// Set by Drop(): no answer is sent and the connection closes.
    bool dropped = false;
    /// What the server did beyond serving a file: faults, refusals, batches.
    std::string note;

    /// Body bytes are counted by content providers; a plain body is counted
    /// from the response when this stays false.
    bool countedByProvider = false;

    int socket = -1;
};

struct HttpServerOptions {
    int maxThreads = 512;          ///< connections served at once; more wait for a thread
    int keepAliveMaxCount = 1000;  ///< requests per connection
    /// A connection that sends no request for this long (from its start, or
    /// since its last answer) is closed. Whole seconds, as the Keep-Alive
    /// header says them.
    int idleTimeoutMs = 2000;
    int readTimeoutMs = 5000;  ///< within a request, between its bytes
    int writeTimeoutMs = 5000;
    std::size_t maxRequestBodyBytes = 16u << 20;  ///< larger bodies answer 413
    bool tcpNoDelay = true;
};

class HttpServer final : public httplib::Server {
public:
    explicit HttpServer(const HttpServerOptions& options = {});
    ~HttpServer() override;  ///< stops and joins
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Receives every closed exchange, on the connection's thread. Set before Start.
    std::function<void(Exchange&)> onExchange;

    /// Binds `address` (port 0: any free port) and starts serving on a
    /// thread of its own; returns once connections are accepted. False, with
    /// the reason, when the address cannot be bound.
    bool Start(const std::string& address, int port, std::string* error = nullptr);
    /// The bound port; -1 before Start.
    int Port() const { return port_; }
    /// Wakes every wait, refuses new connections, closes the open ones and
    /// joins the threads. Safe to call twice and from any thread but a
    /// handler's.
    void Stop();
    bool Stopping() const { return stopping_.load(); }
    /// Requests read and not yet over: in a handler, being answered, or held
    /// by a fault.
    int Handling() const { return handling_.load(); }

    /// The exchange being handled on this thread, or null outside a handler.
    static Exchange* Current();

    /// Waits `duration` unless the server stops first; false when it stopped.
    bool Sleep(std::chrono::milliseconds duration) const;
    /// Closes the current connection without an answer (the client sees the
    /// connection end after its request).
    static void Drop();
    /// Holds the current connection without answering until the client
    /// closes it or the server stops, then drops it. Returns how long it held.
    std::chrono::milliseconds HangUntilClientLeaves() const;

private:
    bool process_and_close_socket(socket_t sock) override;

    HttpServerOptions options_;
    int stopFd_ = -1;  // eventfd; readable once Stop() was called
    std::atomic<bool> stopping_{false};
    std::atomic<int> handling_{0};
    std::thread thread_;
    int port_ = -1;
};

}  // namespace app::devserver
