#include "CTexture.h"

#include "framework/AssetPath.h"
#include "framework/Fatal.h"
#include "framework/PrintableText.h"

#include <assimp/texture.h>
#include <algorithm>
#include <iostream>
#include <vector>

namespace velorun {

namespace {

// Beyond this, sharper grazing floors cost more than they show.
constexpr GLfloat MAX_ANISOTROPY = 8.0f;

// A renderer that draws on the processor pays for every texel it reads:
// llvmpipe's anisotropic filtering, measured on the shipped level's spawn
// view, doubles the scene's cost. There trilinear filtering alone is used.
bool drawsOnTheProcessor()
{
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr)
        return false;
    const std::string name(renderer);
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos
        || name.find("SwiftShader") != std::string::npos;
}

GLfloat anisotropy()
{
    if (!(GLEW_EXT_texture_filter_anisotropic || GLEW_ARB_texture_filter_anisotropic) || drawsOnTheProcessor())
        return 1.0f;
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    return std::min(largest, MAX_ANISOTROPY);
}

// Trilinear minification keeps floors and lava from crawling at a distance;
// anisotropic filtering, where the driver has it at a fair cost, keeps them
// sharp at a grazing angle too. Needs every level of the bound texture in
// place.
void setMipmappedSampling()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    static const GLfloat chosen = anisotropy();
    if (chosen > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, chosen);
}

} // namespace

CTexture::~CTexture()
{
    glDeleteTextures(1, &id);
}

CTexture::CTexture(const std::string& path)
{
    if (hasDdsSuffix(path)) {
        loadDds(loadDdsImage(findTextureFile(path)));
        return;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readImageFile(path, bytes, error))
        fatalExit("Could not load texture file: " + printableText(path));
    loadDecoded(path, bytes);
}

CTexture::CTexture(const std::string& path, std::span<const unsigned char> fileBytes)
{
    if (hasDdsSuffix(path))
        loadDds(decodeDdsImage(fileBytes, path));
    else
        loadDecoded(path, fileBytes);
}

CTexture::CTexture(const std::string& path, const DecodedImage& image, int channels)
{
    upload(path, image, channels);
}

CTexture::CTexture(const aiTexture& embedded)
{
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Assimp's texels are b, g, r, a in memory.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(embedded.mWidth), GLsizei(embedded.mHeight), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, embedded.pcData);
    glGenerateMipmap(GL_TEXTURE_2D);
    setMipmappedSampling();
}

void CTexture::bind(GLuint unit) const
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
}

void CTexture::loadDds(const DdsImage& image)
{
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // An empty image uploads nothing: the texture stays incomplete.
    if (!image.empty()) {
        for (std::size_t level = 0; level < image.levels.size(); ++level) {
            const DdsLevel& at = image.levels[level];
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), image.format, GLsizei(at.width),
                                   GLsizei(at.height), 0, GLsizei(at.size), image.data.get() + at.offset);
        }
        // A file's own levels are used as they are, and a chain it stops
        // early ends there; a file without levels gets them made.
        if (image.levels.size() > 1)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(image.levels.size() - 1));
        else
            glGenerateMipmap(GL_TEXTURE_2D);
    }
    setMipmappedSampling();
}

void CTexture::loadDecoded(const std::string& path, std::span<const unsigned char> fileBytes)
{
    DecodedImage image;
    int channels = 0;
    std::string error;
    if (!decodeImage(fileBytes, image, channels, error))
        fatalExit("Could not load texture file: " + printableText(path));
    upload(path, image, channels);
}

void CTexture::upload(const std::string& path, const DecodedImage& image, int channels)
{
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    GLint internalFormat = GL_RGBA;
    switch (channels) {
    case 4:
        break;
    case 3:
        internalFormat = GL_RGB;
        break;
    case 1:
        std::cerr << "Warning: Texture file " << printableText(path)
                  << " has only one channel, we don't support this. Loading as fallback red texture." << std::endl;
        internalFormat = GL_RED;
        break;
    default:
        fatalExit("Unsupported number of channels in texture file: " + printableText(path));
    }
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    setMipmappedSampling();
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace velorun
