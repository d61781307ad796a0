#include "GLContext.h"
#include "RenderTestSupport.h"
#include "framework/Dds.h"
#include "render/CTexture.h"

#include <assimp/texture.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace velorun;

namespace {

class Textures : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(test::glContext(), nullptr); }

    std::string png(const std::string& name, int width, int height, int channels)
    {
        std::vector<std::uint8_t> pixels(std::size_t(width * height * channels));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = std::uint8_t(17 + 40 * i);
        test::writePng(folder.file(name), width, height, channels, pixels);
        return folder.file(name);
    }

    test::TempFolder folder;
};

using TexturesDeathTest = Textures;

GLint levelParameter(GLuint texture, GLenum parameter)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    return value;
}

std::vector<std::uint8_t> texels(GLuint texture, int count)
{
    std::vector<std::uint8_t> rgba(std::size_t(count) * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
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
        EXPECT_EQ(rgba[0], 17);
        EXPECT_EQ(rgba[1], std::uint8_t(17 + 40));
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_REPEAT);
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, GL_LINEAR);
    }
}

TEST_F(Textures, GreyImageLoadsAsRedWithAWarning)
{
    const std::string path = png("grey.png", 2, 2, 1);
    ::testing::internal::CaptureStderr();
    const CTexture texture(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Texture file " + path
                  + " has only one channel, we don't support this. Loading as fallback red texture.\n");
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GL_RED);
    const std::vector<std::uint8_t> rgba = texels(texture.id, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rgba[std::size_t(i) * 4], std::uint8_t(17 + 40 * i));
        EXPECT_EQ(rgba[std::size_t(i) * 4 + 1], 0);
    }
}

TEST_F(Textures, ImageAtTheDimensionLimitLoads)
{
    const CTexture texture(png("wide.png", TEXTURE_MAX_DIMENSION, 1, 3));
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_WIDTH), TEXTURE_MAX_DIMENSION);
}

TEST_F(Textures, DdsFileUploadsItsTopLevel)
{
    std::vector<std::uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    bytes[4] = 124;
    bytes[4 + 8] = 8; // height
    bytes[4 + 12] = 8; // width
    bytes[4 + 76] = 0x4; // FourCC
    std::memcpy(bytes.data() + 4 + 80, "DXT1", 4);
    bytes.resize(128 + 32, 0xAA);
    const std::string path = folder.file("t.dds");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const CTexture texture(path);
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GLint(DDS_GL_DXT1));
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 32);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Textures, EmbeddedTextureUploadsItsTexels)
{
    aiTexture embedded; // frees pcData itself
    embedded.mWidth = 2;
    embedded.mHeight = 1;
    embedded.pcData = new aiTexel[2]{{10, 20, 30, 40}, {50, 60, 70, 80}}; // b, g, r, a in memory
    const CTexture texture(embedded);
    EXPECT_EQ(levelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    const std::vector<std::uint8_t> rgba = texels(texture.id, 2);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(TexturesDeathTest, UnreadableFilesEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string twoChannels = png("greyalpha.png", 2, 2, 2);
    const std::string tooWide = png("toowide.png", TEXTURE_MAX_DIMENSION + 1, 1, 3);
    const std::string upperCase = folder.file("X.DDS");
    std::ofstream(upperCase) << "DDS not really";
    const std::string missingDds = folder.file("missing.dds");

    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(twoChannels)), ::testing::ExitedWithCode(1),
                "Unsupported number of channels in texture file: " + twoChannels);
    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(tooWide)), ::testing::ExitedWithCode(1),
                "Could not load texture file: " + tooWide);
    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(upperCase)), ::testing::ExitedWithCode(1),
                "Could not load texture file: " + upperCase);
    EXPECT_EXIT((test::routeConsoleFatalToStderr(), CTexture(missingDds)), ::testing::ExitedWithCode(1),
                "Could not find texture file: " + missingDds);
}
