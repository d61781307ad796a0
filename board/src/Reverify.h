#pragma once
// After a change of the game's physics, a board's verified runs are played
// again with this build: those that still end as recorded move with the
// board to the new physics; the rest stay on the old physics' board, kept
// beside it, retired, never deleted.
#include "BoardStore.h"
#include "Verifier.h"

#include <optional>
#include <string>

namespace velorun::board {

struct Reverified {
    int64_t kept = 0;  // still as recorded: on the board of the new physics
    int64_t stale = 0; // left on the retired board
    int64_t retiredBoard = 0;
};

// Replays every verified run of the level's board in this process's world
// (the level is loaded here: one level per process) and moves the board to
// physics. None, with a line in problem, when the level cannot be loaded;
// then nothing is changed.
std::optional<Reverified> reverifyBoard(BoardStore& store, const std::string& storeFolder, const LevelRecord& level,
                                        int64_t physics, const ReplayLimits& limits, std::string& problem);

} // namespace velorun::board
