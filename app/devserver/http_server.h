#pragma once
// The devserver's HTTP/1.1 server, and the tests' loopback server: the
// maker's services' serving (app/http/http_service.h) with what it takes to
// play a misbehaving server: a handler may hold a connection without
// answering, cut it, or answer slowly.
//
// What it adds to the service:
// - One `Exchange` per request, reachable from the handler and from content
//   providers on the same thread (Current()), closed once the response went
//   out: its status, the body bytes written and a note the handler adds.
//   `onExchange` receives it then, on the connection's thread; a request
//   httplib refuses by itself (400, 413, 414) gets its record too, and the
//   connection of a request it could not read is closed after the answer,
//   as what follows cannot be trusted to start at a request.
// - Drop() and HangUntilClientLeaves() on the request's connection.
// - A stop signal that every wait of its own watches (Sleep, hangs, drips),
//   so that Stop() returns promptly even with requests held by faults. A
//   stop closes the connections that wait for a request's bytes (idling
//   between requests, or a client stalling within one); those with a
//   request under way finish their answer first.
//
// Threads: each connection is served on a thread of its own, up to
// `maxThreads` at once; handlers run on those threads.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "app/http/http_service.h"

namespace app::devserver {

using HttpServerOptions = app::http::ServiceLimits;

/// One request and what became of it. Owned by the server; valid from the
/// moment the request was read until `onExchange` returns.
struct Exchange {
    std::chrono::system_clock::time_point received;  ///< wall clock, the request's line and headers read
    std::chrono::steady_clock::time_point start;
    std::chrono::milliseconds elapsed{0};  ///< until the response ended

    std::string method;  ///< empty when the request line could not be read
    std::string target;  ///< the request target as received, query included
    std::string remote;  ///< client address

    /// Status sent; 0 when no answer went out (dropped, hung on).
    int status = 0;
    /// Body bytes written to the socket (headers not counted).
    std::size_t bodyBytes = 0;
    /// Set by Drop(): no answer is sent and the connection closes.
    bool dropped = false;
    /// What the server did beyond serving a file: faults, refusals, batches.
    std::string note;

    /// Body bytes are counted by content providers; a plain body is counted
    /// from the response when this stays false.
    bool countedByProvider = false;

    // The connection's ends, for finding its socket.
    std::string localAddress;
    int localPort = -1;
    int remotePort = -1;
};

class HttpServer {
public:
    explicit HttpServer(const HttpServerOptions& options = {});
    ~HttpServer();  ///< stops and joins
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Receives every closed exchange, on the connection's thread. Set before Start.
    std::function<void(Exchange&)> onExchange;
    /// Every request, whatever its method, goes to `handler`. Set before Start.
    void Serve(const httplib::Server::Handler& handler);

    /// Binds `address` (port 0: any free port) and starts serving on a
    /// thread of its own; returns once connections are accepted. False, with
    /// the reason, when the address cannot be bound.
    bool Start(const std::string& address, int port, std::string* error = nullptr);
    /// The bound port; -1 before Start.
    int Port() const { return service_.Port(); }
    /// Wakes every wait, refuses new connections, closes those that wait
    /// for a request and joins the threads. Safe to call twice and from
    /// any thread but a handler's.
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
    void Open(const httplib::Request& request, bool routed);
    void Close(const httplib::Request& request, const httplib::Response& response);
    void Discard();

    app::http::HttpService service_;
    int stopFd_ = -1;  // eventfd; readable once Stop() was called
    std::atomic<bool> stopping_{false};
    std::atomic<int> handling_{0};
    // The clients' ends of the connections with an exchange open, which a
    // stop lets finish their answers.
    std::mutex answeringMutex_;
    std::multiset<std::pair<std::string, int>> answering_;
};

}  // namespace app::devserver
