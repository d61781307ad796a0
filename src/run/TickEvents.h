#pragma once
// What a tick did that the player hears: a jump, a landing, a death, the
// goal. Told apart by comparing what the simulation already keeps, just
// before a tick's update and just after it; nothing is written to the world,
// so a run watched from its file sounds exactly as it was played.
#include <cstdint>

namespace velorun {

class Simulation;

// The state events are told from.
struct TickState {
    bool jumpRequested = false; // a jump press waiting for the ground
    bool grounded = false;
    float fallSpeed = 0.0f; // units/s down (+y)
    uint32_t deaths = 0;
    bool finished = false;
};

// The simulation now. Taken before an update, it must come after the tick's
// key events: a press there is the jump the update may carry out.
TickState tickState(const Simulation& simulation);

struct TickEvents {
    bool jumped = false;        // the body left the ground on a jump
    bool landed = false;        // the ground probe found ground again
    float landingSpeed = 0.0f;  // units/s down as the body came onto it
    bool died = false;
    bool finished = false;      // the run reached the goal

    // A later tick's events added to these, as a frame of several ticks
    // hears them: once each, the hardest landing.
    void add(const TickEvents& later);
};

// The events of the tick between two states.
TickEvents eventsBetween(const TickState& before, const TickState& after);

} // namespace velorun
