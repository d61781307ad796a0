#pragma once
// The two bodies every world has, built on an initialised engine and added
// to its scene: the player's capsule (bring it to a Player next) and the
// death plane under the level. The game's start-up and the headless
// simulator both build them here.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace velorun {

class PhysicsEngine;
class RigidDynamic;
class RigidStatic;

constexpr float PLAYER_RADIUS = 0.25f;        // units
constexpr float PLAYER_HALF_HEIGHT = 0.65f;   // units; the capsule is 2 * (0.65 + 0.25) tall
// The body's centre above its feet when it stands.
constexpr float PLAYER_STANDING_HEIGHT = PLAYER_HALF_HEIGHT + PLAYER_RADIUS;
constexpr float PLAYER_MASS = 1.0f;
const glm::vec3 PLAYER_START_POSITION{0.0f, -10.0f, 0.0f};
constexpr float DEATH_PLANE_HEIGHT = 10.0f;   // the plane y = 10, below the level

// The quarter turn about +z that stands a body's local x axis (a capsule's
// axis) along y; a node showing such a body undoes it.
glm::quat standingRotation();

// A frictionless capsule standing along y at the start position, mass 1,
// rotation locked, filter data PLAYER_FILTER_DATA; woken and added.
RigidDynamic* createPlayerActor(PhysicsEngine& engine);

// The static plane y = 10 facing up, friction 1, restitution 0, filter data
// DEATH_PLANE_FILTER_DATA; added.
RigidStatic* createDeathPlane(PhysicsEngine& engine);

} // namespace velorun
