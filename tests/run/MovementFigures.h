#pragma once
// Movement measured the way a player feels it, for the tests and for
// bench/sim/tick_measure: one script in continuous time (Space presses, D
// held, the view's yaw) played on a flat floor either with the variable
// frame step of version 1 runs or through the game's per-frame code
// (PlaySession::frame) at some drawn frame rate and tick length, giving the
// standing jump's rise, the rise with Space pressed in every frame, the speed
// a bunny hop loses per landing and the speed after a strafe turn.
#include "run/Simulation.h"
#include "world/World.h"

#include "TestWorld.h"

#include <functional>

namespace velorun::test {

constexpr float GROUND_Y = 0.0f; // top of the floor
constexpr float STANDING_Y = GROUND_Y - 0.9f;
constexpr float SETTLE = 0.5f; // seconds before the script acts

// What the script does over time.
struct Script {
    // Space pressed within [t0, t1) of the run?
    std::function<bool(double t0, double t1)> pressBetween = [](double, double) { return false; };
    std::function<bool(double t)> holdD = [](double) { return false; };
    std::function<float(double t)> yaw = [](double) { return 0.0f; };
    double length = 2.0;
};

// A flat strip of floor, 400 units along x, 40 across, as a level's mesh,
// the player placed on or above it.
struct Floor {
    explicit Floor(glm::vec3 start, glm::vec3 velocity = glm::vec3(0.0f));
    World asWorld();
    TestWorld world;
};

// After every step (tick or variable frame) the watch sees the simulation.
using Watch = std::function<void(const Simulation&, double t)>;

// Frames of 1/fps s, each one variable step.
void runVariable(const Script& script, Floor& floor, double fps, const Watch& watch);
// Frames of 1/fps s through the game's per-frame code, ticks of `tick` s: a
// press within a frame reaches its first tick (or the next frame's, when it
// runs none), the view turns across the frame's ticks.
void runTicks(const Script& script, Floor& floor, double fps, float tick, const Watch& watch);

struct Figures {
    float standingRise = 0.0f;
    float stackedRise = 0.0f;
    float landingLoss = 0.0f;
    float strafeSpeed = 0.0f;
};

using Runner = std::function<void(const Script&, Floor&, const Watch&)>;
Figures measure(const Runner& run);

} // namespace velorun::test
