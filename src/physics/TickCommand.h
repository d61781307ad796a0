#pragma once
// What the player does in one tick, as the run carries it: the keys held and
// pressed, and where the view points. The player's controller reads nothing
// else of the player's input: no window, no camera.
#include <cstdint>

namespace velorun {

struct TickCommand {
    bool strafeLeft = false;  // A held
    bool strafeRight = false; // D held
    bool forward = false;     // W held; moves only in debug mode
    bool back = false;        // S held; moves only in debug mode
    bool jumpHeld = false;    // SPACE held; flies only in debug mode
    bool jumpPressed = false; // SPACE pressed since the tick before: a jump waits for the ground
    float yaw = 0.0f;         // radians
    float pitch = 0.0f;       // radians (PlayerView.h)
};

// What the player's tick did, told where it happened: the jump in the jump,
// the death in die(), the landing where the ground probe finds the ground
// again (not after a death, whose respawn may put the body on the ground).
struct PlayerEvents {
    bool jumped = false;
    bool landed = false;
    float landingSpeed = 0.0f; // units/s down as the body came onto the ground
    bool died = false;
};

} // namespace velorun
