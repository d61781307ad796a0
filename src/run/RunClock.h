#pragma once
// When a run's clock starts: at the first tick in which A, D or Space is
// pressed, the first move. The view may be turned freely before it, since
// every run starts looking down and must level the view first; counting
// from tick 0 would let a mouse that turns further per pixel start the
// course earlier, so the time would depend on the mouse rather than on play.
// A run with no such tick (up to its finish) counts from tick 0.
//
// The rule is read from the inputs a run file already holds, so every kept
// run, best and reference run is timed by it alike: runTime (RunFile.h) for
// a file, RunClock for a run being played, tick by tick. A version 1 run
// follows the same rule over its frames.
#include "run/RunFile.h"

#include <cstdint>
#include <optional>

namespace velorun {

// The keys that start the clock: a strafe or a jump (held or tapped).
constexpr uint8_t RUN_CLOCK_KEYS = RUN_KEY_A | RUN_KEY_D | RUN_KEY_SPACE | RUN_KEY_SPACE_PRESSED;

bool startsTheClock(uint8_t keys);

// The tick (a version 1 run: the frame) the run's clock starts at: the first
// whose keys start it, up to and including the recorded finish (all of them
// when the run did not finish); 0 when there is none.
int64_t firstMoveTick(const RunFile& run);

// Seconds from the start of tick startTick to `fraction` of the way into
// tick `tick`, at this tick length. The ticks are subtracted as integers
// first, so two runs with the same count of ticks from their start get the
// very same time.
double clockedSeconds(int64_t startTick, int64_t tick, double fraction, double tickLength);

// The clock of a run being played, told each tick (or frame) as it runs.
class RunClock {
public:
    // Step `step` (from 0) ran; moved: its keys started the clock, or it
    // moved the player otherwise (W or S in debug mode).
    void note(int64_t step, bool moved);
    bool started() const { return first.has_value(); }
    // The step the run's time counts from for a moment in step `at`: the
    // first move when it came at or before `at`, else 0 (the rule above,
    // for a finish found a tick or two back).
    int64_t startFor(int64_t at) const;

private:
    std::optional<int64_t> first;
};

} // namespace velorun
