#pragma once
// What the board's tests share: run files made to order, and the shipped
// courses' reference runs.
#include "run/RunFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velorun::board::testing {

// A version 2 run of `ticks` idle ticks on the level, recorded as finishing
// at finishTick + fraction (its bytes differ with every argument).
RunFile madeRun(uint64_t levelChecksum, int64_t finishTick, float fraction, std::size_t ticks = 16);
std::vector<uint8_t> madeRunBytes(uint64_t levelChecksum, int64_t finishTick, float fraction, std::size_t ticks = 16);

std::filesystem::path sourceRoot();
std::vector<uint8_t> readBytes(const std::filesystem::path& path);

} // namespace velorun::board::testing
