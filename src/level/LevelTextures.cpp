#include "level/LevelTextures.h"

#include "level/TreePath.h"
#include "render/CTexture.h"
#include "render/ImageDecode.h"

#include <assimp/scene.h>

#include <stdexcept>
#include <vector>

namespace velorun {

std::shared_ptr<CTexture> LevelTextures::fromFile(const std::string& file)
{
    const std::filesystem::path resolved = resolvedPath(file);
    const std::string key = resolved.empty() ? file : resolved.string();
    if (const auto found = files.find(key); found != files.end())
        return found->second;

    std::shared_ptr<CTexture> texture;
    if (hasDdsSuffix(file)) {
        texture = std::make_shared<CTexture>(file);
    } else {
        // A file that cannot be read or sized is left to CTexture, which ends
        // the program with its message.
        std::vector<unsigned char> bytes;
        int width = 0;
        int height = 0;
        std::string error;
        if (readImageFile(file, bytes, error) && readImageSize(bytes, width, height, error)) {
            const std::uint64_t total = pixels + std::uint64_t(width) * std::uint64_t(height);
            if (total > LEVEL_TEXTURE_PIXEL_BUDGET)
                throw std::runtime_error("its texture " + file + " (" + std::to_string(width) + "x"
                                         + std::to_string(height) + ") takes the level's textures to "
                                         + std::to_string(total) + " pixels, over the budget of "
                                         + std::to_string(LEVEL_TEXTURE_PIXEL_BUDGET));
            pixels = total;
        }
        texture = std::make_shared<CTexture>(file, bytes);
    }
    files.emplace(key, texture);
    return texture;
}

std::shared_ptr<CTexture> LevelTextures::embedded(const aiScene& scene, int index)
{
    std::shared_ptr<CTexture>& texture = embeddedTextures[index];
    if (!texture)
        texture = std::make_shared<CTexture>(*scene.mTextures[index]);
    return texture;
}

} // namespace velorun
