#pragma once
// The texture files of one level load, weighed without decoding them for
// drawing: the decoded images of a level together hold at most
// LEVEL_TEXTURE_PIXEL_BUDGET pixels, so a level file must not be able to
// exhaust memory by naming a few small, highly compressed or lying images
// many times. The size an image declares is weighed before it is decoded.
// With a budget, each texture file's bytes also count against the level's
// files together (DDS files included). The level checker asks here whether a
// file can be drawn; the drawn level (LevelGlTextures) weighs its textures
// through here too.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velorun {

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

    // What the drawn level would make of the file, without GL and without
    // ending the program, for a level checker: "" when it loads as a
    // texture, else one line saying why not (it cannot be read or decoded,
    // its kind or channel count is not supported, it is over a size limit
    // or takes the level over the pixel budget). Weighs the file into the
    // same budget, once per resolved path.
    std::string check(const std::string& file);

    // Reads a texture file and counts its bytes in the level's budget
    // (throws as weigh does); false with error when it cannot be read.
    bool readFile(const std::string& file, std::vector<unsigned char>& bytes, std::string& error);
    // Adds an image to the budget. Throws std::runtime_error, one line
    // naming the file and the budget, when its declared size would take the
    // level over the pixel budget (or, from readFile, its bytes the level's
    // files over theirs).
    void weigh(const std::string& file, int width, int height);

    std::uint64_t decodedPixels() const { return pixels; }

private:
    ReadBudget* fileBudget = nullptr;
    LevelFiles* snapshot = nullptr;
    std::map<std::string, std::string> checked; // by resolved path: check's answer
    std::uint64_t pixels = 0;
};

} // namespace velorun
