#pragma once
// Drives the player through a level along its route with only what a player
// has: the view (yaw and pitch) and the keys A, D and Space. No debug mode,
// no W or S.
//
// How it moves: strafing accelerates the body sideways to the view, on the
// ground and in the air, and nothing caps the speed. So the autopilot turns
// the view until the strafe direction (D: right of the view, A: left of it)
// points where it wants to accelerate, which keeps the velocity at an angle
// to the view, as players do: hold D while turning right, A while turning left.
// It hops all the way, jumping again as soon as it lands, since the air has
// no friction. Each hop aims at a landing point on the route, chosen at
// take-off on solid, harmless ground (found once by looking down along the
// route with ray casts), to be reached at a planned speed along the route:
// a cruise speed, more before a gap, less before a turn. It is steered to in
// the air. After a death it starts over from the respawn point.
#include "run/RunFile.h"
#include "run/Tick.h"

#include <glm/glm.hpp>

#include <optional>
#include <vector>

namespace velorun {

class PhysicsScene;
class Simulation;

// The autopilot decides once per tick, as the game's inputs reach the world.
constexpr float AUTOPILOT_TICK_LENGTH = TICK_LENGTH; // seconds

class Autopilot {
public:
    // The route as findRoute gives it (its bounds bound the work here and in
    // every frame); the scene is looked at once, here.
    Autopilot(const std::vector<glm::vec3>& route, const PhysicsScene& scene);

    // The inputs of the next tick, from the state the last tick left.
    RunTick nextTick(const Simulation& simulation);

private:
    struct Sample {
        bool safe = false;    // solid, harmless ground under the route here
        float standingY = 0;  // the player's centre standing on it
        float speed = 0;      // wanted at a landing here, units/s
    };
    struct Target {
        float s = 0;          // along the route
        glm::vec2 point{0};   // x, z
        float y = 0;          // standing height there
        glm::vec2 velocity{0}; // wanted at landing
    };

    glm::vec2 pointAt(float s) const;
    glm::vec2 headingAt(float s) const;
    // How fast (units/s, +y down) the ground under the player falls away at
    // this horizontal velocity: the vertical speed of a body moving along it.
    float groundFallSpeed(glm::vec2 velocity) const;
    void planSpeeds();
    float standingYAt(float s) const;
    const Sample& sampleAt(float s) const;
    bool landable(float s) const;
    // For each sample: where the next stretch of landable ground begins after
    // the stretch of safe ground holding it.
    std::vector<float> nextLandingStarts() const;
    float project(const glm::vec3& position) const;
    std::optional<Target> chooseTarget(const glm::vec3& position, const glm::vec3& velocity, float verticalSpeed) const;

    std::vector<glm::vec3> route;
    std::vector<float> lengths; // horizontal distance along the route at each point
    std::vector<Sample> samples; // one every few tenths of a unit along the route
    float progressS = 0; // how far along the route the player is, horizontal units
    bool wasGrounded = false;
    bool landedOnce = false;
    uint32_t deathsSeen = 0;
    std::optional<Target> target;
    glm::vec2 pushOwed{0.0f}; // push asked for and not yet given, units/s
    bool pressD = true; // which strafe key was used last (kept while it serves)
    float yaw = 0;
};

} // namespace velorun
