#pragma once
// A recorded run: the level it was recorded on (a checksum of the level's
// files), and per frame the frame time, the view (yaw, pitch) and the keys.
// Replaying those inputs through the same build reproduces the run exactly.
// The file ends with the outcome seen when it was recorded and a checksum of
// everything before it, so a damaged file is refused rather than replayed.
// The byte layout is documented in docs/run-files.md.
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace velorun {

constexpr uint32_t RUN_FILE_VERSION = 1;
constexpr uint32_t RUN_FILE_MAX_FRAMES = 10'000'000; // about 46 hours at 60 frames/s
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
    int64_t finishFrame = -1; // zero-based frame whose update reached the goal; -1: never
    uint32_t deaths = 0;
    float topSpeed = 0.0f;    // horizontal, units/s
    glm::vec3 finalPosition{0.0f}; // the player's body after the last frame

    bool reachedGoal() const { return finishFrame >= 0; }
    friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

struct RunFile {
    uint64_t levelChecksum = 0;
    std::vector<RunFrame> frames;
    RunOutcome recorded; // the outcome when it was recorded
};

// Writes the file; false with a one-line reason in error.
bool writeRunFile(const std::string& path, const RunFile& run, std::string& error);
// Reads and checks a file (a regular file, magic, version, size, checksum,
// frame values); false with a one-line reason in error (without the path).
// Never reads more than the largest run file plus one byte.
bool readRunFile(const std::string& path, RunFile& run, std::string& error);

// The bytes of a run file, and their reverse (used by the two above).
std::vector<uint8_t> encodeRunFile(const RunFile& run);
bool decodeRunFile(const std::vector<uint8_t>& bytes, RunFile& run, std::string& error);

} // namespace velorun
