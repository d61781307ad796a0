#pragma once
// The GL textures of one level load. A file or embedded texture named by
// several objects is decoded once and shared (keyed by the file's resolved
// path); each file is weighed against the level's budgets (LevelTextures)
// before it is decoded.
#include "level/LevelTextures.h"

#include <map>
#include <memory>
#include <string>

struct aiScene;

namespace velorun {

class CTexture;

class LevelGlTextures {
public:
    // budget and files as LevelTextures takes them.
    explicit LevelGlTextures(ReadBudget* budget = nullptr, LevelFiles* files = nullptr) : weighed(budget, files) {}

    // The texture of a file found by the texture lookup. Throws
    // std::runtime_error, one line naming the file and the budget, when its
    // declared size would take the level over the pixel budget, or its bytes
    // the level's files over theirs. A file that cannot be read or decoded,
    // or has a number of channels the game does not draw: without problem,
    // ends the program as CTexture does (the shipped level at start-up);
    // with it, null and why in problem, one line without the file's name,
    // the first time the file is asked for (null and no line after).
    std::shared_ptr<CTexture> fromFile(const std::string& file, std::string* problem = nullptr);
    // Embedded texture index of the scene (found by findEmbeddedTexture).
    std::shared_ptr<CTexture> embedded(const aiScene& scene, int index);

    std::uint64_t decodedPixels() const { return weighed.decodedPixels(); }

private:
    LevelTextures weighed;
    std::map<std::string, std::shared_ptr<CTexture>> files; // by resolved path; null: it could not be used
    std::map<int, std::shared_ptr<CTexture>> embeddedTextures;
};

} // namespace velorun
