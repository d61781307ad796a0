// The real velorun-sim on the shipped level: the reference run still
// finishes, runs are tied to their level, damaged run files are refused, an
// autopilot run replays bit for bit, and the autopilot finishes in a time a
// fair player could beat.
#include "run/RunFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velorun {
namespace {

namespace fs = std::filesystem;

// A fair player who knows the course beats this: the autopilot takes the
// safe line and brakes for every turn.
constexpr double FAIR_TIME_LIMIT = 45.0; // seconds of simulated time

const fs::path SOURCE_ROOT = VELORUN_SOURCE_ROOT;
const fs::path LEVEL = SOURCE_ROOT / "assets/models/level.obj";
const fs::path REFERENCE_RUN = SOURCE_ROOT / "assets/runs/level.vrun";

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SimulatorCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("velorun_sim_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    Result run(const std::string& arguments)
    {
        const fs::path out = folder / "out.txt";
        const fs::path err = folder / "err.txt";
        const std::string command = std::string("\"") + VELORUN_SIM_BINARY + "\" " + arguments + " >\"" +
                                    out.string() + "\" 2>\"" + err.string() + "\"";
        const int status = std::system(command.c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readText(out);
        result.err = readText(err);
        return result;
    }

    static std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

    fs::path folder;
};

TEST_F(SimulatorCommandTest, ReferenceRunReplaysToTheGoal)
{
    const Result result = run(quoted(LEVEL) + " --replay " + quoted(REFERENCE_RUN));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with("goal reached in ")) << result.out;
    EXPECT_EQ(result.err, "");
}

TEST_F(SimulatorCommandTest, RunOnAChangedLevelIsRefusedByItsChecksum)
{
    // One byte of the model changed, beside an unchanged material library.
    std::string model = readText(LEVEL);
    model[model.find("\nv ") + 3] ^= 1;
    std::ofstream(folder / "level.obj", std::ios::binary) << model;
    fs::copy_file(SOURCE_ROOT / "assets/models/level.mtl", folder / "level.mtl");

    const Result result = run(quoted(folder / "level.obj") + " --replay " + quoted(REFERENCE_RUN));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    const std::string start = "velorun-sim: " + REFERENCE_RUN.string() + ": recorded on another level (its level checksum is ";
    const std::string middle = ", " + (folder / "level.obj").string() + " has ";
    const std::size_t hex = 16;
    ASSERT_EQ(result.err.size(), start.size() + hex + middle.size() + hex + 2) << result.err;
    EXPECT_TRUE(result.err.starts_with(start)) << result.err;
    EXPECT_EQ(result.err.substr(start.size() + hex, middle.size()), middle);
    EXPECT_TRUE(result.err.ends_with(")\n"));
}

TEST_F(SimulatorCommandTest, DamagedRunFilesAreRefusedWithOneLine)
{
    const std::string reference = readText(REFERENCE_RUN);
    ASSERT_GT(reference.size(), 1000u);
    std::string flipped = reference;
    flipped[reference.size() / 2] ^= 0x40;
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"truncated.vrun", reference.substr(0, reference.size() - 100), "truncated run file: "},
        {"corrupt.vrun", flipped, "corrupt run file: its checksum does not match its contents"},
        {"notes.txt", "not a run\n", "not a run file"},
    };
    for (const auto& c : cases) {
        std::ofstream(folder / c.name, std::ios::binary) << c.bytes;
        const Result result = run(quoted(LEVEL) + " --replay " + quoted(folder / c.name));
        EXPECT_EQ(result.exitCode, 2) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        const std::string prefix = "velorun-sim: " + (folder / c.name).string() + ": " + c.problem;
        EXPECT_TRUE(result.err.starts_with(prefix)) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    const Result missing = run(quoted(LEVEL) + " --replay " + quoted(folder / "none.vrun"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "velorun-sim: " + (folder / "none.vrun").string() + ": cannot open the run file\n");
}

TEST_F(SimulatorCommandTest, AutopilotFinishesInFairTimeAndItsRecordingReplaysBitForBit)
{
    const fs::path recording = folder / "autopilot.vrun";
    const Result recorded = run(quoted(LEVEL) + " --autopilot --record " + quoted(recording));
    ASSERT_EQ(recorded.exitCode, 0) << recorded.out << recorded.err;
    const std::string reached = "goal reached in ";
    ASSERT_TRUE(recorded.out.starts_with(reached)) << recorded.out;
    EXPECT_LT(std::stod(recorded.out.substr(reached.size())), FAIR_TIME_LIMIT);

    // The summary prints the final position with every float digit, so equal
    // lines mean the same finish frame, time and position bit for bit.
    const Result replayed = run(quoted(LEVEL) + " --replay " + quoted(recording));
    EXPECT_EQ(replayed.exitCode, 0);
    EXPECT_EQ(replayed.out, recorded.out.substr(0, recorded.out.size() - 1) + ", as recorded\n");

    RunFile run;
    std::string error;
    ASSERT_TRUE(readRunFile(recording.string(), run, error)) << error;
    for (const RunFrame& frame : run.frames)
        ASSERT_EQ(frame.dt, 1.0f / 60.0f);
}

TEST_F(SimulatorCommandTest, UnusableLevelsAndCommandLinesExitTwo)
{
    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {quoted(folder / "none.obj") + " --autopilot",
         "velorun-sim: " + (folder / "none.obj").string() + ": cannot read the level file\n"},
        {quoted(LEVEL), "velorun-sim: one of --autopilot and --replay is required\n"},
        {quoted(LEVEL) + " --autopilot --replay " + quoted(REFERENCE_RUN), ""},
        {quoted(LEVEL) + " --autopilot --time-limit 1e300", ""}, // its run could not be written
    };
    for (const auto& c : cases) {
        const Result result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments;
        EXPECT_EQ(result.out, "");
        if (!c.error.empty()) {
            EXPECT_EQ(result.err, c.error);
        }
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

} // namespace
} // namespace velorun
