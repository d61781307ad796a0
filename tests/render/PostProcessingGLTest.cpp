#include "GLContext.h"
#include "RenderTestSupport.h"
#include "framework/ImageDecode.h"
#include "render/Material.h"
#include "render/MonoShader.h"
#include "render/PostProcessingShaderPipeline.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace velorun;

namespace {

constexpr int WIDTH = 1280; // the test window's size
constexpr int HEIGHT = 768;

class PostProcessing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(test::glContext(), nullptr);
        pipeline = std::make_unique<PostProcessingShaderPipeline>(WIDTH, HEIGHT);
    }

    std::vector<std::uint8_t> window()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        return test::readPixelsRgba(WIDTH, HEIGHT);
    }

    std::vector<std::uint8_t> offscreenColor()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, pipeline->framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        std::vector<std::uint8_t> pixels = test::readPixelsRgba(WIDTH, HEIGHT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return pixels;
    }

    // xy of the velocity target, two floats per pixel.
    std::vector<float> velocity()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, pipeline->framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT1);
        std::vector<float> rgb(std::size_t(WIDTH) * HEIGHT * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_FLOAT, rgb.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        std::vector<float> xy;
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            xy.insert(xy.end(), {rgb[i], rgb[i + 1]});
        return xy;
    }

    test::TempFolder folder;
    std::unique_ptr<PostProcessingShaderPipeline> pipeline;
};

std::size_t pixelIndex(int x, int y)
{
    return std::size_t(y) * WIDTH + std::size_t(x);
}

int largestChannelDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t pixel)
{
    int largest = 0;
    for (std::size_t c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(int(a[pixel * 4 + c]) - int(b[pixel * 4 + c])));
    return largest;
}

std::size_t pixelsDifferingBy(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int threshold)
{
    std::size_t count = 0;
    for (std::size_t p = 0; p < std::size_t(WIDTH) * HEIGHT; ++p)
        count += largestChannelDifference(a, b, p) > threshold ? 1 : 0;
    return count;
}

// The screenshot comparison: a few pixels may differ by much (an edge moved by
// one pixel after a driver update), the picture as a whole may not.
void expectMatchesReference(const std::vector<std::uint8_t>& pixels, const std::string& name)
{
    const std::string path = std::string(VELORUN_RENDER_TEST_DATA) + "/" + name;
    if (std::getenv("VELORUN_UPDATE_REFERENCES")) {
        stbi_flip_vertically_on_write(1);
        test::writePng(path, WIDTH, HEIGHT, 4, pixels);
        stbi_flip_vertically_on_write(0);
        GTEST_SKIP() << "wrote " << path;
    }
    std::vector<unsigned char> bytes;
    DecodedImage reference;
    std::string error;
    ASSERT_TRUE(readImageFile(path, bytes, error) && decodeImage(bytes, reference, error)) << path << ": " << error;
    ASSERT_EQ(reference.width, WIDTH);
    ASSERT_EQ(reference.height, HEIGHT);
    // The file's rows run top first, glReadPixels' bottom first.
    std::vector<std::uint8_t> expected;
    const std::size_t row = std::size_t(WIDTH) * 4;
    for (int y = HEIGHT - 1; y >= 0; --y)
        expected.insert(expected.end(), reference.rgba.begin() + std::ptrdiff_t(row * std::size_t(y)),
                        reference.rgba.begin() + std::ptrdiff_t(row * std::size_t(y + 1)));
    const std::size_t off = pixelsDifferingBy(pixels, expected, 24);
    EXPECT_LT(off, std::size_t(WIDTH) * HEIGHT / 200) << "pixels off by more than 24 against " << path;
}

} // namespace

TEST_F(PostProcessing, TargetsHaveTheirFormats)
{
    glBindFramebuffer(GL_FRAMEBUFFER, pipeline->framebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_COLOR_ATTACHMENT1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::pair<GLuint, GLint> targets[] = {{pipeline->colorTexture, GL_RGBA8}, {pipeline->velocityTexture, GL_RG16F}};
    for (const auto& [texture, expected] : targets) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, expected);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, pipeline->depthRenderbuffer);
    GLint depthFormat = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &depthFormat);
    EXPECT_EQ(depthFormat, GL_DEPTH_COMPONENT24);
}

