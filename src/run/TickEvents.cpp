#include "run/TickEvents.h"

#include "run/Simulation.h"

#include <algorithm>

namespace velorun {

TickState tickState(const Simulation& simulation)
{
    return {simulation.jumpPending(), simulation.grounded(), simulation.velocity().y,
            simulation.outcome().deaths, simulation.finished()};
}

TickEvents eventsBetween(const TickState& before, const TickState& after)
{
    TickEvents events;
    events.died = after.deaths > before.deaths;
    // A waiting jump is let go by the controller when it jumps, and by a
    // death (the respawn forgets it).
    events.jumped = before.jumpRequested && !after.jumpRequested && !events.died;
    // A respawn may put the body on the ground: that is no landing.
    events.landed = !before.grounded && after.grounded && !events.died;
    if (events.landed)
        events.landingSpeed = std::max(0.0f, before.fallSpeed);
    events.finished = !before.finished && after.finished;
    return events;
}

void TickEvents::add(const TickEvents& later)
{
    jumped = jumped || later.jumped;
    landed = landed || later.landed;
    landingSpeed = std::max(landingSpeed, later.landingSpeed);
    died = died || later.died;
    finished = finished || later.finished;
}

} // namespace velorun
