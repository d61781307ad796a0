// The importer with graphics: materials, shader variants, textures and their
// lookup, on small fixture levels; the shipped level drawn from the spawn.
#include "level/LevelImporter.h"

#include "LevelTestSupport.h"
#include "GLContext.h"
#include "framework/AssetPath.h"
#include "physics/PhysicsNode.h"
#include "render/CTexture.h"
#include "render/DirectionalLight.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/MonoShader.h"
#include "render/PointLight.h"
#include "render/PostProcessingShaderPipeline.h"
#include "render/TextureMaterial.h"
#include "scene/FPCamera.h"

#include <gtest/gtest.h>

#include <string>

using namespace velorun;
using namespace velorun::test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 192;

class LevelImporterGL : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(glContext(), nullptr);
        levelWorld();
    }
};

} // namespace

TEST_F(LevelImporterGL, ShippedLevelIsDrawnFromTheSpawn)
{
    CaptureStderr();
    GameNode* root = loadLevel(findAssetPath("assets/models/level.obj"));
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_NE(root, nullptr);

    glClearColor(0.85f, 0.9f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, WIDTH, HEIGHT);
    PostProcessingShaderPipeline pipeline(WIDTH, HEIGHT);
    FPCamera camera;
    camera.position = {0.0f, -0.75f, 0.0f};
    camera.setAspectRatio(double(WIDTH) / HEIGHT);
    camera.setYawPitch(0.0f, 1.5807964f);
    const DirectionalLight sun{glm::vec3(0.8f), glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f))};
    const PointLight lamp{glm::vec3(1.0f), glm::vec3(0.0f, -3.0f, 0.0f), glm::vec3(1.0f, 0.4f, 0.1f)};

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const auto& [defines, shader] : shaderRegistry)
        shader->setFrameUniforms(camera, sun, lamp);
    pipeline.begin();
    root->draw();
    pipeline.end();
    const std::vector<std::uint8_t> pixels = readPixelsRgba(WIDTH, HEIGHT);
    const std::size_t centre = (std::size_t(HEIGHT / 2) * WIDTH + WIDTH / 2) * 4;
    EXPECT_NE(pixels[centre + 2], 255) << int(pixels[centre]) << " " << int(pixels[centre + 1]) << " " << int(pixels[centre + 2]);
}
