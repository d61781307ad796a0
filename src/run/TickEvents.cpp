/*
 * Merges one tick's events into another's by OR and maximum, so their order doesn't matter.
 */
#include "run/TickEvents.h"

#include <algorithm>

namespace velorun {

void TickEvents::add(const TickEvents& later)
{
    jumped = jumped || later.jumped;
    landed = landed || later.landed;
    // Landings at 3 and 5 give 5, not 8.
    landingSpeed = std::max(landingSpeed, later.landingSpeed);
    died = died || later.died;
    finished = finished || later.finished;
}

} // namespace velorun
