#pragma once
// The fixed tick: physics, the player's controller and the rules advance in
// steps of exactly this length, whatever the frame rate the game draws at,
// so the same inputs give the same run on every machine. Each drawn frame
// runs as many whole ticks as the time since the last frame allows (a
// FrameClock) and draws the world between the last two ticks.
//
// 1/120 s: measured against 1/60, 1/125, 1/144 and 1/240 (docs/run-files.md),
// it keeps the jump within 2.5 % of its ideal height at a step cost that
// stays a small part of a frame, and it divides the common 60 and 120 Hz
// displays evenly, so a frame there always holds the same number of ticks.
#include <cstdint>
#include <optional>

namespace velorun {

constexpr float TICK_LENGTH = 1.0f / 120.0f; // seconds
// A drawn frame runs at most this many ticks; the rest of a longer stall (a
// debugger, a swapped-out machine) is simply not simulated, so a slow frame
// cannot make the next one slower still.
constexpr int MAX_TICKS_PER_FRAME = 30; // a quarter of a second

// The inputs of one tick. Key bits are RunFile.h's RUN_KEY_*: held keys, and
// SPACE_PRESSED for a press since the tick before, delivered before the
// tick's update. Practice bits are Practice.h's RUN_PRACTICE_*: a run file
// holds none, since a run with any is never kept.
struct RunTick {
    float yaw = 0.0f;   // radians
    float pitch = 0.0f; // radians
    uint8_t keys = 0;
    uint8_t practice = 0;

    friend bool operator==(const RunTick&, const RunTick&) = default;
};

// When within the frame the time of the tick about to run ends: 0 is the
// frame before's drawing, 1 this frame's.
struct TickSlot {
    float frameFraction = 1.0f;
    // The frame's last tick: the view the frame ends on is the mouse's own.
    bool lastOfFrame = true;
};

// Where a frame's ticks get their inputs: the mouse and keys in the game, the
// autopilot or a recorded run in velorun-sim.
class TickInputs {
public:
    // The next tick's inputs; none when no tick is to run (a recorded run has
    // ended, a time limit is reached), which ends the frame's ticks.
    virtual std::optional<RunTick> next(const TickSlot& slot) = 0;

protected:
    ~TickInputs() = default;
};

// The time between drawn frames, as ticks. Not a clock of its own: it is
// fed the drawn frames' lengths.
class FrameClock {
public:
    explicit FrameClock(double tickLength = TICK_LENGTH, int maxTicks = MAX_TICKS_PER_FRAME);

    // Adds a drawn frame of this length (seconds; not finite or negative
    // adds nothing) and gives the whole ticks due now, at most maxTicks.
    int advance(double frameSeconds);
    // Slot i of the n ticks the last advance gave.
    TickSlot slot(int index, int count) const;
    // Fewer ticks ran than were due (the inputs ended): the time they were
    // owed is dropped.
    void settle();
    // How far the time since the last tick reaches into the next, in [0, 1).
    float alpha() const;

    double tickLength() const { return tick; }

private:
    double tick;
    int maxTicks;
    double owed = 0.0;      // seconds not yet simulated
    double owedBefore = 0.0; // what was owed before the last frame was added
    double lastFrame = 0.0;
    bool capped = false;
};

} // namespace velorun
