/*
 * Loads textures from image files, DDS files and embedded texels through CTexture, then reads
 * sizes, formats and texels back from GL. Input files are made on the fly in the fixture's
 * temporary folder. The reading helpers leave their texture bound, and the parameter queries that
 * follow them depend on that. Files that cannot be loaded are covered by death tests, and the last
 * test renders a cube to measure what the mip chain does to a distant surface.
 */
#include "GLContext.h"
#include "RenderTestSupport.h"
#include "framework/Dds.h"
#include "render/CTexture.h"
#include "render/DirectionalLight.h"
#include "render/Geometry.h"
#include "render/MonoShader.h"
#include "render/PointLight.h"
#include "render/PostProcessingShaderPipeline.h"
#include "render/TextureMaterial.h"
#include "scene/FPCamera.h"

#include <assimp/texture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <fstream>

using namespace velorun;

namespace {

class Textures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(test::glContext(), nullptr); }

    // Bytes run 17, 57, 97 and so on, wrapping at 256 (the seventh is 1), and repeat only after
    // 32. Neighbouring channels and texels therefore differ, and a test can work out the byte it
    // expects.
    std::string png(const std::string& name, int width, int height, int channels)
    {
        std::vector<std::uint8_t> pixels(std::size_t(width * height * channels));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = std::uint8_t(17 + 40 * i);
        test::writePng(folder.file(name), width, height, channels, pixels);
        return folder.file(name);
    }

    // gtest builds a new fixture for each test, so files of the same name in two tests do not
    // meet.
    test::TempFolder folder;
};

using TexturesDeathTest = Textures;

GLint levelParameter(GLuint texture, GLenum parameter)
{
    // Stays bound after the return; callers go on to query GL_TEXTURE_2D directly.
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    return value;
}

// count must be at least width times height of level 0, because GL writes the whole level whatever
// the vector's size. Channels the texture lacks come back as 0, alpha as full.
std::vector<std::uint8_t> texels(GLuint texture, int count)
{
    std::vector<std::uint8_t> rgba(std::size_t(count) * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    // An alignment of 8 would pad the 12-byte rows of a texture three texels wide and overrun the
    // vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

} // namespace

TEST_F(Textures, DecodedImagesKeepTheirChannels)
{
    struct Case {
        int channels;
        GLint internalFormat;
    };
    for (const Case c : {Case{3, GL_RGB}, Case{4, GL_RGBA}}) {
        SCOPED_TRACE(c.channels);
        const CTexture texture(png("image" + std::to_string(c.channels) + ".png", 3, 2, c.channels));
        EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_WIDTH), 3);
        EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_HEIGHT), 2);
        EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
        // The file's first row is row 0 of the texture: no flip.
        const std::vector<std::uint8_t> rgba = texels(texture.id, 6);
        // A flipped image would start with the second row's first byte instead: 121 with three
        // channels, 241 with four.
        EXPECT_EQ(rgba[0], 17);
        EXPECT_EQ(rgba[1], std::uint8_t(17 + 40));
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_REPEAT);
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        // The chain goes down to 1x1: 3x2, 1x1.
        GLint smallest = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &smallest);
        // Half of 3 rounds down to 1. A level that was never made would report a width of 0.
        EXPECT_EQ(smallest, 1);
    }
}

TEST_F(Textures, GreyImageLoadsAsRedWithAWarning)
{
    const std::string path = png("grey.png", 2, 2, 1);
    ::testing::internal::CaptureStderr();
    const CTexture texture(path);
    // Ends the capture and compares the whole text, so any other output on standard error during
    // the load fails too.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Texture file " + path
                  + " has only one channel, we don't support this. Loading as fallback red texture.\n");
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GL_RED);
    const std::vector<std::uint8_t> rgba = texels(texture.id, 4);
    for (int i = 0; i < 4; ++i) {
        // Red must read 17, 57, 97, 137. A row is only two bytes here, so an upload that assumed
        // rows padded to four would take the second row from past the end of the image.
        EXPECT_EQ(rgba[std::size_t(i) * 4], std::uint8_t(17 + 40 * i));
        EXPECT_EQ(rgba[std::size_t(i) * 4 + 1], 0);
    }
}

TEST_F(Textures, ImageAtTheDimensionLimitLoads)
{
    // The limit itself is still allowed; one pixel more is the fatal case in the death test below.
    // A height of 1 keeps the file small.
    const CTexture texture(png("wide.png", TEXTURE_MAX_DIMENSION, 1, 3));
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_WIDTH), TEXTURE_MAX_DIMENSION);
}

