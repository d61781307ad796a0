#pragma once
// A board's time. Every time the board shows comes from boardSeconds, the
// game's own rule (RunClock.h): from the run's first move to its finish. The
// physics its boards belong to is the game's (run/PhysicsVersion.h).
#include <cstdint>
#include <string>

namespace velorun::board {

// The run's time as the game times it, from its start tick (its first
// move), its finish tick and the fraction of that tick, at the game's tick
// length.
double boardSeconds(int64_t startTick, int64_t finishTick, double fraction);
// The same in the game's own digits: "00:13.570".
std::string boardTimeText(int64_t startTick, int64_t finishTick, double fraction);
// Unix milliseconds as UTC, "2027-01-02T13:46:22Z".
std::string utcText(int64_t unixMs);
int64_t unixMsNow();

} // namespace velorun::board
