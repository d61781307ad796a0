#pragma once
// The worker pool a scene may use for its step. Bullet's discrete world steps
// on the calling thread, so this only records the requested thread count; the
// filter shader and every callback therefore run on the main thread.
#include <cstdint>

namespace velorun {

class CpuDispatcher {
public:
    explicit CpuDispatcher(uint32_t threadCount_) : threadCount(threadCount_) {}

    uint32_t getWorkerCount() const { return threadCount; }

private:
    uint32_t threadCount;
};

} // namespace velorun
