#pragma once
// A kept best played again headless, in a world of its own, a bounded number
// of ticks at a time. It gives the ghost's path, and whether the file ends as
// it claims: anyone can write a best, so neither a file of ten million ticks
// may stall the game nor a forged time count as the personal best.
#include "world/World.h"
#include "run/Restart.h"
#include "run/RunFile.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace velorun {

class FPCamera;
class Simulation;

// Where the player's body was after a tick, at the run's time then.
struct TrackPoint {
    double time; // seconds since the run began
    glm::vec3 position;
};

// The body's position at run time t along a track: interpolated between the
// frames around t, the last point after the end. Empty: none.
std::optional<glm::vec3> positionAt(const std::vector<TrackPoint>& track, double t);

class BestReplay {
public:
    enum class State {
        playing,       // ticks left to play
        asRecorded,    // every tick played, the outcome the file holds
        notAsRecorded, // the outcome parts from the file's (known as soon as the finish does)
        noLevel,       // the level could not be loaded to play it in
    };

    // Its world is its own: the game's Game stays the global instance.
    BestReplay(RunFile run, const LevelBodiesLoader& importBodies);
    ~BestReplay();
    BestReplay(const BestReplay&) = delete;
    BestReplay& operator=(const BestReplay&) = delete;

    // Plays at most this many more ticks (or frames of a version 1 run).
    State advance(std::size_t steps);
    State state() const { return current; }
    const RunFile& run() const { return played; }
    // The body's path up to the finish.
    std::vector<TrackPoint>& track() { return path; }
    // The run's time at each checkpoint it reached so far (Simulation::splits).
    const std::vector<double>& splits() const;

private:
    RunFile played;
    std::unique_ptr<FPCamera> camera;
    World world;
    std::unique_ptr<Simulation> simulation;
    std::vector<TrackPoint> path;
    std::size_t next = 0;
    State current = State::playing;
};

// Replays a run headless to its end (or its finish) and gives the body's
// path; empty when the level cannot be loaded.
std::vector<TrackPoint> replayTrack(const RunFile& run, const LevelBodiesLoader& importBodies);

} // namespace velorun
