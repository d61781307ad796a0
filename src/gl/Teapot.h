#pragma once
// The framework's built-in mesh: the classic Bezier teapot, 32 patches of 4 x 4
// surface points (each patch evaluated at 0, 1/3, 2/3 and 1 both ways), half
// turned about y so that the spout points toward -x, the handle toward +x and
// the lid toward +y. Positions only, indexed as two triangles per grid cell.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

namespace velorun {

constexpr std::size_t TEAPOT_PATCH_COUNT = 32;
constexpr std::size_t TEAPOT_POINTS_PER_PATCH = 16;
constexpr std::size_t TEAPOT_VERTEX_COUNT = TEAPOT_PATCH_COUNT * TEAPOT_POINTS_PER_PATCH; // 512
constexpr std::size_t TEAPOT_INDEX_COUNT = TEAPOT_PATCH_COUNT * 9 * 6; // 1728

// The uploaded mesh, alive between initFramework and shutdownFramework.
struct TeapotMesh {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    uint32_t indexCount = 0;
};

// Patches in the order rim (4), upper body (4), lower body (4), lid top (4),
// lid (4), bottom (4), handle (4), spout (4); 16 points per patch, row by row.
std::vector<std::array<float, 3>> teapotVertices();

// For patch p, row r and column c (nested in that order), i = 16p + 4r + c:
// triangles (i, i + 5, i + 4) and (i, i + 1, i + 5).
std::vector<uint32_t> teapotIndices();

} // namespace velorun
