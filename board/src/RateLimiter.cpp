/*
 * Keeps token buckets without a timer: a take works out what its key has regained since its last
 * take, then spends one try or returns the wait, all under one mutex.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace velorun::board {

namespace {
constexpr std::size_t SWEEP_EVERY = 1024; // takes between sweeps of full buckets
}

int64_t RateLimiter::tryTake(const std::string& key, std::chrono::steady_clock::time_point now)
{
    std::lock_guard lock(mutex);
    const double perMs = 1.0 / static_cast<double>(limit.refill.count());
    const auto refilled = [&](const Bucket& bucket) {
        const double ms = std::chrono::duration<double, std::milli>(now - bucket.at).count();
        return std::min(limit.burst, bucket.tries + ms * perMs);
    };
    // A full bucket equals a missing one, which starts at burst, so erasing it changes no answer.
    if (++takes % SWEEP_EVERY == 0)
        std::erase_if(buckets, [&](const auto& entry) { return refilled(entry.second) >= limit.burst; });
    const auto found = buckets.find(key);
    Bucket bucket = found == buckets.end() ? Bucket{limit.burst, now} : found->second;
    bucket.tries = refilled(bucket);
    bucket.at = now;
    if (bucket.tries < 1.0) {
        buckets[key] = bucket;
        // With 0.25 tries left and a refill of 60000 ms, 0.75 * 60000 / 1000 gives 45 s; the
        // minimum of 1 keeps a refusal distinct from 0.
        return std::max<int64_t>(1, static_cast<int64_t>(std::ceil((1.0 - bucket.tries) / perMs / 1000.0)));
    }
    bucket.tries -= 1.0;
    buckets[key] = bucket;
    return 0;
}

} // namespace velorun::board
