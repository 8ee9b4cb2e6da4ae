#pragma once
// citybus-collector's HTTP service, on cpp-httplib's public interface:
//
//   POST /collect          a game's batch (ingestion.h)
//   GET  /                 the dashboard page (dashboard_page.h)
//   GET  /api/report       the figures as JSON (figures.h); ?since=YYYY-MM-DD
//   GET  /api/live         the latest events; ?install=ID, ?session=ID, ?limit=N
//
// Limits, so that one client cannot flood the service or hold its workers:
// per-address request and byte budgets (429 past them), a body limit (413),
// connections served by a pool that grows to `maxThreads` so idle ones
// never queue a request behind them, and idle or stalled connections closed
// after `idleSeconds` (keep-alive wait, and every read and write). No client
// address is stored with the events; the request log names them.
//
// The dashboard and its API need the token (a Bearer header, or the cookie
// the page sets after /?token=...), compared in constant time and never
// logged, unless the service listens on loopback and has no token; beyond
// loopback without a token they answer 403. POST /collect needs no token:
// the games hold none.
//
// Stop() lets the requests in hand finish (a batch being stored is stored
// and answered), refuses new connections, and returns.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "app/collector/event_store.h"
#include "app/collector/rate_limiter.h"
#include "app/http/http_service.h"

namespace app::collector {

struct CollectorOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 8090;  ///< 0: any free port
    std::string dashboardToken;  ///< empty: none
    std::size_t maxBodyBytes = 1u << 20;
    RateLimits rates;
    int idleSeconds = 2;
    int maxThreads = 512;
    /// One line per request and the service's own lines; null: none.
    std::ostream* log = nullptr;
};

/// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopback(const std::string& address);
/// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b);

class CollectorServer {
public:
    CollectorServer(EventStore& store, CollectorOptions options);
    ~CollectorServer();
    CollectorServer(const CollectorServer&) = delete;
    CollectorServer& operator=(const CollectorServer&) = delete;

    /// Binds and serves on a thread of its own. False, with the reason.
    bool Start(std::string& error);
    void Stop();
    int Port() const { return http_.Port(); }
    std::uint64_t Requests() const { return requests_.load(); }
    /// Writes one line to the log (with the time).
    void Log(const std::string& line);

private:
    void Collect(const httplib::Request& req, httplib::Response& res);
    void Page(const httplib::Request& req, httplib::Response& res);
    void Report(const httplib::Request& req, httplib::Response& res);
    void Live(const httplib::Request& req, httplib::Response& res);
    /// False (answered 429) when the address has spent its budgets.
    bool WithinBudget(const httplib::Request& req, httplib::Response& res);
    /// False (answered 401/403) when the request may not read the dashboard.
    bool Authorised(const httplib::Request& req, httplib::Response& res);

    EventStore& store_;
    CollectorOptions options_;
    RateLimiter limiter_;
    app::http::HttpService http_;
    std::atomic<std::uint64_t> requests_{0};
    std::mutex logMutex_;
};

}  // namespace app::collector
