// What a submitted run must be before it is stored: the refusals that need
// no replay, each with its status and message.
#include "RunAdmission.h"

#include "BoardTestSupport.h"

#include "run/LevelChecksum.h"

#include <gtest/gtest.h>

namespace velorun::board {
namespace {

using namespace testing;

TEST(RunAdmissionTest, RefusalsByTheFileAlone)
{
    const std::vector<uint8_t> reference = readBytes(sourceRoot() / "assets/runs/level.vrun");
    RunFile decoded;
    std::string problem;
    ASSERT_TRUE(decodeRunFile(reference, decoded, problem)) << problem;
    const std::string knownLevel = checksumText(decoded.levelChecksum);

    const auto variant = [&](auto change) {
        RunFile run = decoded;
        change(run);
        return encodeRunFile(run);
    };
    std::vector<uint8_t> truncated(reference.begin(), reference.end() - 9);
    std::vector<uint8_t> badSignature = reference;
    badSignature[0] = 'X';
    std::vector<uint8_t> flipped = reference;
    flipped[reference.size() / 2] ^= 1;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int status;
        std::string error; // its start
    } cases[] = {
        {"the reference run", reference, 0, ""},
        {"truncated", truncated, 400, "not a usable run file: "},
        {"not a run file", badSignature, 400, "not a usable run file: "},
        {"damaged", flipped, 400, "not a usable run file: "},
        {"empty", {}, 400, "not a usable run file: "},
        {"other level", variant([](RunFile& r) { r.levelChecksum ^= 1; }), 422,
         "the run was recorded on a level this board does not hold (checksum "},
        {"other tick length", variant([](RunFile& r) { r.tickLength = 1.0f / 60.0f; }), 422,
         "the run was not recorded at the game's tick of 1/120 s"},
        {"a tick length one bit off", variant([](RunFile& r) { r.tickLength = std::nextafter(TICK_LENGTH, 1.0f); }), 422,
         "the run was not recorded at the game's tick of 1/120 s"},
        {"no finish", variant([](RunFile& r) { r.recorded.finishTick = -1; }), 422, "the run did not reach the goal"},
        {"version 1", variant([](RunFile& r) {
             r.version = RUN_FILE_VERSION_FRAMES;
             r.frames.assign(r.ticks.size(), RunFrame{TICK_LENGTH, 0.0f, 0.0f, 0});
             r.ticks.clear();
         }),
         422, "the board takes run files of version 2 only, this one is version 1"},
        {"one byte over the largest run", std::vector<uint8_t>(BOARD_RUN_MAX_BYTES + 1), 413,
         "a run file is at most 90000068 bytes"},
    };
    for (const auto& c : cases) {
        const Admission admission = admitRun(c.bytes, [&](const std::string& checksum) { return checksum == knownLevel; });
        EXPECT_EQ(admission.status, c.status) << c.what << ": " << admission.error;
        EXPECT_EQ(admission.error.substr(0, c.error.size()), c.error) << c.what;
    }
}

} // namespace
} // namespace velorun::board
