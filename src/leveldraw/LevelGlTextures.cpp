#include "leveldraw/LevelGlTextures.h"

#include "framework/Dds.h"
#include "framework/ImageDecode.h"
#include "level/TreePath.h"
#include "render/CTexture.h"

#include <assimp/scene.h>

#include <filesystem>
#include <vector>

namespace velorun {

std::shared_ptr<CTexture> LevelGlTextures::fromFile(const std::string& file, std::string* problem)
{
    const std::filesystem::path resolved = resolvedPath(file);
    const std::string key = resolved.empty() ? file : resolved.string();
    if (const auto found = files.find(key); found != files.end())
        return found->second;

    // Without problem, a file that cannot be read or sized is left to
    // CTexture, which ends the program with its message (a DDS file: which
    // says why and leaves the texture empty).
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
    std::string error;
    const bool read = weighed.readFile(file, bytes, error);
    if (read && !hasDdsSuffix(file) && readImageSize(bytes, width, height, error))
        weighed.weigh(file, width, height);
    std::shared_ptr<CTexture>& texture = files[key];
    if (problem == nullptr || (read && hasDdsSuffix(file))) {
        texture = std::make_shared<CTexture>(file, bytes);
        return texture;
    }
    DecodedImage image;
    int channels = 0;
    if (!read || !decodeImage(bytes, image, channels, error))
        *problem = error;
    else if (std::string unsupported = channelsProblem(channels); !unsupported.empty())
        *problem = std::move(unsupported);
    else
        texture = std::make_shared<CTexture>(file, image, channels);
    return texture;
}

std::shared_ptr<CTexture> LevelGlTextures::embedded(const aiScene& scene, int index)
{
    std::shared_ptr<CTexture>& texture = embeddedTextures[index];
    if (!texture)
        texture = std::make_shared<CTexture>(*scene.mTextures[index]);
    return texture;
}

} // namespace velorun
