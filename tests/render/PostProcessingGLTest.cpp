#include "GLContext.h"
#include "RenderTestSupport.h"
#include "render/ImageDecode.h"
#include "render/PostProcessingShaderPipeline.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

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
    for (GLuint texture : {pipeline->colorTexture, pipeline->velocityTexture}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, GL_RGB16F);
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
    EXPECT_EQ(pixelsDifferingBy(still, offscreenColor(), 1), 0u);
    for (float v : velocity())
        ASSERT_EQ(v, 0.0f);
    expectMatchesReference(still, "cube_scene.png");

    scene.turn(0.08f);
    scene.frame(*pipeline);
    const std::vector<std::uint8_t> turning = window();
    const std::vector<std::uint8_t> sharp = offscreenColor();
    const std::vector<float> motion = velocity();

    // Find the textured cube: the first variant's meshes carry the motion.
    std::size_t moving = 0;
    for (std::size_t p = 0; p < motion.size() / 2; ++p)
        moving += motion[p * 2] != 0.0f ? 1 : 0;
    EXPECT_GT(moving, 5000u);
    // The sky corners did not move and stay exact.
    for (std::size_t p : {pixelIndex(2, HEIGHT - 3), pixelIndex(WIDTH - 3, HEIGHT - 3)}) {
        EXPECT_EQ(motion[p * 2], 0.0f);
        EXPECT_LE(largestChannelDifference(turning, sharp, p), 1);
    }
    // Edges and checks smear along the turn.
    EXPECT_GT(pixelsDifferingBy(turning, sharp, 8), 2000u);
    expectMatchesReference(turning, "cube_scene_turning.png");
}
