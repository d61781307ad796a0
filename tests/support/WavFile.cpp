/*
 * Loads a whole WAV file into memory and walks its chunks from offset 12, taking the sample format
 * from the fmt chunk and then averaging the channels of the data chunk into mono. The fmt chunk
 * has to come first: format and bits start at 0, and a data chunk met with those values is
 * refused. The first data chunk ends the walk, whether its samples are accepted or not. On failure
 * the reason is in problem, and wav may already hold the channels and rate.
 */
#include "WavFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velorun::test {

namespace {

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

uint32_t le32(const unsigned char* p)
{
    // The top byte is widened before the shift because 0x80 << 24 does not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

bool readWavFile(const std::string& path, WavFile& wav, std::string& problem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot be opened";
        return false;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        problem = "not a RIFF/WAVE file";
        return false;
    }
    uint16_t format = 0;
    uint16_t bits = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        // A writer stopped before it could close the file leaves the data
        // chunk's size unwritten: what is there is taken.
        const std::size_t size = std::min<std::size_t>(le32(chunk + 4), bytes.size() - at - 8);
        const unsigned char* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = le16(body);
            wav.channels = le16(body + 2);
            wav.rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
            if (format == FORMAT_EXTENSIBLE && size >= 26)
                format = le16(body + 24); // the sub-format GUID's first word
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            const bool pcm16 = format == FORMAT_PCM && bits == 16;
            const bool float32 = format == FORMAT_FLOAT && bits == 32;
            if (!(pcm16 || float32) || wav.channels < 1 || wav.rate < 1) {
                problem = "not 16-bit integer or 32-bit float samples (format " + std::to_string(format) + ", " +
                          std::to_string(bits) + " bits)";
                return false;
            }
            // With stereo 16-bit samples a frame is 2 * 2 = 4 bytes; the division below drops an
            // incomplete last frame.
            const std::size_t frameBytes = static_cast<std::size_t>(wav.channels) * (bits / 8);
            wav.mono.resize(size / frameBytes);
            for (std::size_t frame = 0; frame < wav.mono.size(); ++frame) {
                float sum = 0.0f;
                for (int c = 0; c < wav.channels; ++c) {
                    const unsigned char* sample = body + frame * frameBytes + static_cast<std::size_t>(c) * (bits / 8);
                    if (pcm16) {
                        // The int16_t cast restores the sign, so 0x8000 becomes -32768 and then
                        // exactly -1.0.
                        sum += static_cast<float>(static_cast<int16_t>(le16(sample))) / 32768.0f;
                    } else {
                        const uint32_t word = le32(sample);
                        float value = 0.0f;
                        // Copying the bits reinterprets the word as a float without breaking the
                        // aliasing rules.
                        std::memcpy(&value, &word, sizeof value);
                        sum += value;
                    }
                }
                wav.mono[frame] = sum / static_cast<float>(wav.channels);
            }
            return true;
        }
        // Chunks are padded to an even length that their size leaves out: a 5-byte body moves the
        // walk on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    problem = "has no data chunk";
    return false;
}

} // namespace velorun::test
