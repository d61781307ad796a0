#pragma once
// A recorded run: the level it was recorded on (a checksum of the level's
// files), the tick length, and per tick the view (yaw, pitch) and the keys.
// Replaying those inputs through the same build reproduces the run exactly.
// Version 1 files, from before the fixed tick, hold per drawn frame its
// length, view and keys instead; they are still read and replayed with the
// variable step they were recorded with.
// The file ends with the outcome seen when it was recorded and a checksum of
// everything before it, so a damaged file is refused rather than replayed.
// The byte layout is documented in docs/run-files.md.
#include "run/Tick.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

constexpr uint32_t RUN_FILE_VERSION_FRAMES = 1; // variable frame step, frame times in the file
constexpr uint32_t RUN_FILE_VERSION_TICKS = 2;  // fixed tick
constexpr uint32_t RUN_FILE_VERSION = RUN_FILE_VERSION_TICKS; // what the game and velorun-sim write
constexpr uint32_t RUN_FILE_MAX_TICKS = 10'000'000; // ticks (or a version 1 run's frames): 23 hours of 1/120 s ticks
// Tick lengths a version 2 file may state, seconds. The game writes
// TICK_LENGTH; other lengths replay with the length they were recorded at.
constexpr float RUN_FILE_MIN_TICK = 1.0f / 10000.0f;
constexpr float RUN_FILE_MAX_TICK = 1.0f / 10.0f;
// The longest time step a frame may hold, in seconds. A real frame can hitch
// for seconds (a slow disk, a debugger), not for a minute; a longer step is
// damage, and a step of 1e19 s would fling the player to infinity.
constexpr float RUN_FILE_MAX_DT = 60.0f;

// Key bits of one frame. Held bits give the state the player's controller
// polls; SPACE_PRESSED is a press event delivered before the frame's update
// (a jump is a press, not a held key).
constexpr uint8_t RUN_KEY_A = 1 << 0;
constexpr uint8_t RUN_KEY_D = 1 << 1;
constexpr uint8_t RUN_KEY_SPACE = 1 << 2;
constexpr uint8_t RUN_KEY_SPACE_PRESSED = 1 << 3;
constexpr uint8_t RUN_KEY_ALL = RUN_KEY_A | RUN_KEY_D | RUN_KEY_SPACE | RUN_KEY_SPACE_PRESSED;

struct RunFrame {
    float dt = 0.0f;    // seconds
    float yaw = 0.0f;   // radians
    float pitch = 0.0f; // radians
    uint8_t keys = 0;   // RUN_KEY_* bits

    friend bool operator==(const RunFrame&, const RunFrame&) = default;
};

// What a run came to, as the simulator measures it.
struct RunOutcome {
    // Version 2: the zero-based tick in whose motion the body first touched
    // the goal. Version 1: the frame whose update reached it. -1: never.
    int64_t finishTick = -1;
    float finishFraction = 0.0f; // version 2: how far into that tick, [0, 1]; version 1: 0
    uint32_t deaths = 0;
    float topSpeed = 0.0f;    // horizontal, units/s
    glm::vec3 finalPosition{0.0f}; // the player's body after the last frame

    bool reachedGoal() const { return finishTick >= 0; }
    friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

struct RunFile {
    uint32_t version = RUN_FILE_VERSION;
    uint64_t levelChecksum = 0;
    float tickLength = TICK_LENGTH;  // version 2, seconds
    std::vector<RunTick> ticks;      // version 2
    std::vector<RunFrame> frames;    // version 1
    RunOutcome recorded; // the outcome when it was recorded

    bool fixedTick() const { return version == RUN_FILE_VERSION_TICKS; }
    // Ticks or frames, whichever the version holds.
    std::size_t stepCount() const { return fixedTick() ? ticks.size() : frames.size(); }
    friend bool operator==(const RunFile&, const RunFile&) = default;
};

// The time a run is judged by, in seconds, when it reached the goal, from
// its clock's start (the first move, RunClock.h). Version 2: (finish tick -
// start tick + fraction) x tick length. Version 1: the sum of its frame
// times from the start frame up to and including the finish frame, added as
// the simulator adds them.
std::optional<double> runTime(const RunFile& run);
// Whether a run was timed as the game times runs now (version 2 at
// TICK_LENGTH): only such runs are compared with the game's.
bool timedAtTheGamesTick(const RunFile& run);

// Reads a run's ticks in order, as a frame's tick inputs; none once they
// are all given.
class RecordedTicks final : public TickInputs {
public:
    explicit RecordedTicks(const RunFile& run) : run(run) {}
    std::optional<RunTick> next(const TickSlot& slot) override;
    // The recorded view between the last two ticks given, alpha of the way.
    void viewBetween(float alpha, float& yaw, float& pitch) const;

private:
    const RunFile& run;
    std::size_t at = 0;
};

// Writes the file whole in place of what is at path, or leaves that as it
// was (AtomicFile.h); false with a one-line reason in error.
bool writeRunFile(const std::string& path, const RunFile& run, std::string& error);
// Reads and checks a file (a regular file, magic, version, size, checksum,
// frame values); false with a one-line reason in error (without the path).
// The header is read first: a file that is no run, or not as long as its
// header says, is refused without reading further; else no more than the
// length the header gives plus one byte is read.
bool readRunFile(const std::string& path, RunFile& run, std::string& error);

// The bytes of a run file, and their reverse (used by the two above).
std::vector<uint8_t> encodeRunFile(const RunFile& run);
bool decodeRunFile(const std::vector<uint8_t>& bytes, RunFile& run, std::string& error);

} // namespace velorun
