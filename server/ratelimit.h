// server/ratelimit — how many submissions one key (an address, an installation) may make per
// minute: a fixed one-minute window per key.
//
// Depends on: nothing. Limits: at most RATE_MaxKeys keys are remembered; when that many are
// live at once, new keys are refused until a window passes (a flood of made-up installation
// numbers cannot grow the server's memory). Thread-safe.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

inline constexpr size_t RATE_MaxKeys = 100'000;

struct RateLimiter {
    int perMinute = 0;   // 0: no limit
    std::mutex mutex;
    struct Window { int64_t start = 0; int count = 0; };
    std::unordered_map<std::string, Window> windows;
};

// Counts one submission for key at time now (seconds); false when the key is over its limit.
bool RATE_Allow(RateLimiter& limiter, const std::string& key, int64_t now);
