#pragma once
// Watching a recorded run: the viewer's clock (pause, speed) and seeking,
// over the very steps the run was played with. Seeking back starts the world
// again and plays it headless up to the point (a restart plays bit for bit
// like a fresh start), so whatever the viewer does, what is shown is the run
// as it was.
#include "level/CourseList.h"
#include "run/PlaySession.h"
#include "run/RunFile.h"
#include "run/RunStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

constexpr double WATCH_MIN_SPEED = 0.25;
constexpr double WATCH_MAX_SPEED = 4.0;
constexpr double WATCH_SEEK_SECONDS = 5.0;
// Runs of up to this many steps (ten minutes of ticks) are played through
// headless before they are watched, for their checkpoints' times: a
// fraction of a second. A longer one starts at once, without them.
constexpr std::size_t WATCH_SURVEY_MAX_STEPS = 72'000;

// The time all of a run's steps take: its ticks', or its frames' lengths.
double stepsLength(const RunFile& run);

class RunWatch {
public:
    // The session was made for this run (its tick length, no store). A run
    // of up to WATCH_SURVEY_MAX_STEPS is played through once, headless, for
    // the times of its checkpoints, and then from its start (RestartError
    // when the level cannot be built again).
    RunWatch(PlaySession& session, const RunFile& run);

    // One drawn frame of this many seconds of the viewer's time: the steps of
    // the run that fit at the current speed, none while paused.
    void frame(double seconds);
    void togglePause() { paused = !paused; }
    // Doubles (or halves, when negative) the speed this many times, within
    // WATCH_MIN_SPEED and WATCH_MAX_SPEED.
    void changeSpeed(int doublings);
    // Moves by this many seconds of run time, within the run.
    void seek(double seconds);

    bool isPaused() const { return paused; }
    double speed() const { return rate; }
    // Steps (ticks, or frames of a version 1 run) played so far.
    std::size_t played() const { return next; }
    // The run's time at each checkpoint it reached (none for a run too
    // long to survey), and at its last step (seconds of run time, as
    // Simulation counts them).
    const std::vector<double>& checkpointTimes() const { return checkpoints; }
    double duration() const { return length; }
    // Every step of the run has been played.
    bool ended() const { return next >= run.stepCount(); }
    // The recorded view where the world is drawn; false (yaw and pitch
    // unchanged) before the first step.
    bool recordedView(float& yaw, float& pitch) const;

private:
    // Restarts the world and plays the first `steps` steps headless.
    void playFromStart(std::size_t steps);
    void step();

    // The run's steps from `next` on, as the session's tick inputs.
    class Steps final : public TickInputs {
    public:
        explicit Steps(RunWatch& watch) : watch(watch) {}
        std::optional<RunTick> next(const TickSlot&) override;

    private:
        RunWatch& watch;
    };

    PlaySession& session;
    const RunFile& run;
    Steps steps{*this};
    std::size_t next = 0;
    float alpha = 0.0f;
    double rate = 1.0;
    bool paused = false;
    // A version 1 run: its frames are stepped at their recorded pace, as many
    // per drawn frame as the time shown so far has room for.
    double shown = 0.0;
    double stepped = 0.0;
    std::vector<double> checkpoints;
    double length = 0.0;
};

// A level file a run can be watched on without naming it.
struct KnownLevel {
    std::string name; // the course's name, or the remembered file's name
    std::string path;
    bool shipped = false; // a course of the list, not a level maker's file
};

// Finds the level of a run by its checksum among the shipped courses (a
// course list's) and then the level files a runs folder remembers (newest
// first). A file is taken only when its files have that checksum now: a
// remembered level edited since is passed over. Each course's checksum is
// worked out once, on the first find; a remembered file's when it is asked
// for.
class LevelFinder {
public:
    LevelFinder(std::vector<Course> courses, std::vector<RememberedLevel> remembered);
    std::optional<KnownLevel> find(uint64_t checksum);

private:
    std::vector<Course> courses;
    std::vector<std::optional<uint64_t>> courseChecksums;
    std::vector<RememberedLevel> remembered;
    bool hashed = false;
};

// The finder of the game's own course list and the store's index; lines
// about either that could not be read go to problems.
LevelFinder gameLevelFinder(const RunStore& store, std::vector<std::string>& problems);

} // namespace velorun
