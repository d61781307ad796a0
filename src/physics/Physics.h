#pragma once
// The physics layer's factory: it makes and owns every material, mesh, shape,
// actor and scene, which live until it is destroyed (the game never destroys
// it).
//
// Building a body, as the level importer does:
//   TriangleMesh* mesh = physics.cookTriangleMesh(params, vertices, indices); // null on bad input
//   PhysicsMaterial* material = physics.createMaterial(1.0f, 1.0f, 0.0f);
//   PhysicsShape* shape = physics.createShape(TriangleMeshGeometry{mesh}, *material);
//   shape->setSimulationFilterData(filter);
//   shape->setQueryFilterData(filter);
//   RigidStatic* actor = physics.createRigidStatic(Transform{centroid});
//   actor->attachShape(*shape);
//   actor->userData = node;      // PhysicsNode's constructor does this
//   scene.addActor(*actor);      // or PhysicsEngine::addActor / addPhysicsNodes
// A dynamic body takes a convex mesh (cookConvexMesh), createRigidDynamic and
// setMass instead.
#include "PhysicsTypes.h"
#include "ShapeGeometry.h"

#include <memory>
#include <span>
#include <vector>

namespace velorun {

// A triangulated hull of V vertices has 2V - 4 faces; this many vertices keep
// it within the 255 polygons a hull may have. No cooked hull has more.
constexpr uint32_t CONVEX_HULL_MAX_VERTICES = 129;

// The longest side a static mesh's triangle may have for a capsule to rest
// and slide on it soundly. Bullet finds contacts with a triangle from its
// corners, in single precision: the farther they lie from the contact, the
// less exact it is. Measured with quads under a walking, sliding and
// landing player: up to 2828-unit sides the capsule stays within 0.008 of
// the surface; at 3960 it sinks in by up to 0.03, at 5657 by 0.4, and a
// 1,000,000-unit quad lets it fall through. 1000 keeps it within 0.002.
constexpr float TRIANGLE_SIDE_LIMIT = 1000.0f; // units

// True for a triangle that cookTriangleMesh leaves out: its corners repeat or
// lie (nearly) on one line, so it has no normal.
bool isDegenerateTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

class ConvexMesh;
class PhysicsFoundation;
class PhysicsMaterial;
class PhysicsScene;
class PhysicsShape;
class RigidDynamic;
class RigidStatic;
class TriangleMesh;
class VisualDebugger;

class Physics {
public:
    Physics(PhysicsFoundation& foundation, const TolerancesScale& scale, VisualDebugger* debugger = nullptr);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    const TolerancesScale& getTolerancesScale() const { return scale; }
    VisualDebugger* getVisualDebugger() const { return debugger; }

    PhysicsScene* createScene(const SceneDesc& desc);
    PhysicsMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution);

    // Null when the input is not a triangle list: no vertices, an index count
    // that is not a multiple of 3, an index out of range, a coordinate that is
    // not finite, or more than 2^21 triangles; null too when no triangle has
    // an area. Triangles without area (a repeated corner, corners on one line)
    // are left out of the mesh: they hold nothing up and spoil the edges of
    // their neighbours.
    TriangleMesh* cookTriangleMesh(const CookingParams& params, std::span<const glm::vec3> vertices,
                                   std::span<const uint32_t> indices);
    // The hull of the points, at most params.convexVertexLimit vertices (and
    // never more than 129, which keeps the hull at 254 faces or fewer). Null
    // when the points are fewer than 4, not finite, or flat.
    ConvexMesh* cookConvexMesh(const CookingParams& params, std::span<const glm::vec3> points);

    PhysicsShape* createShape(const ShapeGeometry& geometry, PhysicsMaterial& material, bool isExclusive = false,
                              uint8_t flags = SHAPE_SIMULATION | SHAPE_SCENE_QUERY | SHAPE_VISUALIZATION);
    RigidStatic* createRigidStatic(const Transform& pose);
    RigidDynamic* createRigidDynamic(const Transform& pose);
    // A static actor whose one shape is the plane; not yet in a scene.
    RigidStatic* createPlane(const Plane& plane, PhysicsMaterial& material);

private:
    TolerancesScale scale;
    VisualDebugger* debugger;
    std::vector<std::unique_ptr<PhysicsMaterial>> materials;
    std::vector<std::unique_ptr<TriangleMesh>> triangleMeshes;
    std::vector<std::unique_ptr<ConvexMesh>> convexMeshes;
    std::vector<std::unique_ptr<PhysicsShape>> shapes;
    std::vector<std::unique_ptr<RigidStatic>> statics;
    std::vector<std::unique_ptr<RigidDynamic>> dynamics;
    // Declared last so that scenes go first and let go of their actors.
    std::vector<std::unique_ptr<PhysicsScene>> scenes;
};

} // namespace velorun
