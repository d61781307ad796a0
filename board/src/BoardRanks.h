#pragma once
// A board's ranks, counted rather than stored. Each best of a board is
// counted by the whole ticks of its time at four scales (table
// board_counts, kept by triggers in the transaction of every change of a
// best): the bests faster than a time are a sum of at most 64 counts at
// each scale plus an index count inside the time's own tick, and
// the line at any offset is found by walking the counts down to its tick,
// then a short scan of the board's index from there. Nothing written for a
// new best touches another run's row.
//
//   const int64_t total = boardTotal(db, level);
//   const std::vector<BoardEntry> page = boardPageAt(db, level, 500'000, 50);
#include "BoardStore.h"

namespace velorun::board {

// How many bests the board holds.
int64_t boardTotal(Database& db, int64_t level);
// A page of the board from its offset-th line (0 first), ranked.
std::vector<BoardEntry> boardPageAt(Database& db, int64_t level, int64_t offset, int64_t limit);
// The board's first line (rank 1), or none on an empty board.
std::optional<BoardEntry> boardFirst(Database& db, int64_t level);
// The lines around the player's best (`reach` above and below), ranked;
// none when the player has no best on the board.
std::optional<std::vector<BoardEntry>> boardAroundPlayer(Database& db, int64_t level, int64_t player, int64_t reach);

// The board's order: the ticks from the first move to the finish, exactly
// (not rounded milliseconds), then the fraction of the finishing tick,
// then the submission; the board's index is built on the same expression.
extern const char* const BOARD_ORDER;

} // namespace velorun::board
