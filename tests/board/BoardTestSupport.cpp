/*
 * Builds run files in memory, encodes them to the bytes a player would submit, and reads files
 * from disk for comparison.
 */
#include "BoardTestSupport.h"

#include <fstream>
#include <iterator>

namespace velorun::board::testing {

RunFile madeRun(uint64_t levelChecksum, int64_t finishTick, float fraction, std::size_t ticks)
{
    RunFile run;
    run.levelChecksum = levelChecksum;
    // The finish tick must lie inside the run, so a small count is raised: finishing at 100 with
    // the default 16 gives 101 ticks.
    run.ticks.assign(std::max<std::size_t>(ticks, static_cast<std::size_t>(finishTick + 1)), RunTick{});
    run.recorded.finishTick = finishTick;
    run.recorded.finishFraction = fraction;
    return run;
}

std::vector<uint8_t> madeRunBytes(uint64_t levelChecksum, int64_t finishTick, float fraction, std::size_t ticks)
{
    return encodeRunFile(madeRun(levelChecksum, finishTick, fraction, ticks));
}

std::filesystem::path sourceRoot() { return VELORUN_SOURCE_ROOT; }

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace velorun::board::testing
