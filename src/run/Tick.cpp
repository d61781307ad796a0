#include "run/Tick.h"

#include "framework/Clock.h"

#include <algorithm>
#include <cmath>

namespace velorun {

FrameClock::FrameClock(double tickLength, int maxTicks_) : tick(tickLength), maxTicks(maxTicks_) {}

int FrameClock::advance(double frameSeconds)
{
    const double length = usableStep(frameSeconds);
    owedBefore = owed;
    lastFrame = length;
    owed += length;
    // A frame a rounding error short of a whole number of ticks (1/60 s
    // against a tick of 1/120 s held in a float) still holds them all.
    const double due = std::floor(owed / tick + 1e-6);
    capped = due > maxTicks;
    const int ticks = capped ? maxTicks : static_cast<int>(due);
    owed -= ticks * tick;
    if (capped)
        owed = 0.0; // the stall's remainder is not simulated
    // A remainder a rounding error short of a whole tick would wait a frame
    // for nothing.
    owed = std::max(0.0, owed);
    return ticks;
}

TickSlot FrameClock::slot(int index, int count) const
{
    TickSlot result;
    result.lastOfFrame = index + 1 >= count;
    if (capped || lastFrame <= 0.0) {
        result.frameFraction = static_cast<float>(index + 1) / static_cast<float>(count);
        return result;
    }
    // The tick's end lies (i + 1) ticks past the last one, of which
    // owedBefore had already passed when the frame began.
    const double end = (index + 1) * tick - owedBefore;
    result.frameFraction = static_cast<float>(std::clamp(end / lastFrame, 0.0, 1.0));
    return result;
}

void FrameClock::settle()
{
    owed = 0.0;
}

float FrameClock::alpha() const
{
    return static_cast<float>(std::clamp(owed / tick, 0.0, 1.0));
}

} // namespace velorun
