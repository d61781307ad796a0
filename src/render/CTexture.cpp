#include "CTexture.h"

#include "framework/AssetPath.h"
#include "framework/Dds.h"
#include "framework/Fatal.h"

#include <assimp/texture.h>
#include <iostream>
#include <vector>

namespace velorun {

namespace {

void setSampling()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

} // namespace

bool hasDdsSuffix(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".dds") == 0;
}

CTexture::CTexture(const std::string& path)
{
    if (hasDdsSuffix(path)) {
        loadDds(path);
        return;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readImageFile(path, bytes, error))
        fatalExit("Could not load texture file: " + path);
    loadDecoded(path, bytes);
}

CTexture::CTexture(const std::string& path, std::span<const unsigned char> fileBytes)
{
    loadDecoded(path, fileBytes);
}

CTexture::CTexture(const aiTexture& embedded)
{
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(embedded.mWidth), GLsizei(embedded.mHeight), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, embedded.pcData);
    setSampling();
}

void CTexture::bind(GLuint unit) const
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, id);
}

void CTexture::loadDds(const std::string& path)
{
    const DdsImage image = loadDdsImage(findTextureFile(path));
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // An empty image uploads nothing: the texture stays incomplete.
    if (!image.empty()) {
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, image.format, GLsizei(image.width), GLsizei(image.height), 0,
                               GLsizei(image.size), image.data.get());
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    setSampling();
}

void CTexture::loadDecoded(const std::string& path, std::span<const unsigned char> fileBytes)
{
    DecodedImage image;
    int channels = 0;
    std::string error;
    if (!decodeImage(fileBytes, image, channels, error))
        fatalExit("Could not load texture file: " + path);

    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    setSampling();
    GLint internalFormat = GL_RGBA;
    switch (channels) {
    case 4:
        break;
    case 3:
        internalFormat = GL_RGB;
        break;
    case 1:
        std::cerr << "Warning: Texture file " << path
                  << " has only one channel, we don't support this. Loading as fallback red texture." << std::endl;
        internalFormat = GL_RED;
        break;
    default:
        fatalExit("Unsupported number of channels in texture file: " + path);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace velorun
