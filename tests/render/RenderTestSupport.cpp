/*
 * Draws a small lit scene of two cubes and reads the result back as bytes for rendering tests. The
 * scene's constructor sets global GL state, so a context must be current before it runs; it also
 * writes a checker image to the temporary folder and builds a texture from it. After that, each
 * frame clears, sets uniforms and draws the node tree between the pipeline's begin and end, and a
 * turn shows only in the next frame.
 */
#include "RenderTestSupport.h"

#include "render/CTexture.h"
#include "render/Material.h"
#include "render/MonoShader.h"
#include "render/PostProcessingShaderPipeline.h"
#include "render/TextureMaterial.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdio>

namespace velorun::test {

void writePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
{
    // Rows are tightly packed, so pixels must hold width * height * channels bytes. A failed
    // assertion leaves only this function; the caller carries on.
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels), 0) << path;
}

MeshData cubeMesh()
{
    MeshData mesh;
    const glm::vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Two axes spanning the face, chosen so the corners wind counter-clockwise
        // seen from outside.
        const glm::vec3 u = glm::vec3(n.y, n.z, n.x);
        // For n = (1, 0, 0), u is (0, 0, 1) and v is (0, -1, 0), so u x v gives n again.
        const glm::vec3 v = glm::cross(n, u);
        // Taken before the face's corners are added: 0, 4, 8 and so on up to 20.
        const auto base = std::uint32_t(mesh.positions.size());
        const glm::vec2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            mesh.positions.push_back(0.5f * (n + c.x * u + c.y * v));
            mesh.normals.push_back(n);
            mesh.texcoords.push_back(0.5f * (c + 1.0f));
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            mesh.indices.push_back(base + i);
    }
    return mesh;
}

void routeConsoleFatalToStderr()
{
    // Text already buffered must go to the old output before the descriptor is replaced.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (!std::freopen("/dev/null", "r", stdin))
        std::abort();
}

CubeScene::CubeScene(const TempFolder& folder)
{
    glClearColor(0.85f, 0.9f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    constexpr int CHECKS = 8;
    std::vector<std::uint8_t> checker;
    for (int y = 0; y < CHECKS; ++y)
        for (int x = 0; x < CHECKS; ++x) {
            const bool light = (x + y) % 2 == 0;
            checker.insert(checker.end(), {std::uint8_t(light ? 240 : 60), std::uint8_t(light ? 150 : 40), 30});
        }
    writePng(folder.file("checker.png"), CHECKS, CHECKS, 3, checker);
    const auto texture = std::make_shared<CTexture>(folder.file("checker.png"));

    texturedCube = std::make_unique<Geometry>(
        cubeMesh(), std::make_shared<TextureMaterial>(getShader({}), glm::vec3(0.25f), glm::vec3(1.0f), glm::vec3(0.6f),
                                                      16.0f, texture));
    texturedCube->position = {-0.9f, 0.0f, 0.0f};
    texturedCube->rotation = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f));
    plainCube = std::make_unique<Geometry>(
        cubeMesh(), std::make_shared<Material>(getShader({"NO_TEXTURE"}), glm::vec3(0.05f, 0.15f, 0.1f),
                                               glm::vec3(0.2f, 0.6f, 0.35f), glm::vec3(0.3f), 32.0f));
    plainCube->position = {0.9f, 0.0f, 0.3f};
    plainCube->rotation = glm::angleAxis(-0.4f, glm::vec3(0.0f, 1.0f, 0.0f));
    // The tree gets raw pointers; the unique_ptr members keep ownership.
    root.addChild(texturedCube.get());
    root.addChild(plainCube.get());

    camera.position = {0.0f, -1.6f, 3.2f}; // on the sunny side
    camera.setAspectRatio(1280.0 / 768.0);
    camera.setYawPitch(yaw, pitch);
}

void CubeScene::frame(PostProcessingShaderPipeline& pipeline)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setAllFrameUniforms(camera, dirL, pointL);
    pipeline.begin();
    root.draw();
    pipeline.end();
}

void CubeScene::turn(float yawDelta)
{
    // Adds up over calls without wrapping; pitch stays as it was.
    yaw += yawDelta;
    camera.setYawPitch(yaw, pitch);
}

std::vector<std::uint8_t> readPixelsRgba(int width, int height)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    // With an alignment of 8, odd widths would get 4 padding bytes per row and overrun the vector.
    // The setting stays in force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace velorun::test
