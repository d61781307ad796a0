#pragma once
// Shared pieces of the rendering GL tests: a temporary folder, images written
// on the fly, a unit cube, and reading pixels back.
#include "TempFolder.h"
#include "render/DirectionalLight.h"
#include "render/Geometry.h"
#include "framework/MeshData.h"
#include "render/PointLight.h"
#include "render/PostProcessingShaderPipeline.h"
#include "scene/FPCamera.h"

#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velorun::test {

// channels bytes per pixel, rows top first.
void writePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

// Side 1, centred on the origin, 24 vertices with outward normals and a full
// 0..1 texture square on every face.
MeshData cubeMesh();

// Fatal paths print on standard output and wait for a key; in a death test
// send the line where gtest looks (standard error) and give stdin an end.
void routeConsoleFatalToStderr();

// The game's frame in miniature: a lit textured cube (empty symbol set) and an
// untextured one ("NO_TEXTURE") seen slightly from above, with the game's
// clear colour, depth test, blending and lights.
class CubeScene {
public:
    explicit CubeScene(const TempFolder& folder);

    // Frame uniforms for every registered variant, begin, draw, end.
    void frame(PostProcessingShaderPipeline& pipeline);
    // Turns the view by this many radians of yaw before the next frame.
    void turn(float yaw);

    FPCamera camera;
    DirectionalLight dirL;
    PointLight pointL;
    PlainNode root;
    std::unique_ptr<Geometry> texturedCube;
    std::unique_ptr<Geometry> plainCube;
    float yaw = 3.14159265f; // looking along -Z
    float pitch = 3.14159265f - 0.3f; // a little below level
};

// RGBA8 pixels of the bound read frame buffer's read buffer, rows bottom first.
std::vector<std::uint8_t> readPixelsRgba(int width, int height);

} // namespace velorun::test
