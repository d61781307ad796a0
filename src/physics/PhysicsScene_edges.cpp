#include "PhysicsScene_local.h"

#include "TriangleMesh.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>

namespace velorun::physics_scene {

namespace {

// Edge info hashes a triangle as (part << 21) | index.
constexpr int EDGE_INFO_PART_SHIFT = 31 - MAX_NUM_PARTS_IN_BITS;
constexpr int EDGE_INFO_MAX_PARTS = 1 << MAX_NUM_PARTS_IN_BITS;
// Level files wind their triangles either way, so both sides of a triangle
// count as its front.
constexpr int EDGE_ADJUST_FLAGS = BT_TRIANGLE_CONCAVE_DOUBLE_SIDED | BT_TRIANGLE_CONVEX_DOUBLE_SIDED;

} // namespace

bool smoothInternalEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                         const btCollisionObjectWrapper* wrap1, int partId1, int index1)
{
    // Bullet puts the mesh second in convex-against-mesh manifolds.
    btAdjustInternalEdgeContacts(point, wrap1, wrap0, partId1, index1, EDGE_ADJUST_FLAGS);
    return true;
}

// Edge info for every static mesh of the scene at once, each mesh one part
// of a combined mesh in world space, so that the seam between two separate
// meshes is smoothed like an edge inside one.
void rebuildEdgeInfo(SceneBackend& scene)
{
    const std::vector<RigidActor*>& actors = scene.staticMeshActors;
    for (std::size_t start = 0; start < actors.size(); start += EDGE_INFO_MAX_PARTS) {
        const std::size_t end = std::min(actors.size(), start + EDGE_INFO_MAX_PARTS);
        std::vector<std::vector<btScalar>> worldVertices(end - start);
        btTriangleIndexVertexArray combined;
        for (std::size_t i = start; i < end; ++i) {
            const RigidActor& actor = *actors[i];
            const TriangleMesh& mesh = *std::get<TriangleMeshGeometry>(shapeOf(&actor)->getGeometry()).mesh;
            const btTransform pose = actor.getBackend().body->getWorldTransform();
            std::vector<btScalar>& out = worldVertices[i - start];
            out.reserve(mesh.getVertices().size() * 3);
            for (const glm::vec3& v : mesh.getVertices()) {
                const btVector3 w = pose * toBt(v);
                out.insert(out.end(), {w.x(), w.y(), w.z()});
            }
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(mesh.getTriangleCount());
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.getIndices().data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(mesh.getVertices().size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(out.data());
            part.m_vertexStride = 3 * sizeof(btScalar);
            combined.addIndexedMesh(part, PHY_INTEGER);
        }
        btBvhTriangleMeshShape all(&combined, true, true);
        btTriangleInfoMap combinedInfo;
        btGenerateInternalEdgeInfo(&all, &combinedInfo);
        for (std::size_t i = start; i < end; ++i)
            shapeOf(actors[i])->getBackend().edgeInfo->clear();
        for (int k = 0; k < combinedInfo.size(); ++k) {
            const int key = combinedInfo.getKeyAtIndex(k).getUid1();
            const std::size_t part = static_cast<std::size_t>(key >> EDGE_INFO_PART_SHIFT);
            const int triangle = key & ((1 << EDGE_INFO_PART_SHIFT) - 1);
            btTriangleInfoMap& target = *shapeOf(actors[start + part])->getBackend().edgeInfo;
            target.insert(triangle, *combinedInfo.getAtIndex(k));
        }
    }
    scene.edgeInfoDirty = false;
}

} // namespace velorun::physics_scene
