#pragma once
// A cooked convex hull (Physics::cookConvexMesh makes it): the hull's own
// vertices, at most the cooking limit, around the same origin as the input.
#include <glm/glm.hpp>

#include <utility>
#include <vector>

namespace velorun {

class ConvexMesh {
public:
    explicit ConvexMesh(std::vector<glm::vec3> vertices_) : vertices(std::move(vertices_)) {}

    const std::vector<glm::vec3>& getVertices() const { return vertices; }

private:
    std::vector<glm::vec3> vertices;
};

} // namespace velorun
