#pragma once
// Limits on how often one address or one player may do something: a bucket
// per key holds up to `burst` tries and refills at one try per `refill`.
// A try with the bucket empty is refused with the seconds until the next
// one (the answer's Retry-After). Buckets full again are forgotten, so the
// table stays as small as the set of busy keys.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velorun::board {

struct RateLimit {
    double burst = 1.0;
    std::chrono::milliseconds refill{1000}; // per try
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit) : limit(limit) {}
    // 0 when the try is allowed (and counted), else whole seconds to wait.
    int64_t tryTake(const std::string& key, std::chrono::steady_clock::time_point now);

private:
    struct Bucket {
        double tries = 0.0;
        std::chrono::steady_clock::time_point at;
    };
    RateLimit limit;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    std::size_t takes = 0;
};

} // namespace velorun::board
