// The ghost over the cube scene: blended over what is behind it, and leaving
// the velocity target alone, so the blur never smears the world with it.
#include "GLContext.h"
#include "RenderTestSupport.h"
#include "render/GhostNode.h"

#include <gtest/gtest.h>

using namespace velorun;

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 768;

std::vector<std::uint8_t> offscreen(const PostProcessingShaderPipeline& pipeline, GLenum attachment)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pipeline.framebuffer);
    glReadBuffer(attachment);
    std::vector<std::uint8_t> pixels = test::readPixelsRgba(WIDTH, HEIGHT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

std::vector<float> velocityTarget(const PostProcessingShaderPipeline& pipeline)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pipeline.framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    std::vector<float> rgb(std::size_t(WIDTH) * HEIGHT * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_FLOAT, rgb.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return rgb;
}

bool samePixel(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t p)
{
    return a[p * 4] == b[p * 4] && a[p * 4 + 1] == b[p * 4 + 1] && a[p * 4 + 2] == b[p * 4 + 2];
}

TEST(GhostGLTest, IsSeeThroughAndWritesNoVelocity)
{
    ASSERT_NE(test::glContext(), nullptr);
    test::TempFolder folder;
    PostProcessingShaderPipeline pipeline(WIDTH, HEIGHT);
    test::CubeScene scene(folder);
    GhostNode ghost(0.25f, 0.65f);
    ghost.hasPosition = true;
    ghost.setPosition({0.0f, -0.6f, 1.4f}); // between the camera and the cubes

    // The same turn twice, without and with the ghost: the cubes move, and
    // a ghost that wrote velocity would leave its own over theirs.
    scene.frame(pipeline);
    scene.turn(0.05f);
    scene.frame(pipeline);
    const std::vector<std::uint8_t> cubes = offscreen(pipeline, GL_COLOR_ATTACHMENT0);
    const std::vector<float> cubesVelocity = velocityTarget(pipeline);
    scene.turn(-0.05f);
    scene.frame(pipeline);
    scene.turn(0.05f);
    scene.root.addChild(&ghost);
    scene.frame(pipeline);
    const std::vector<std::uint8_t> withGhost = offscreen(pipeline, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(velocityTarget(pipeline), cubesVelocity) << "the ghost wrote velocity";
    // The ghost alone over the clear colour.
    scene.root.children = {&ghost};
    scene.frame(pipeline);
    const std::vector<std::uint8_t> ghostAlone = offscreen(pipeline, GL_COLOR_ATTACHMENT0);
    scene.root.children.clear();
    scene.frame(pipeline);
    const std::vector<std::uint8_t> empty = offscreen(pipeline, GL_COLOR_ATTACHMENT0);

    std::size_t covered = 0;
    std::size_t seenThrough = 0;
    std::size_t overCubes = 0;
    for (std::size_t p = 0; p < std::size_t(WIDTH) * HEIGHT; ++p) {
        if (samePixel(cubes, withGhost, p))
            continue;
        ++covered;
        if (!samePixel(cubes, empty, p)) {
            ++overCubes;
            seenThrough += samePixel(withGhost, ghostAlone, p) ? 0 : 1;
        }
    }
    EXPECT_GT(covered, 2000u) << "the ghost shows";
    EXPECT_GT(overCubes, 500u);
    EXPECT_GT(seenThrough, overCubes * 9 / 10) << "what is behind the ghost shows through it";

    ghost.shown = false; // G
    scene.root.children = {&ghost};
    scene.frame(pipeline);
    const std::vector<std::uint8_t> hidden = offscreen(pipeline, GL_COLOR_ATTACHMENT0);
    std::size_t drawn = 0;
    for (std::size_t p = 0; p < std::size_t(WIDTH) * HEIGHT; ++p)
        drawn += samePixel(hidden, ghostAlone, p) ? 0 : 1;
    EXPECT_GT(drawn, 2000u) << "hidden, nothing of it is drawn";
}

} // namespace
