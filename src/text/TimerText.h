#pragma once
// The HUD timer: time since the process started, frozen at the finish time
// once the run is finished, as "mm:ss.mmm". Minutes are not wrapped, so a run
// of more than 99 minutes shows three digits.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velorun {

class Game;

// elapsedTicks (100 ns ticks) as minutes:seconds.milliseconds, truncated to
// whole milliseconds: 70'420'000 ticks -> "00:07.042".
std::string formatTimerText(int64_t elapsedTicks);

// The whole milliseconds a run time shows, wherever it is shown (the HUD's
// timer, PB and finish difference, kept runs, velorun-sim): truncated like
// the timer, after rounding to the timer's 100 ns ticks, so that a time
// computed as 0.99999999 s still reads 1.000.
int64_t runMilliseconds(double seconds);

// A run time in seconds as the timer shows it: "00:15.983".
std::string formatRunTime(double seconds);

// A run against a best, from the two times' shown milliseconds, so the
// three numbers on screen add up; always signed: "+0.412", "-1.250".
std::string formatTimeDifference(int64_t milliseconds);

// What the HUD says of a watched run: that it is one, its file's name, how
// far it has been played (by its steps; never 100% before the last one) and
// its whole length (a run file may hold hours), then the speed when not 1x
// and whether it is paused: "REPLAY level.vrun 41% of 00:14.253 2x PAUSED".
struct ReplayStatus {
    std::string name;
    std::size_t stepsPlayed = 0;
    std::size_t steps = 0;
    double seconds = 0.0;
    double speed = 1.0;
    bool paused = false;
};
std::string formatReplayStatus(const ReplayStatus& status);

// The clock reading the timer shows: the finish time once finished, else now.
int64_t timerReading(bool finished, int64_t finishTicks, int64_t nowTicks);

// This frame's timer text for the game, counted from startTime (Clock.h).
std::string currentTimerText(const Game& game);

} // namespace velorun
