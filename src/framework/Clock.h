#pragma once
// The game's one clock: 100-nanosecond ticks of the system clock. The HUD
// timer, the finish time and the shaders' "time" uniform all count from
// startTime, which is read during static initialisation.
#include <cstdint>

namespace velorun {

// Current system-clock reading in 100 ns ticks.
int64_t systemTicks();

// The reading taken before main runs.
extern const int64_t startTime;

} // namespace velorun
