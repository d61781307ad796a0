#pragma once
// The game's one clock: 100-nanosecond ticks of the system clock. The HUD
// timer, the finish time and the shaders' "time" uniform all count from
// startTime, which is read during static initialisation.
#include <cmath>
#include <cstdint>

namespace velorun {

// Current system-clock reading in 100 ns ticks.
int64_t systemTicks();

// The reading taken before main runs.
extern const int64_t startTime;

// A time step to advance by: seconds itself, or 0 when it is not finite or
// not positive, so that a broken step moves nothing anywhere (frame clock,
// physics step, player, the HUD's frame rate).
template <class Seconds>
Seconds usableStep(Seconds seconds)
{
    return std::isfinite(seconds) && seconds > Seconds(0) ? seconds : Seconds(0);
}

} // namespace velorun
