#include "level/CollisionGeometry.h"

#include "physics/Physics.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsShape.h"
#include "physics/RigidDynamic.h"
#include "physics/RigidStatic.h"

#include <stdexcept>
#include <vector>

namespace velorun {

RigidActor* buildCollisionActor(PhysicsEngine& engine, std::span<const glm::vec3> centredPositions,
                                std::span<const uint32_t> indices, uint32_t faceCount, const ObjectFlags& flags,
                                const glm::vec3& centroid)
{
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
        TriangleMesh* mesh = physics.cookTriangleMesh(*engine.cookingParams, vertices, indices);
        if (mesh == nullptr)
            throw std::runtime_error("Could not cook triangle mesh.");
        shape = physics.createShape(TriangleMeshGeometry{mesh}, *material, true, SHAPE_FLAGS);
        actor = physics.createRigidStatic(Transform{});
    } else {
        CookingParams params = *engine.cookingParams;
        params.convexVertexLimit = LEVEL_CONVEX_VERTEX_LIMIT;
        ConvexMesh* mesh = physics.cookConvexMesh(params, vertices);
        if (mesh == nullptr)
            throw std::runtime_error("Could not cook convex mesh.");
        shape = physics.createShape(ConvexMeshGeometry{mesh}, *material, true, SHAPE_FLAGS);
        // A new body keeps the default mass: nothing sets mass, damping or locks.
        actor = physics.createRigidDynamic(Transform{});
    }
    shape->setSimulationFilterData(filter);
    shape->setQueryFilterData(filter);
    if (!actor->attachShape(*shape))
        throw std::runtime_error("Could not attach the collision shape.");
    actor->setGlobalPose(Transform{centroid}, true);
    return actor;
}

} // namespace velorun
