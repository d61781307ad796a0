#include "Physics.h"

#include "BulletBackend.h"
#include "ConvexMesh.h"
#include "PhysicsFoundation.h"
#include "PhysicsMaterial.h"
#include "PhysicsScene.h"
#include "PhysicsShape.h"
#include "RigidDynamic.h"
#include "RigidStatic.h"
#include "TriangleMesh.h"

#include <LinearMath/btConvexHull.h>

#include <algorithm>
#include <cmath>

namespace velorun {

namespace {

// Bullet's triangle index within one mesh part is 21 bits wide.
constexpr std::size_t MAX_TRIANGLES = std::size_t(1) << (31 - MAX_NUM_PARTS_IN_BITS);
constexpr uint32_t HULL_FACE_SAFE_VERTEX_LIMIT = CONVEX_HULL_MAX_VERTICES;

bool allFinite(std::span<const glm::vec3> points)
{
    return std::all_of(points.begin(), points.end(), [](const glm::vec3& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

// Whether the points span a volume: the farthest point from the plane
// through three well-spread points must lie off it.
bool spansVolume(std::span<const glm::vec3> points)
{
    const glm::vec3 a = points[0];
    const auto farthest = [&](auto distance) {
        return *std::max_element(points.begin(), points.end(),
                                 [&](const glm::vec3& p, const glm::vec3& q) { return distance(p) < distance(q); });
    };
    const glm::vec3 b = farthest([&](const glm::vec3& p) { return glm::length(p - a); });
    const float size = glm::length(b - a);
    if (size <= 0.0f)
        return false;
    const glm::vec3 c = farthest([&](const glm::vec3& p) { return glm::length(glm::cross(p - a, b - a)); });
    const glm::vec3 normal = glm::cross(b - a, c - a);
    if (glm::length(normal) <= 1e-6f * size * size)
        return false;
    const glm::vec3 unit = glm::normalize(normal);
    const glm::vec3 d = farthest([&](const glm::vec3& p) { return std::abs(glm::dot(p - a, unit)); });
    return std::abs(glm::dot(d - a, unit)) > 1e-5f * size;
}

template <class T, class... Args>
T* keep(std::vector<std::unique_ptr<T>>& store, Args&&... args)
{
    store.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return store.back().get();
}

} // namespace

// A triangle whose corners repeat or lie on one line has no normal. Beside
// real triangles it corrupts their shared-edge information, and a capsule
// sliding along that edge is thrown up (33 to 44 u/s at 400 u/s); it holds nothing
// up itself. Twice its area against the square of its longest side: far
// below any triangle a level means to have.
constexpr float DEGENERATE_AREA_RATIO = 1e-6f;

bool isDegenerateTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    const glm::vec3 bc = c - b;
    const float longestSquared = std::max({glm::dot(ab, ab), glm::dot(ac, ac), glm::dot(bc, bc)});
    return glm::length(glm::cross(ab, ac)) <= DEGENERATE_AREA_RATIO * longestSquared;
}

Physics::Physics(PhysicsFoundation&, const TolerancesScale& scale_, VisualDebugger* debugger_)
    : scale(scale_), debugger(debugger_)
{
}

Physics::~Physics() = default;

PhysicsScene* Physics::createScene(const SceneDesc& desc)
{
    return keep(scenes, desc);
}

PhysicsMaterial* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    return keep(materials, staticFriction, dynamicFriction, restitution);
}

TriangleMesh* Physics::cookTriangleMesh(const CookingParams&, std::span<const glm::vec3> vertices,
                                        std::span<const uint32_t> indices)
{
    // Level files are shared between players: sizes and indices are checked
    // here, before Bullet reads them without bounds.
    if (vertices.empty() || indices.empty() || indices.size() % 3 != 0 || indices.size() / 3 > MAX_TRIANGLES ||
        vertices.size() > static_cast<std::size_t>(INT32_MAX) || !allFinite(vertices))
        return nullptr;
    const bool inRange =
        std::all_of(indices.begin(), indices.end(), [&](uint32_t index) { return index < vertices.size(); });
    if (!inRange)
        return nullptr;
    std::vector<uint32_t> kept;
    kept.reserve(indices.size());
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        if (!isDegenerateTriangle(vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]))
            kept.insert(kept.end(), indices.begin() + std::ptrdiff_t(t), indices.begin() + std::ptrdiff_t(t + 3));
    }
    if (kept.empty())
        return nullptr;
    return keep(triangleMeshes, std::vector<glm::vec3>(vertices.begin(), vertices.end()), std::move(kept));
}

ConvexMesh* Physics::cookConvexMesh(const CookingParams& params, std::span<const glm::vec3> points)
{
    if (points.size() < 4 || !allFinite(points) || !spansVolume(points))
        return nullptr;
    std::vector<btVector3> input;
    input.reserve(points.size());
    for (const glm::vec3& point : points)
        input.push_back(toBt(point));

    HullDesc desc(QF_TRIANGLES, static_cast<unsigned int>(input.size()), input.data());
    desc.mMaxVertices = std::min(params.convexVertexLimit, HULL_FACE_SAFE_VERTEX_LIMIT);
    HullLibrary library;
    HullResult result;
    if (library.CreateConvexHull(desc, result) != QE_OK)
        return nullptr;
    std::vector<glm::vec3> hull;
    hull.reserve(result.m_OutputVertices.size());
    for (int i = 0; i < result.m_OutputVertices.size(); ++i)
        hull.push_back(toGlm(result.m_OutputVertices[i]));
    const unsigned int faces = result.mNumFaces;
    library.ReleaseResult(result);
    if (hull.size() < 4 || faces < 4)
        return nullptr;
    return keep(convexMeshes, std::move(hull));
}

PhysicsShape* Physics::createShape(const ShapeGeometry& geometry, PhysicsMaterial& material, bool, uint8_t flags)
{
    return keep(shapes, geometry, material, flags);
}

RigidStatic* Physics::createRigidStatic(const Transform& pose)
{
    return keep(statics, pose);
}

RigidDynamic* Physics::createRigidDynamic(const Transform& pose)
{
    return keep(dynamics, pose);
}

RigidStatic* Physics::createPlane(const Plane& plane, PhysicsMaterial& material)
{
    RigidStatic* actor = createRigidStatic(Transform{});
    actor->attachShape(*createShape(PlaneGeometry{plane.n, plane.d}, material));
    return actor;
}

} // namespace velorun
