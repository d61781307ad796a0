#include "PhysicsShape.h"

#include "BulletBackend.h"
#include "ConvexMesh.h"
#include "PhysicsMaterial.h"
#include "TriangleMesh.h"

#include <LinearMath/btConvexHullComputer.h>

namespace velorun {

namespace {

// A capsule lying along local x whose bounds reach a little past its
// surface, so that the broadphase keeps a sliding body's pair alive between
// steps instead of dropping the contact for single frames.
constexpr btScalar CAPSULE_AABB_PADDING = 0.02f; // units

class PaddedCapsuleShapeX final : public btCapsuleShapeX {
public:
    using btCapsuleShapeX::btCapsuleShapeX;

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        btCapsuleShapeX::getAabb(t, aabbMin, aabbMax);
        const btVector3 padding(CAPSULE_AABB_PADDING, CAPSULE_AABB_PADDING, CAPSULE_AABB_PADDING);
        aabbMin -= padding;
        aabbMax += padding;
    }
};

// Bullet's collision surface of a hull is its core plus a margin all round.
// The core is the hull shrunk by that margin, so the surface is the hull
// itself (with rounded edges): boxes neither float nor sink, and resting
// contacts stay in the margin, where they cost a short GJK rather than a
// penetration solve. Thin hulls shrink by less (a quarter of their inner
// radius at most); a hull that cannot be shrunk keeps a hairline margin.
constexpr btScalar HULL_MARGIN = 0.04f;         // units
constexpr btScalar HULL_SHRINK_CLAMP = 0.25f;   // of the hull's inner radius
constexpr btScalar HULL_FALLBACK_MARGIN = 0.001f; // units

std::unique_ptr<btConvexHullShape> makeHull(const std::vector<glm::vec3>& points)
{
    auto hull = std::make_unique<btConvexHullShape>();
    btConvexHullComputer core;
    const btScalar shrink = core.compute(reinterpret_cast<const float*>(points.data()),
                                         static_cast<int>(sizeof(glm::vec3)), static_cast<int>(points.size()),
                                         HULL_MARGIN, HULL_SHRINK_CLAMP);
    if (shrink > 0 && core.vertices.size() >= 4) {
        for (int i = 0; i < core.vertices.size(); ++i)
            hull->addPoint(core.vertices[i], false);
        hull->setMargin(shrink);
    } else {
        for (const glm::vec3& point : points)
            hull->addPoint(toBt(point), false);
        hull->setMargin(HULL_FALLBACK_MARGIN);
    }
    hull->recalcLocalAabb();
    return hull;
}

void buildBackend(ShapeBackend& backend, const ShapeGeometry& geometry)
{
    if (const auto* sphere = std::get_if<SphereGeometry>(&geometry)) {
        backend.shape = std::make_unique<btSphereShape>(sphere->radius);
    } else if (const auto* box = std::get_if<BoxGeometry>(&geometry)) {
        backend.shape = std::make_unique<btBoxShape>(toBt(box->halfExtents));
    } else if (const auto* capsule = std::get_if<CapsuleGeometry>(&geometry)) {
        backend.shape = std::make_unique<PaddedCapsuleShapeX>(capsule->radius, 2.0f * capsule->halfHeight);
        backend.isCapsule = true;
    } else if (const auto* triangles = std::get_if<TriangleMeshGeometry>(&geometry)) {
        const TriangleMesh& mesh = *triangles->mesh;
        // Cooking checked every index against the vertex count and the
        // triangle count against Bullet's limits, so the casts below hold.
        backend.meshView = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(mesh.getTriangleCount()),
            const_cast<int*>(reinterpret_cast<const int*>(mesh.getIndices().data())), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(mesh.getVertices().size()),
            const_cast<btScalar*>(reinterpret_cast<const btScalar*>(mesh.getVertices().data())),
            static_cast<int>(sizeof(glm::vec3)));
        auto shape = std::make_unique<btBvhTriangleMeshShape>(backend.meshView.get(), true, true);
        // Filled by the scene once the mesh's neighbours are known.
        backend.edgeInfo = std::make_unique<btTriangleInfoMap>();
        shape->setTriangleInfoMap(backend.edgeInfo.get());
        backend.shape = std::move(shape);
    } else if (const auto* convex = std::get_if<ConvexMeshGeometry>(&geometry)) {
        backend.shape = makeHull(convex->mesh->getVertices());
    } else if (const auto* plane = std::get_if<PlaneGeometry>(&geometry)) {
        // Bullet's plane is n . x = constant.
        backend.shape = std::make_unique<btStaticPlaneShape>(toBt(plane->n), -plane->d);
    }
}

} // namespace

PhysicsShape::PhysicsShape(const ShapeGeometry& geometry_, PhysicsMaterial& material_, uint8_t flags_)
    : geometry(geometry_), material(&material_), flags(flags_), backend(std::make_unique<ShapeBackend>())
{
    buildBackend(*backend, geometry);
}

PhysicsShape::~PhysicsShape() = default;

} // namespace velorun
