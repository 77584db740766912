// server/ratelimit — fixed one-minute windows per key.
#include "server/ratelimit.h"

namespace {

constexpr int64_t kWindowSeconds = 60;

// Erases every window that began a full minute or more before now. It is called only when the map
// has reached RATE_MaxKeys.
void DropStale(RateLimiter& limiter, int64_t now)
{
    for (auto it = limiter.windows.begin(); it != limiter.windows.end();)
        it = now - it->second.start >= kWindowSeconds ? limiter.windows.erase(it) : std::next(it);
}

} // namespace

bool RATE_Allow(RateLimiter& limiter, const std::string& key, int64_t now)
{
    if (limiter.perMinute <= 0)
        return true;
    std::lock_guard<std::mutex> lock(limiter.mutex);
    auto it = limiter.windows.find(key);
    if (it == limiter.windows.end()) {
        // When the key limit is reached, stale windows are dropped first. If the map is still
        // full, the new key is refused rather than stored.
        if (limiter.windows.size() >= RATE_MaxKeys)
            DropStale(limiter, now);
        if (limiter.windows.size() >= RATE_MaxKeys)
            return false;
        it = limiter.windows.emplace(key, RateLimiter::Window{now, 0}).first;
    }
    RateLimiter::Window& w = it->second;
    // A window that has run out, or that starts after now because the clock went back, restarts at
    // now with a count of 0. With perMinute 10, the 11th call within 60 seconds of the first is
    // refused.
    if (now - w.start >= kWindowSeconds || now < w.start)
        w = {now, 0};
    if (w.count >= limiter.perMinute)
        return false;
    ++w.count;
    return true;
}
