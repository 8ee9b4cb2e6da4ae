/*
 * Keeps two budgets per address, one in requests and one in bytes. Each Take refills both for the
 * time since the last call, up to their bursts, and subtracts only if both suffice. One mutex
 * covers the map and its buckets, so Forget must be called with it held.
 */
#include "app/collector/rate_limiter.h"

#include <algorithm>

namespace app::collector {

bool RateLimiter::Take(const std::string& address, double bytes) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 10'000) Forget(now);
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{limits_.requestBurst, limits_.byteBurst, now});
    Bucket& b = it->second;
    const double seconds = std::chrono::duration<double>(now - b.at).count();
    b.at = now;
    b.requests = std::min(limits_.requestBurst, b.requests + seconds * limits_.requestsPerSecond);
    b.bytes = std::min(limits_.byteBurst, b.bytes + seconds * limits_.bytesPerSecond);
    const bool requestOk = limits_.requestsPerSecond <= 0 || b.requests >= 1;
    // The need is capped at the burst, or a larger body could never pass. Such a body drives the
    // bucket negative: 20 MiB from a full 16 MiB leaves -4 MiB, repaid in half a second at 8
    // MiB/s.
    const bool bytesOk = limits_.bytesPerSecond <= 0 || b.bytes >= std::min(bytes, limits_.byteBurst);
    if (!requestOk || !bytesOk) return false;
    b.requests -= 1;
    b.bytes -= bytes;
    return true;
}

// Buckets that have filled up again hold nothing worth keeping.
void RateLimiter::Forget(std::chrono::steady_clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        const Bucket& b = entry.second;
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        return b.requests + seconds * limits_.requestsPerSecond >= limits_.requestBurst &&
               b.bytes + seconds * limits_.bytesPerSecond >= limits_.byteBurst;
    });
}

}  // namespace app::collector
