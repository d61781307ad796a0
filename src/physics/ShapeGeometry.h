#pragma once
// The geometries a shape can take. A capsule's axis is its local x: turn the
// actor a quarter turn about z to stand it up along y.
#include <glm/glm.hpp>

#include <variant>

namespace velorun {

class ConvexMesh;
class TriangleMesh;

struct SphereGeometry {
    float radius = 0.5f;
};

struct BoxGeometry {
    glm::vec3 halfExtents{0.5f};
};

// Total length along x is 2 * (halfHeight + radius).
struct CapsuleGeometry {
    float radius = 0.5f;
    float halfHeight = 0.5f;
};

// Static actors only. The mesh's vertices are in the actor's frame.
struct TriangleMeshGeometry {
    const TriangleMesh* mesh = nullptr;
};

struct ConvexMeshGeometry {
    const ConvexMesh* mesh = nullptr;
};

// The plane n . x + d = 0 in the actor's frame, solid against n. Static
// actors only; Physics::createPlane makes the usual one.
struct PlaneGeometry {
    glm::vec3 n{0.0f, 1.0f, 0.0f};
    float d = 0.0f;
};

using ShapeGeometry = std::variant<SphereGeometry, BoxGeometry, CapsuleGeometry, TriangleMeshGeometry,
                                   ConvexMeshGeometry, PlaneGeometry>;

} // namespace velorun