TEST_F(Textures, DdsFileUploadsItsOwnLevelsOrGetsThemMade)
{
    struct Case {
        std::uint8_t announcedLevels; // 0: the header announces none
        std::size_t blockBytes; // after the header; DXT1 8x8 is 32, 4x4 8, 2x2 8, 1x1 8
        GLint maxLevel; // the texture's GL_TEXTURE_MAX_LEVEL
        std::uint8_t level1Byte; // first byte of level 1's blocks; 0: made, not checked
    };
    // No levels announced; a full chain; a short one; a full one cut off in the
    // file; more announced than a full chain has.
    for (const Case c : {Case{0, 32, 1000, 0}, Case{4, 56, 3, 0x11}, Case{2, 40, 1, 0x11}, Case{4, 44, 1, 0x11}, Case{200, 64, 3, 0x11}}) {
        // Full chain: 32 + 8 + 8 + 8 = 56 bytes in four levels, so the last is 3. With 44 bytes,
        // level 1 is complete but only half a block is left for level 2, so the chain ends at 1.
        // An announced 200 is cut to the four levels an 8x8 image can have. With none announced
        // the parameter keeps GL's default of 1000.
        SCOPED_TRACE(int(c.announcedLevels));
        // Four bytes of magic and a 124-byte header. The offsets below are written as 4 plus the
        // field's place in the header.
        std::vector<std::uint8_t> bytes(128, 0);
        std::memcpy(bytes.data(), "DDS ", 4);
        bytes[4] = 124;
        if (c.announcedLevels != 0) {
            // The third byte of the little-endian flags field, so this sets 0x20000.
            bytes[4 + 6] = 0x2; // flags: mip count
            bytes[4 + 24] = c.announcedLevels;
        }
        bytes[4 + 8] = 8; // height
        bytes[4 + 12] = 8; // width
        bytes[4 + 76] = 0x4; // FourCC
        std::memcpy(bytes.data() + 4 + 80, "DXT1", 4);
        bytes.resize(128 + 32, 0xAA);
        // Adds only what lies beyond level 0, so 0xAA marks the top level and 0x11 the smaller
        // ones. Level 1 starting with 0x11 proves it was read from the right offset.
        bytes.resize(128 + c.blockBytes, 0x11);
        const std::string path = folder.file("t.dds");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before CTexture opens it. Each round overwrites the previous file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));

        const CTexture texture(path);
        EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GLint(DDS_GL_DXT1));
        // 8x8 texels are four blocks of 8 bytes: the data stayed compressed.
        EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 32);
        GLint maxLevel = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        EXPECT_EQ(maxLevel, c.maxLevel);
        // Level 1 (4x4, one block) is the file's own, or made from the top.
        std::uint8_t level1[8] = {};
        // The buffer is exactly one DXT1 block, the whole of a 4x4 level.
        glGetCompressedTexImage(GL_TEXTURE_2D, 1, level1);
        if (c.level1Byte != 0) {
            EXPECT_EQ(level1[0], c.level1Byte);
        }
        // Also covers the case with no announced levels: reading a level 1 that did not exist in
        // compressed form would have raised an error.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Textures, EmbeddedTextureUploadsItsTexels)
{
    aiTexture embedded; // frees pcData itself
    embedded.mWidth = 2;
    // Not zero, which in assimp marks plain texels; zero would mean a compressed file held in
    // memory.
    embedded.mHeight = 1;
    embedded.pcData = new aiTexel[2]{{10, 20, 30, 40}, {50, 60, 70, 80}}; // b, g, r, a in memory
    const CTexture texture(embedded);
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    const std::vector<std::uint8_t> rgba = texels(texture.id, 2);
    // Red and blue change places on the way: the first texel, stored as 10, 20, 30, 40, reads back
    // as 30, 20, 10, 40.
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));
}

