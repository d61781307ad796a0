#pragma once
// The arrays of one triangle mesh as the level importer hands them to
// Geometry. positions, normals and texcoords have one entry per vertex (the
// importer keeps their lengths equal); indices hold three per triangle.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace velorun {

struct MeshData {
    std::vector<glm::vec3> positions; // attribute 0
    std::vector<std::uint32_t> indices;
    std::vector<glm::vec3> extras; // attribute 3, optional: left empty it stays disabled
    std::vector<glm::vec3> normals; // attribute 1
    std::vector<glm::vec2> texcoords; // attribute 2
};

} // namespace velorun
