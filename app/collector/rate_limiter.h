#pragma once
// Per-address budgets: a token bucket per client address for requests and
// one for body bytes, so that one client cannot flood the collector. The
// addresses live only here, in memory, for as long as their buckets are not
// full again; they are never stored with events.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace app::collector {

struct RateLimits {
    double requestsPerSecond = 50;  ///< 0: no limit
    double requestBurst = 100;
    double bytesPerSecond = 8 << 20;  ///< 0: no limit
    double byteBurst = 16 << 20;
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimits limits) : limits_(limits) {}
    /// Takes one request of `bytes` body bytes from `address`'s budgets;
    /// false (nothing taken) when either is spent.
    bool Take(const std::string& address, double bytes);

private:
    struct Bucket {
        double requests, bytes;
        std::chrono::steady_clock::time_point at;
    };
    void Forget(std::chrono::steady_clock::time_point now);

    RateLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace app::collector