TEST_F(PostProcessing, EmptyFrameShowsTheClearColourWithNoMotion)
{
    glClearColor(0.85f, 0.9f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pipeline->begin();
    pipeline->end();

    const std::vector<std::uint8_t> pixels = window();
    for (std::size_t p : {pixelIndex(0, 0), pixelIndex(640, 384), pixelIndex(WIDTH - 1, HEIGHT - 1)}) {
        EXPECT_NEAR(pixels[p * 4], 217, 1);
        EXPECT_NEAR(pixels[p * 4 + 1], 230, 1);
        EXPECT_EQ(pixels[p * 4 + 2], 255);
    }
    for (float v : velocity())
        ASSERT_EQ(v, 0.0f);

    // What the next frame's code may rely on.
    GLint value = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PostProcessing, StillCameraIsSharpAndTurningBlurs)
{
    test::CubeScene scene(folder);
    scene.frame(*pipeline); // the first frame has no earlier matrix: no motion
    scene.frame(*pipeline);
    const std::vector<std::uint8_t> still = window();
    // Only the edges are smoothed: the cubes' outlines and the checks.
    const std::size_t smoothed = pixelsDifferingBy(still, offscreenColor(), 1);
    EXPECT_GT(smoothed, 500u);
    EXPECT_LT(smoothed, std::size_t(WIDTH) * HEIGHT / 50);
    for (float v : velocity())
        ASSERT_EQ(v, 0.0f);
    expectMatchesReference(still, "cube_scene.png");
    // A frame whose view did not move is drawn by the program without the
    // blur: the same picture.
    pipeline->sceneMoves = false;
    scene.frame(*pipeline);
    pipeline->sceneMoves = true;
    EXPECT_EQ(pixelsDifferingBy(window(), still, 0), 0u);

    scene.turn(0.08f);
    scene.frame(*pipeline);
    const std::vector<std::uint8_t> turning = window();
    const std::vector<std::uint8_t> sharp = offscreenColor();
    const std::vector<float> motion = velocity();

    // Both cubes carry the motion, the textured one (left, the first shader
    // variant) and the plain one (right, another variant).
    std::size_t movingLeft = 0;
    std::size_t movingRight = 0;
    for (std::size_t p = 0; p < motion.size() / 2; ++p)
        (p % WIDTH < WIDTH / 2 ? movingLeft : movingRight) += motion[p * 2] != 0.0f ? 1 : 0;
    EXPECT_GT(movingLeft, 5000u);
    EXPECT_GT(movingRight, 5000u);
    // The sky corners did not move and stay exact.
    for (std::size_t p : {pixelIndex(2, HEIGHT - 3), pixelIndex(WIDTH - 3, HEIGHT - 3)}) {
        EXPECT_EQ(motion[p * 2], 0.0f);
        EXPECT_LE(largestChannelDifference(turning, sharp, p), 1);
    }
    // Edges and checks smear along the turn.
    EXPECT_GT(pixelsDifferingBy(turning, sharp, 8), 2000u);
    expectMatchesReference(turning, "cube_scene_turning.png");
}

TEST_F(PostProcessing, AHalfRenderScaleDrawsTheSamePictureStretchedOverTheWindow)
{
    test::CubeScene scene(folder);
    scene.frame(*pipeline);
    scene.frame(*pipeline);
    const std::vector<std::uint8_t> full = window();

    PostProcessingShaderPipeline half(WIDTH, HEIGHT, 0.5f);
    EXPECT_EQ(half.drawnWidth, WIDTH / 2);
    EXPECT_EQ(half.drawnHeight, HEIGHT / 2);
    scene.frame(half);
    scene.frame(half);
    const std::vector<std::uint8_t> scaled = window();
    // The whole window shows the scene, softer: close to the full picture
    // nearly everywhere, apart along the edges.
    EXPECT_LT(pixelsDifferingBy(scaled, full, 32), std::size_t(WIDTH) * HEIGHT / 25);
    EXPECT_GT(pixelsDifferingBy(scaled, full, 4), 1000u);
    for (std::size_t p : {pixelIndex(2, HEIGHT - 3), pixelIndex(WIDTH - 3, 2), pixelIndex(WIDTH - 3, HEIGHT - 3)})
        EXPECT_LE(largestChannelDifference(scaled, full, p), 2) << p;
    // The HUD that follows is drawn over the whole window.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], WIDTH);
    EXPECT_EQ(viewport[3], HEIGHT);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// F1 draws the scene as lines; the post quad must still cover the window, or
// only its border and diagonal would show the scene. F2 must not cull it.
TEST_F(PostProcessing, WireframeAndCullingLeaveThePostQuadWhole)
{
    test::CubeScene scene(folder);
    scene.frame(*pipeline);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT); // the quad's front: it must be drawn all the same
    scene.frame(*pipeline);
    const std::vector<std::uint8_t> shown = window();
    const std::vector<std::uint8_t> wires = offscreenColor();
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_LINE) << "the scene's mode is kept for the next frame";
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);

    std::size_t wirePixels = 0;
    std::size_t wiresShown = 0;
    for (std::size_t p = 0; p < std::size_t(WIDTH) * HEIGHT; ++p) {
        if (wires[p * 4 + 2] > 200)
            continue; // the clear colour's blue
        ++wirePixels;
        wiresShown += shown[p * 4 + 2] < 235 ? 1 : 0; // something other than the clear colour
    }
    EXPECT_GT(wirePixels, 1000u);
    EXPECT_GT(wiresShown, wirePixels * 3 / 4) << "the wires of the scene reach the window";
}

