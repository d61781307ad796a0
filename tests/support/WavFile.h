#pragma once
// A small reader of WAV files as OpenAL Soft's wave-file output writes them:
// RIFF/WAVE with 16-bit integer or 32-bit float samples (plain or in the
// extensible format), any number of channels. Enough to check what the game
// played, no more.
#include <string>
#include <vector>

namespace velorun::test {

struct WavFile {
    int rate = 0;         // samples per second per channel
    int channels = 0;
    std::vector<float> mono; // the channels averaged, in [-1, 1]
};

// False with the reason when the file cannot be read as such a WAV file.
bool readWavFile(const std::string& path, WavFile& wav, std::string& problem);

} // namespace velorun::test
