#pragma once
// A run's time as the player reads it: whole milliseconds, wherever it is
// shown (the HUD's timer, PB and finish difference, kept runs, velorun-sim),
// and the differences between two such times, so that the numbers on screen
// add up.
#include <cstdint>
#include <optional>
#include <string>

namespace velorun {

// One millisecond in the timer's 100 ns clock ticks.
constexpr int64_t CLOCK_TICKS_PER_MILLISECOND = 10'000;

// Truncated like the timer, after rounding to the timer's 100 ns ticks, so
// that a time computed as 0.99999999 s still reads 1.000. Not finite: 0.
int64_t runMilliseconds(double seconds);

// elapsedTicks (100 ns ticks) as minutes:seconds.milliseconds, truncated to
// whole milliseconds: 70'420'000 ticks -> "00:07.042". Minutes are not
// wrapped, so a run of more than 99 minutes shows three digits.
std::string formatTimerText(int64_t elapsedTicks);

// A run time in seconds as the timer shows it: "00:15.983".
std::string formatRunTime(double seconds);

// A time against a best one (a run's finish, a split), from the two times'
// shown milliseconds: negative when ahead.
int64_t shownDifference(double seconds, double bestSeconds);

// Such a difference, always signed: "+0.412", "-1.250".
std::string formatTimeDifference(int64_t milliseconds);

// A checkpoint reached: its number (from 1), the run's time there (seconds),
// and that time against the best's at the same checkpoint (shownDifference;
// none: no best, or a best without that split).
struct SplitMark {
    int number = 0;
    double time = 0.0;
    std::optional<int64_t> difference;
};

} // namespace velorun
