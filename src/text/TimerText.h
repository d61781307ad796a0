#pragma once
// The HUD timer: time since the process started, frozen at the finish time
// once the run is finished, as "mm:ss.mmm". Minutes are not wrapped, so a run
// of more than 99 minutes shows three digits.
#include <cstdint>
#include <string>

namespace velorun {

class Game;

// elapsedTicks (100 ns ticks) as minutes:seconds.milliseconds, truncated to
// whole milliseconds: 70'420'000 ticks -> "00:07.042".
std::string formatTimerText(int64_t elapsedTicks);

// A run time against a best, in seconds with whole milliseconds, truncated
// like the timer and always signed: "+0.412", "-1.250".
std::string formatTimeDifference(double difference);

// The clock reading the timer shows: the finish time once finished, else now.
int64_t timerReading(bool finished, int64_t finishTicks, int64_t nowTicks);

// This frame's timer text for the game, counted from startTime (Clock.h).
std::string currentTimerText(const Game& game);

} // namespace velorun