TEST_F(TexturesDeathTest, UnreadableFilesEndTheProgram)
{
    // The child process runs this test from the start and writes the files again itself. The
    // expected messages contain full paths, so the folder must get the same name in both
    // processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string twoChannels = png("greyalpha.png", 2, 2, 2);
    const std::string tooWide = png("toowide.png", TEXTURE_MAX_DIMENSION + 1, 1, 3);
    const std::string upperCase = folder.file("X.DDS");
    std::ofstream(upperCase) << "DDS not really";
    const std::string missingDds = folder.file("missing.dds");

    // The comma runs the routing first, and only in the child, so the parent's streams are
    // untouched. It also keeps CTexture(twoChannels) an expression; alone as a statement it would
    // declare a variable of that name.
    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(twoChannels)), ::testing::ExitedWithCode(1),
                "Unsupported number of channels in texture file: " + twoChannels);
    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(tooWide)), ::testing::ExitedWithCode(1),
                "Could not load texture file: " + tooWide);
    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(upperCase)), ::testing::ExitedWithCode(1),
                "Could not load texture file: " + upperCase);
    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(missingDds)), ::testing::ExitedWithCode(1),
                "Could not find texture file: " + missingDds);
}

// A checker of single texels seen from so far that each pixel spans several:
// sampled from the top level alone it breaks up into noise and moire, the mip
// chain averages it to an even grey. Neighbouring pixels on the cube tell
// the two apart.
TEST_F(Textures, DistantSurfaceIsAveragedNotAliased)
{
    constexpr int SIDE = 256;
    std::vector<std::uint8_t> checker;
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            // Every 2x2 group holds two white and two black texels, so level 1 and those below it
            // are already an even mid grey.
            const std::uint8_t value = (x + y) % 2 == 0 ? 255 : 0;
            checker.insert(checker.end(), {value, value, value});
        }
    test::writePng(folder.file("fine.png"), SIDE, SIDE, 3, checker);
    // Shared with the cube's material, so the filter change further down affects what the cube
    // samples.
    const auto texture = std::make_shared<CTexture>(folder.file("fine.png"));

    constexpr int WIDTH = 1280;
    constexpr int HEIGHT = 768;
    PostProcessingShaderPipeline pipeline(WIDTH, HEIGHT);
    // A black background lets the roughness measure tell the cube from its surroundings by
    // brightness alone.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    Geometry cube(test::cubeMesh(), std::make_shared<TextureMaterial>(getShader({}), glm::vec3(0.5f), glm::vec3(0.6f),
                                                                    glm::vec3(0.0f), 16.0f, texture));
    cube.rotation = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f));
    FPCamera camera;
    camera.position = {0.0f, 0.0f, 10.0f}; // a face spans about 50 pixels: five texels each
    camera.setAspectRatio(double(WIDTH) / HEIGHT);
    camera.setYawPitch(glm::pi<float>(), glm::pi<float>());
    const DirectionalLight sun;
    const PointLight lamp;

    // Mean difference between horizontal neighbours that both show the cube.
    auto roughness = [&] {
        setAllFrameUniforms(camera, sun, lamp);
        pipeline.begin();
        cube.draw();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, pipeline.framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        const std::vector<std::uint8_t> pixels = test::readPixelsRgba(WIDTH, HEIGHT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        double sum = 0.0;
        int pairs = 0;
        // Stopping one pixel early keeps the neighbour inside the buffer. The modulo skips the
        // last pixel of a row, such as index 1279, whose successor in memory starts the next row.
        // Red above 8 in both leaves out the background.
        for (std::size_t at = 0; at + 4 < pixels.size(); at += 4)
            if (pixels[at] > 8 && pixels[at + 4] > 8 && (at / 4 + 1) % WIDTH != 0) {
                sum += std::abs(int(pixels[at + 1]) - int(pixels[at + 5]));
                ++pairs;
            }
        EXPECT_GT(pairs, 1000) << "the cube is in view";
        // EXPECT_GT lets the function go on after a failure, so the maximum keeps an empty view
        // from dividing by zero.
        return sum / std::max(pairs, 1);
    };
    const double mipmapped = roughness();
    glBindTexture(GL_TEXTURE_2D, texture->id);
    // GL_LINEAR reads level 0 alone, so the second measurement draws the same cube from the same
    // texture without its mip chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Anisotropic filtering averages texels along the view even without mip
    // levels; the old sampling had none.
    if (GLEW_EXT_texture_filter_anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    const double topLevelOnly = roughness();
    EXPECT_LT(mipmapped * 4.0, topLevelOnly) << mipmapped << " against " << topLevelOnly;
    // The clear colour belongs to the GL context and outlives this test, so black must not stay
    // behind.
    glClearColor(0.85f, 0.9f, 1.0f, 1.0f);
}
