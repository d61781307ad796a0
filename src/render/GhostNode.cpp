#include "render/GhostNode.h"

#include "render/Geometry.h"
#include "render/Material.h"
#include "framework/MeshData.h"
#include "render/MonoShader.h"

#include <GL/glew.h>
#include <glm/gtc/constants.hpp>

#include <cmath>

namespace velorun {

namespace {

constexpr int SEGMENTS = 24; // around the axis
constexpr int RINGS = 8;     // per hemisphere

// A capsule along y: two hemispheres joined by a cylinder, with normals.
MeshData capsuleMesh(float radius, float halfHeight)
{
    MeshData mesh;
    // Rings from the top pole to the bottom pole; the equator ring of each
    // hemisphere is repeated at +-halfHeight, which makes the cylinder.
    for (int ring = 0; ring <= 2 * RINGS + 1; ++ring) {
        const bool upper = ring <= RINGS;
        const float phi = glm::half_pi<float>() * static_cast<float>(upper ? ring : ring - 1) / RINGS;
        const float y = -std::cos(phi) * radius + (upper ? -halfHeight : halfHeight);
        const float r = std::sin(phi) * radius;
        for (int segment = 0; segment <= SEGMENTS; ++segment) {
            const float theta = glm::two_pi<float>() * static_cast<float>(segment) / SEGMENTS;
            const glm::vec3 normal(std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta));
            mesh.positions.emplace_back(r * std::cos(theta), y, r * std::sin(theta));
            mesh.normals.push_back(normal);
            mesh.texcoords.emplace_back(static_cast<float>(segment) / SEGMENTS, static_cast<float>(ring) / (2 * RINGS + 1));
        }
    }
    const auto stride = static_cast<uint32_t>(SEGMENTS + 1);
    for (uint32_t ring = 0; ring < 2 * RINGS + 1; ++ring) {
        for (uint32_t segment = 0; segment < SEGMENTS; ++segment) {
            const uint32_t a = ring * stride + segment;
            const uint32_t b = a + stride;
            mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return mesh;
}

} // namespace

GhostNode::GhostNode(float radius, float halfHeight, bool record)
{
    name = record ? "record ghost" : "ghost";
    ShaderDefines defines = {"GHOST", "NO_TEXTURE"};
    if (record)
        defines.insert("RECORD_GHOST");
    auto material = std::make_shared<Material>(getShader(defines), glm::vec3(0.3f),
                                               glm::vec3(0.8f), glm::vec3(0.5f), 16.0f);
    body = std::make_unique<Geometry>(capsuleMesh(radius, halfHeight), material);
    body->name = "ghost geometry";
    body->parent = this; // placed by this node, drawn by it
}

GhostNode::~GhostNode() = default;

void GhostNode::onDraw()
{
    if (!shown || !hasPosition)
        return;
    // Colour only: blended over what is there, no depth (nothing behind it
    // is hidden), no velocity (the blur stays the world's).
    const GLboolean wasBlending = glIsEnabledi(GL_BLEND, 0);
    glEnablei(GL_BLEND, 0);
    glBlendFunci(0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMaski(1, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    body->onDraw();
    glDepthMask(GL_TRUE);
    glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!wasBlending)
        glDisablei(GL_BLEND, 0);
}

} // namespace velorun
