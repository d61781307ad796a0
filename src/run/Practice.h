#pragma once
// Practice: a key puts the game in practice mode, where the player can save
// where they are (position, velocity, view, and what the controller knows of
// the ground and a jump pending) and go back to it as often as they like; and
// Shift+Backspace puts them back on the last checkpoint touched. All of it
// reaches the world as the tick's practice bits (RunTick::practice), applied
// at the end of the tick that carries them, so a tick stays a function of its
// inputs. A run with any practice bit in any tick is never kept: its time was
// not earned from the start.
//
//   RunTick tick{yaw, pitch, keys, RUN_PRACTICE_ON | RUN_PRACTICE_SAVE};
#include "physics/PhysicsTypes.h"
#include "world/World.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace velorun {

constexpr uint8_t RUN_PRACTICE_ON = 1 << 0;            // practice mode is on in this tick
constexpr uint8_t RUN_PRACTICE_SAVE = 1 << 1;          // keep the state the tick ends in
constexpr uint8_t RUN_PRACTICE_RESTORE = 1 << 2;       // end the tick in the state kept
constexpr uint8_t RUN_PRACTICE_TO_CHECKPOINT = 1 << 3; // end it on the last checkpoint reached

struct ViewAngles {
    float yaw = 0.0f;   // radians
    float pitch = 0.0f; // radians

    friend bool operator==(const ViewAngles&, const ViewAngles&) = default;
};

// What going back restores: the body as it moves and what the controller
// carries from one tick to the next, so that play goes on from it as it
// went on from the moment it was saved.
struct PracticeState {
    Transform pose;
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
    ViewAngles view;
    bool grounded = false;
    bool leavingGround = false;
    bool jumpRequested = false;
};

// The player's state now, looking along view.
PracticeState savePractice(const World& world, ViewAngles view);
// Puts the player back in it; the body is shown there at once, not carried.
void restorePractice(const World& world, const PracticeState& state);

} // namespace velorun
