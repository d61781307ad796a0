#pragma once
// The physics body of one level object, built from the object's own
// triangles: without "IS_DYNAMIC" a static body with the exact triangle mesh,
// with it a dynamic body with the convex hull of the vertices. Either carries
// filterDataForFlags as simulation and query filter data, its own material
// (friction 1, restitution 0), and is posed at the object's centroid. The
// actor is in no scene yet: PhysicsEngine::addPhysicsNodes adds it later.
#include "level/ObjectMetadata.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <span>

namespace velorun {

class PhysicsEngine;
class RigidActor;

constexpr float LEVEL_STATIC_FRICTION = 1.0f;
constexpr float LEVEL_DYNAMIC_FRICTION = 1.0f;
constexpr float LEVEL_RESTITUTION = 0.0f;
constexpr uint32_t LEVEL_CONVEX_VERTEX_LIMIT = 255; // hull vertices

// centredPositions are relative to centroid; indices hold three per face for
// faceCount triangles. Uses the engine's physics and cookingParams. Throws
// std::runtime_error when cooking fails ("Could not cook convex mesh." for a
// hull, "Could not cook triangle mesh." for a static mesh), a static mesh has
// a triangle side over TRIANGLE_SIDE_LIMIT ("a triangle side is N units long;
// ..."), or the shape cannot be attached; nothing is added to any scene then.
RigidActor* buildCollisionActor(PhysicsEngine& engine, std::span<const glm::vec3> centredPositions,
                                std::span<const uint32_t> indices, uint32_t faceCount, const ObjectFlags& flags,
                                const glm::vec3& centroid);

} // namespace velorun
