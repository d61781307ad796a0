#pragma once
// What a tick did that the player hears: a jump, a landing, a death, the
// goal. Told where they happen (the player's own events, the finish as the
// simulation places it); nothing is written to the world, so a run watched
// from its file sounds exactly as it was played.
#include <cstdint>

namespace velorun {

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

} // namespace velorun
