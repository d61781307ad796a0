#pragma once
// The checks a submitted run file passes before it is stored: those that
// need no replay. A file is refused when it is damaged (its own checksum),
// not a run file of the fixed tick (version 2 at the game's tick length,
// exactly), recorded on a level the board does not hold, or one that never
// reached the goal. Whether it really reached it is the replay's to say.
#include "run/RunFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velorun::board {

// The largest run the board takes: a version 2 file of the most ticks a run
// file may hold. Bodies beyond it are refused before they are read.
constexpr std::size_t BOARD_RUN_MAX_BYTES = 68 + 9 * std::size_t{RUN_FILE_MAX_TICKS};

struct Admission {
    int status = 0;    // 0: admitted; else the HTTP status of the refusal
    std::string error; // one line, for the client
    RunFile run;       // admitted: the decoded file
};

// levelKnown: whether a level of this checksum (16 hex digits) is on the board.
Admission admitRun(const std::vector<uint8_t>& bytes, const std::function<bool(const std::string&)>& levelKnown);

} // namespace velorun::board
