#pragma once
// The textures of one level load. A file or embedded texture named by several
// objects is decoded once and shared (keyed by the file's resolved path), and
// the decoded images of a level together hold at most
// LEVEL_TEXTURE_PIXEL_BUDGET pixels: a level file must not be able to exhaust
// memory by naming a few small, highly compressed or lying images many times.
// The size an image declares is weighed before it is decoded. With a budget,
// each texture file's bytes also count against the level's files together
// (DDS files included), once per resolved path.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct aiScene;

namespace velorun {

class CTexture;
class LevelFiles;
class ReadBudget;

// Decoded pixels (PNG, JPEG, TGA, BMP) of all of a level's texture files:
// eight 2048x2048 images, or one of 8192x4096. DDS data stays compressed, no
// larger than its file, and is not counted.
constexpr std::uint64_t LEVEL_TEXTURE_PIXEL_BUDGET = std::uint64_t(32) * 1024 * 1024;

class LevelTextures {
public:
    // budget and files, when given, must outlive this; files is the load's
    // snapshot texture files are read through (else they are read anew).
    explicit LevelTextures(ReadBudget* budget = nullptr, LevelFiles* files = nullptr)
        : fileBudget(budget), snapshot(files)
    {
    }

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

    // What fromFile would make of the file, without GL and without ending
    // the program, for a level checker: "" when it loads as a texture, else
    // one line saying why not (it cannot be read or decoded, its kind or
    // channel count is not supported, it is over a size limit or takes the
    // level over the pixel budget). Weighs the file into the same budget,
    // once per resolved path.
    std::string check(const std::string& file);

    std::uint64_t decodedPixels() const { return pixels; }

private:
    // Adds an image to the budget; throws fromFile's budget error when it goes over.
    void weigh(const std::string& file, int width, int height);
    // Reads a texture file and counts its bytes in the level's budget
    // (throws as weigh does); false with error when it cannot be read.
    bool readFile(const std::string& file, std::vector<unsigned char>& bytes, std::string& error);

    ReadBudget* fileBudget = nullptr;
    LevelFiles* snapshot = nullptr;
    std::map<std::string, std::shared_ptr<CTexture>> files; // by resolved path; null: it could not be used
    std::map<int, std::shared_ptr<CTexture>> embeddedTextures;
    std::map<std::string, std::string> checked; // by resolved path: check's answer
    std::uint64_t pixels = 0;
};

} // namespace velorun
