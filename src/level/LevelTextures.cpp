/*
 * Answers whether a level's texture files can be drawn while keeping running totals across them. A
 * check goes from the cached answer to reading the bytes, then the declared size, then the pixel
 * total, and only then to decoding. Going over a budget is thrown as std::runtime_error, which
 * check turns into its answer while direct callers of readFile or weigh receive it.
 */
#include "level/LevelTextures.h"

#include "framework/Dds.h"
#include "framework/ImageDecode.h"
#include "framework/ReadBudget.h"
#include "level/LevelFiles.h"
#include "level/TreePath.h"

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace velorun {

bool LevelTextures::readFile(const std::string& file, std::vector<unsigned char>& bytes, std::string& error)
{
    const bool read = snapshot != nullptr ? imageFileBytes(snapshot->read(file, TEXTURE_FILE_MAX_BYTES), bytes, error)
                                          : readImageFile(file, bytes, error);
    if (!read)
        return false;
    // Charged after the read, since the size is only known then; a refusal throws, so false always
    // means the file could not be read.
    if (fileBudget != nullptr && !fileBudget->charge("its texture " + file, bytes.size()))
        throw std::runtime_error(fileBudget->problem());
    return true;
}

void LevelTextures::weigh(const std::string& file, int width, int height)
{
    const std::uint64_t total = pixels + std::uint64_t(width) * std::uint64_t(height);
    if (total > LEVEL_TEXTURE_PIXEL_BUDGET)
        throw std::runtime_error("its texture " + file + " (" + std::to_string(width) + "x" + std::to_string(height)
                                 + ") takes the level's textures to " + std::to_string(total)
                                 + " pixels, over the budget of " + std::to_string(LEVEL_TEXTURE_PIXEL_BUDGET));
    // Stored only once accepted, so a refused image leaves the total alone and a smaller one may
    // still fit. Exactly 33554432 pixels pass; one more throws.
    pixels = total;
}

std::string LevelTextures::check(const std::string& file)
{
    const std::filesystem::path resolved = resolvedPath(file);
    // A path that does not resolve is cached under the name as given.
    const std::string key = resolved.empty() ? file : resolved.string();
    const auto [known, added] = checked.try_emplace(key);
    if (!added)
        return known->second;
    // A reference into the map, so each return below also leaves its answer cached for the next
    // call.
    std::string& problem = known->second;
    std::vector<unsigned char> bytes;
    int width = 0;
    int height = 0;
    std::string error;
    DecodedImage image;
    int channels = 0;
    try {
        if (!readFile(file, bytes, error)) {
            problem = "cannot be used: " + error;
            return problem;
        }
        if (hasDdsSuffix(file)) {
            // The DDS reader says why on standard output, naming the file;
            // the game then draws the object with an incomplete texture.
            // Here the answer is the problem line instead.
            std::ostringstream said;
            std::streambuf* const console = std::cout.rdbuf(said.rdbuf());
            const DdsImage dds = decodeDdsImage(bytes, file);
            std::cout.rdbuf(console);
            if (dds.empty())
                problem = "is not a DXT1, DXT3 or DXT5 DDS file the game can read";
            return problem;
        }
        if (!readImageSize(bytes, width, height, error)) {
            problem = "cannot be used: " + error;
            return problem;
        }
        weigh(file, width, height);
    } catch (const std::runtime_error& overBudget) {
        problem = overBudget.what();
        return problem;
    }
    // The pixels are already counted here, and stay counted even if decoding fails or the channel
    // count is refused.
    if (!decodeImage(bytes, image, channels, error))
        problem = "cannot be decoded: " + error;
    else if (channels == 1)
        problem = "has one channel: the game draws it as a red texture";
    else if (channels != 3 && channels != 4)
        problem = "has " + std::to_string(channels)
                  + " channels (only 3 or 4 are supported): a level you play draws the object untextured, with a line "
                    "saying why; only the shipped level stops the game at start-up";
    return problem;
}

} // namespace velorun