// A point that was behind the last frame's camera has no place on its
// screen: it gets no motion, rather than a mirrored or infinite one.
TEST_F(PostProcessing, PointsBehindTheLastViewGetNoMotion)
{
    test::CubeScene scene(folder);
    scene.camera.position = {0.0f, -1.6f, -3.2f}; // past the cubes, looking away from them
    scene.frame(*pipeline);
    scene.turn(3.14159265f); // round to face them
    scene.frame(*pipeline);
    const std::vector<std::uint8_t> colour = offscreenColor();
    const std::vector<float> motion = velocity();
    std::size_t cubePixels = 0;
    std::size_t cubeMoving = 0;
    for (std::size_t p = 0; p < motion.size() / 2; ++p) {
        ASSERT_TRUE(std::isfinite(motion[p * 2]) && std::isfinite(motion[p * 2 + 1])) << p;
        if (colour[p * 4 + 2] > 200)
            continue; // sky
        ++cubePixels;
        cubeMoving += motion[p * 2] != 0.0f || motion[p * 2 + 1] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(cubePixels, 10000u);
    EXPECT_EQ(cubeMoving, 0u);

    // A turn that leaves part of a long floor behind the last view and part in
    // front of it: motion everywhere stays finite and within a screen.
    Geometry floor(test::cubeMesh(), std::make_shared<Material>(getShader({"NO_TEXTURE"}), glm::vec3(0.2f),
                                                                glm::vec3(0.5f), glm::vec3(0.0f), 8.0f));
    floor.position = {0.0f, 0.6f, 0.0f};
    floor.scale = {200.0f, 0.2f, 200.0f};
    scene.root.children = {&floor};
    scene.camera.position = {0.0f, -1.0f, 0.0f};
    scene.frame(*pipeline);
    scene.turn(1.6f);
    scene.frame(*pipeline);
    const std::vector<float> floorMotion = velocity();
    std::size_t moving = 0;
    for (std::size_t i = 0; i < floorMotion.size(); ++i) {
        ASSERT_TRUE(std::isfinite(floorMotion[i])) << i;
        ASSERT_LE(std::abs(floorMotion[i]), 1.0f) << i;
        moving += floorMotion[i] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(moving, 10000u);
    scene.root.children.clear();
}

// The lava, the goal arch and the blob animate by the "time" uniform; on the
// hour their clock starts again, and nothing may jump there.
TEST_F(PostProcessing, AnimationsRunOnAcrossTheHour)
{
    test::CubeScene scene(folder);
    const auto shader = getShader({"ANIM", "BLOBBY", "NO_TEXTURE", "PROC"});
    Geometry animated(test::cubeMesh(), std::make_shared<Material>(shader, glm::vec3(0.3f), glm::vec3(0.8f),
                                                                   glm::vec3(0.3f), 16.0f));
    animated.scale = glm::vec3(1.6f);
    scene.root.children = {&animated};
    auto at = [&](std::uint32_t milliseconds) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setAllFrameUniforms(scene.camera, scene.dirL, scene.pointL);
        shader->use();
        shader->setUniform("time", milliseconds);
        pipeline->begin();
        scene.root.draw();
        pipeline->end();
        return offscreenColor();
    };
    constexpr std::uint32_t HOUR = 3'600'000;
    for (const std::uint32_t hour : {HOUR, 5 * HOUR, 1193 * HOUR - HOUR}) {
        SCOPED_TRACE(hour);
        const std::vector<std::uint8_t> before = at(hour - 1);
        const std::vector<std::uint8_t> after = at(hour);
        // One millisecond moves nothing by more than a shade here and there.
        EXPECT_LT(pixelsDifferingBy(before, after, 8), 200u);
        // Half a second later the surface has visibly moved on.
        EXPECT_GT(pixelsDifferingBy(after, at(hour + 500), 8), 5000u);
    }
    scene.root.children.clear();
}
