#pragma once
// The line a watched replay shows where the best would be. The HUD timer
// itself is the run's clock, formatted by formatRunTime (RunTime.h).
#include "run/RunTime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velorun {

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

} // namespace velorun
