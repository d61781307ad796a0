#pragma once
// Watching a recorded run: the viewer's clock (pause, speed) and seeking,
// over the very steps the run was played with. Seeking back starts the world
// again and plays it headless up to the point (a restart plays bit for bit
// like a fresh start), so whatever the viewer does, what is shown is the run
// as it was.
#include "run/PlaySession.h"
#include "run/RunFile.h"

#include <cstddef>
#include <optional>

namespace velorun {

constexpr double WATCH_MIN_SPEED = 0.25;
constexpr double WATCH_MAX_SPEED = 4.0;
constexpr double WATCH_SEEK_SECONDS = 5.0;

class RunWatch {
public:
    // The session was made for this run (its tick length, no store).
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
};

} // namespace velorun
