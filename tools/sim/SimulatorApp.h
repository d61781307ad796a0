#pragma once
// The simulator's command line, run from main and from tests:
//   velorun-sim LEVEL --autopilot [--record RUN] [--time-limit SECONDS] [--fps N] [--trace CSV]
//   velorun-sim LEVEL --replay RUN [--fps N] [--trace CSV] [--route-out FILE [--route-step UNITS]]
// One summary line on `out`; problems with a file as one line on `err`
// naming the file. Exit codes: 0 the goal was reached, 1 it was not, 2 the
// level, the run file or the command line cannot be used. The trace and
// the recorded run replace their files only once complete (the route the
// replayed run took too, as the metadata of a route carrier), and an output
// that is one of the inputs (the level's files, the replayed run) is refused
// before anything is written.
#include <functional>
#include <iosfwd>
#include <string>

namespace velorun {

class GameNode;
class LevelFiles;
class PhysicsEngine;

constexpr int SIM_EXIT_GOAL = 0;
constexpr int SIM_EXIT_NO_GOAL = 1;
constexpr int SIM_EXIT_UNUSABLE = 2;
constexpr double AUTOPILOT_DEFAULT_TIME_LIMIT = 120.0; // seconds of simulated time
constexpr int MAX_SIM_FPS = 100'000; // drawn frames a second --fps may ask for
// Units along the body's path between two points of --route-out: a course of
// a few hundred units gets a few dozen points, which fit in a mesh name.
constexpr double ROUTE_DEFAULT_STEP = 10.0;
constexpr double ROUTE_MIN_STEP = 0.25; // the autopilot's own spacing

// Builds a level's nodes and actors without graphics, as the game's importer
// does, reading through files (the snapshot the level's checksum was taken
// from): null (having reported why) when the file cannot be imported; an
// exception for other bad levels. engine: the simulated world's.
using HeadlessLevelLoader
    = std::function<GameNode*(const std::string& path, LevelFiles& files, PhysicsEngine& engine)>;

int runSimulator(int argc, const char* const* argv, const HeadlessLevelLoader& loadLevel, std::ostream& out,
                 std::ostream& err);

} // namespace velorun
