/*
 * Scales the system clock's time since its epoch to whole 100 ns ticks, 10,000,000 a second.
 */
#include "Clock.h"

#include <chrono>

namespace velorun {

int64_t systemTicks()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const int64_t startTime = systemTicks();

} // namespace velorun
