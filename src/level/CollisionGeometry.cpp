/*
 * Builds one body with one shape for a level object and places it in the world. The static path
 * measures its triangles and cooks them exactly; the dynamic path cooks a hull from the vertices
 * alone, so the indices play no part in its form. Both paths then share the filter data,
 * attachment and pose. Failures are thrown, so a caller gets either a finished actor or an
 * exception, never null from a failed cook.
 */
#include "level/CollisionGeometry.h"

#include "physics/Physics.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsShape.h"
#include "physics/RigidDynamic.h"
#include "physics/RigidStatic.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace velorun {

namespace {

// Why a static mesh's triangles are too big to stand on, or "". Triangles the
// cooker leaves out hold nothing up and are not measured.
std::string oversizeTriangleProblem(std::span<const glm::vec3> positions, std::span<const uint32_t> indices)
{
    float longest = 0.0f;
    // Writing the bound as t + 2 < size avoids an unsigned wrap on an empty list and ignores a
    // trailing incomplete triple.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        // Corners that do not exist are the cooker's to refuse.
        if (std::max({indices[t], indices[t + 1], indices[t + 2]}) >= positions.size())
            continue;
        const glm::vec3& a = positions[indices[t]];
        const glm::vec3& b = positions[indices[t + 1]];
        const glm::vec3& c = positions[indices[t + 2]];
        if (!isDegenerateTriangle(a, b, c))
            longest = std::max({longest, glm::distance(a, b), glm::distance(b, c), glm::distance(c, a)});
    }
    // A side exactly at the limit passes, and so does a mesh in which nothing was measured,
    // because longest is then still 0.
    if (!(longest > TRIANGLE_SIDE_LIMIT))
        return {};
    // Rounded up so that a side slightly over a whole-number limit is not reported as equal to it:
    // 100.2 is written as 101.
    const auto units = [](float length) { return std::to_string(static_cast<long long>(std::ceil(length))); };
    return "a triangle side is " + units(longest) + " units long; the triangles of a static object may be at most "
         + units(TRIANGLE_SIDE_LIMIT) + " units a side, or the player sinks through them (split it into smaller ones)";
}

} // namespace

RigidActor* buildCollisionActor(PhysicsEngine& engine, std::span<const glm::vec3> centredPositions,
                                std::span<const uint32_t> indices, uint32_t faceCount, const ObjectFlags& flags,
                                const glm::vec3& centroid)
{
    // Widened before multiplying, since 32 bits could wrap: 1431655766 faces would otherwise ask
    // for just 2 indices.
    if (indices.size() != static_cast<std::size_t>(faceCount) * 3)
        throw std::runtime_error("Collision mesh has " + std::to_string(indices.size()) + " indices for "
                                 + std::to_string(faceCount) + " triangles.");
    Physics& physics = *engine.physics;
    const std::vector<glm::vec3> vertices(centredPositions.begin(), centredPositions.end());
    const FilterData filter = filterDataForFlags(flags);
    PhysicsMaterial* material
        = physics.createMaterial(LEVEL_STATIC_FRICTION, LEVEL_DYNAMIC_FRICTION, LEVEL_RESTITUTION);
    constexpr uint8_t SHAPE_FLAGS = SHAPE_SIMULATION | SHAPE_SCENE_QUERY | SHAPE_VISUALIZATION;

    RigidActor* actor = nullptr;
    PhysicsShape* shape = nullptr;
    if (!flags.contains(FLAG_IS_DYNAMIC)) {
        // Checked ahead of cooking, so an oversized mesh is refused with a message that tells how
        // to mend the level.
        if (const std::string problem = oversizeTriangleProblem(centredPositions, indices); !problem.empty())
            throw std::runtime_error(problem);
        TriangleMesh* mesh = physics.cookTriangleMesh(*engine.cookingParams, vertices, indices);
        if (mesh == nullptr)
            throw std::runtime_error("Could not cook triangle mesh.");
        shape = physics.createShape(TriangleMeshGeometry{mesh}, *material, true, SHAPE_FLAGS);
        actor = physics.createRigidStatic(Transform{});
    } else {
        // A copy, so that the hull's vertex limit does not change the engine's shared parameters
        // for later cooks.
        CookingParams params = *engine.cookingParams;
        params.convexVertexLimit = LEVEL_CONVEX_VERTEX_LIMIT;
        ConvexMesh* mesh = physics.cookConvexMesh(params, vertices);
        if (mesh == nullptr)
            throw std::runtime_error("Could not cook convex mesh.");
        shape = physics.createShape(ConvexMeshGeometry{mesh}, *material, true, SHAPE_FLAGS);
        // A new body keeps the default mass: nothing sets mass, damping or locks.
        actor = physics.createRigidDynamic(Transform{});
    }
    // Contacts and scene queries read separate filter data; setting just one would let the
    // object's flags count for one and not the other.
    shape->setSimulationFilterData(filter);
    shape->setQueryFilterData(filter);
    if (!actor->attachShape(*shape))
        throw std::runtime_error("Could not attach the collision shape.");
    // Puts the centred vertices back where the level has them: with the centroid at x = 10, a
    // corner at x = 9 is stored as -1 and lands at 9 again.
    actor->setGlobalPose(Transform{centroid}, true);
    return actor;
}

} // namespace velorun
