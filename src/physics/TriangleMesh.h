#pragma once
// A cooked triangle mesh: validated vertex and index arrays, ready to be the
// geometry of static shapes (Physics::cookTriangleMesh makes them). Shapes
// that use it get internal-edge smoothing: contacts on the shared edge of two
// triangles, in one mesh or in two static meshes of the same scene, take the
// face normal, so a body sliding across does not bump.
#include <glm/glm.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace velorun {

class TriangleMesh {
public:
    TriangleMesh(std::vector<glm::vec3> vertices_, std::vector<uint32_t> indices_)
        : vertices(std::move(vertices_)), indices(std::move(indices_))
    {
    }

    const std::vector<glm::vec3>& getVertices() const { return vertices; }
    // Three per triangle.
    const std::vector<uint32_t>& getIndices() const { return indices; }
    uint32_t getTriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }

private:
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
};

} // namespace velorun
