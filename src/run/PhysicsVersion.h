#pragma once
// Which physics a run was played under, as the leaderboard groups runs: a run
// is only ranked against runs of the same version.
#include <cstdint>

namespace velorun {

// Bump it in the change that alters how a recorded run can end: the tick
// (its length, the order of its steps), the player's controller (speeds,
// jumps, strafing, the capsule), the physics' settings or the engine's
// version, and the rules (checkpoints, the goal and its finish fraction,
// deaths, the run's clock). The sign is the reference runs in assets/runs no
// longer replaying as recorded (the shipped courses' tests, velorun-sim
// --replay); re-recording them is the moment to bump. A change that leaves
// every run ending as before (speed, tidying, drawing) keeps it. A new version
// opens new boards; `velorun-board reverify` moves there the runs that still
// end as recorded and keeps the others on the old, retired boards.
constexpr int64_t GAME_PHYSICS_VERSION = 1;

} // namespace velorun
