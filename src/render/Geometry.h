#pragma once
// The scene node that draws one triangle mesh: its arrays go into static GPU
// buffers once, at construction (a GL context must be current), and every draw
// traversal issues exactly one indexed draw with the node's world matrix and
// its material. Its buffers go with it: a level left for another is freed
// whole (the context it was made in must still be current).
#include "framework/MeshData.h"
#include "scene/GameNode.h"

#include <GL/glew.h>

#include <memory>

namespace velorun {

class Material;

class Geometry final : public GameNode {
public:
    Geometry(const MeshData& mesh, std::shared_ptr<Material> material);
    ~Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    GLuint vao = 0;
    GLuint positionBuffer = 0;
    GLuint extraBuffer = 0; // 0 unless the mesh has extras
    GLuint normalBuffer = 0;
    GLuint texcoordBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
    std::shared_ptr<Material> material;

    // "modelMatrix", "normalMatrix" (inverse transpose, so non-uniform scale
    // keeps normals perpendicular), the material's values, one draw call.
    void onDraw() override;
};

} // namespace velorun
