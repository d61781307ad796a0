// The real velorun-sim on the shipped level (every course's reference run is
// replayed in ShippedCoursesTest.cpp): runs are tied to their level, damaged
// run files are refused, an autopilot run replays bit for bit, and the
// autopilot finishes in a time a fair player could beat.
#include "run/RunFile.h"
#include "run/Tick.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace velorun {
namespace {

namespace fs = std::filesystem;

// A fair player who knows the course beats this: the autopilot takes the
// safe line and brakes for every turn.
constexpr double FAIR_TIME_LIMIT = 45.0; // seconds of simulated time

const fs::path SOURCE_ROOT = VELORUN_SOURCE_ROOT;
const fs::path LEVEL = SOURCE_ROOT / "assets/models/level.obj";
const fs::path REFERENCE_RUN = SOURCE_ROOT / "assets/runs/level.vrun";
// The reference run as the variable frame step recorded it (run file
// version 1), and the shipped level as it was then: players' kept runs of
// before the fixed tick, on the level they were played on.
const fs::path VERSION_1_LEVEL = SOURCE_ROOT / "tests/sim/data/level-v1/assets/models/level.obj";
const fs::path VERSION_1_RUN = SOURCE_ROOT / "tests/sim/data/level-v1/level-v1.vrun";
// Crates in the autopilot's way: knocked over, they spin.
const fs::path CRATES = SOURCE_ROOT / "tests/sim/data/crates/assets/models/crates.obj";

// Seconds of a summary's "goal reached in mm:ss.mmm".
double shownSeconds(const std::string& line, const std::string& after)
{
    const std::string clock = line.substr(line.find(after) + after.size(), 9);
    return std::stoi(clock.substr(0, 2)) * 60.0 + std::stod(clock.substr(3));
}

// The verdict ends the first line; a level with checkpoints prints its splits under it.
std::string firstLine(const std::string& out)
{
    return out.substr(0, out.find('\n'));
}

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
    Result run(const std::string& arguments, const std::string& environment = "")
    {
        const fs::path out = folder / "out.txt";
        const fs::path err = folder / "err.txt";
        // A simulator that waited on a named pipe would hang the test for
        // ever: it fails in a minute instead (exit code 124).
        const std::string command = environment + " timeout 60 \"" + VELORUN_SIM_BINARY + "\" " + arguments + " >\"" +
                                    out.string() + "\" 2>\"" + err.string() + "\"";
        const int status = std::system(command.c_str());
        Result result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readText(out);
        result.err = readText(err);
        return result;
    }

    static std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

    test::TempFolder temp;
    const fs::path& folder = temp.path;
};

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
    // Whole and checksummed, but one frame lasts 1e19 s.
    RunFile hugeStep;
    std::string error;
    ASSERT_TRUE(readRunFile(VERSION_1_RUN.string(), hugeStep, error)) << error;
    hugeStep.frames[5].dt = 1e19f;
    const std::vector<uint8_t> hugeStepBytes = encodeRunFile(hugeStep);
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"truncated.vrun", reference.substr(0, reference.size() - 100), "truncated run file: "},
        {"corrupt.vrun", flipped, "corrupt run file: its checksum does not match its contents"},
        {"notes.txt", "not a run\n", "not a run file"},
        {"huge-step.vrun", std::string(hugeStepBytes.begin(), hugeStepBytes.end()),
         "corrupt run file: frame 5 lasts 1e+19 s, more than the 60 s a frame may last"},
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
    EXPECT_LT(shownSeconds(recorded.out, reached), FAIR_TIME_LIMIT);

    // The summary prints the final position with every float digit, so equal
    // lines mean the same finish frame, time and position bit for bit.
    const Result replayed = run(quoted(LEVEL) + " --replay " + quoted(recording));
    EXPECT_EQ(replayed.exitCode, 0);
    const std::size_t verdict = recorded.out.find('\n');
    EXPECT_EQ(replayed.out, std::string(recorded.out).insert(verdict, ", as recorded"));

    RunFile run;
    std::string error;
    ASSERT_TRUE(readRunFile(recording.string(), run, error)) << error;
    EXPECT_TRUE(run.fixedTick());
    EXPECT_EQ(run.tickLength, TICK_LENGTH);
}

TEST_F(SimulatorCommandTest, TheSameRunAtAnyDrawnFrameRate)
{
    const std::string line = run(quoted(LEVEL) + " --autopilot").out;
    ASSERT_TRUE(line.starts_with("goal reached in ")) << line;
    EXPECT_NE(line.find(", deaths 0,"), std::string::npos) << line;
    for (const char* fps : {"20", "30", "60", "144", "500", "2000"}) {
        const Result result = run(quoted(LEVEL) + " --autopilot --fps " + fps);
        EXPECT_EQ(result.exitCode, 0) << fps;
        EXPECT_EQ(result.out, line) << fps << " frames/s";
    }
    const Result replayed = run(quoted(LEVEL) + " --replay " + quoted(REFERENCE_RUN) + " --fps 37");
    EXPECT_TRUE(firstLine(replayed.out).ends_with(", as recorded")) << replayed.out;
}

TEST_F(SimulatorCommandTest, AVersion1RunStillReplaysAsRecordedWithItsOwnFrames)
{
    const Result result = run(quoted(VERSION_1_LEVEL) + " --replay " + quoted(VERSION_1_RUN));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "goal reached in 00:15.300 (frame 958), 959 frames, deaths 0, top speed 60.82 u/s, "
                          "final position (-8.0498476, -0.900000095, 166.968369), as recorded\n");
    const Result withFps = run(quoted(VERSION_1_LEVEL) + " --replay " + quoted(VERSION_1_RUN) + " --fps 60");
    EXPECT_EQ(withFps.exitCode, 2);
    EXPECT_EQ(withFps.err, "velorun-sim: " + VERSION_1_RUN.string() +
                               ": a version 1 run holds its own frame times; --fps needs a run of the fixed tick\n");
}

TEST_F(SimulatorCommandTest, TraceHasOneLinePerTick)
{
    const fs::path trace = folder / "trace.csv";
    const Result result = run(quoted(LEVEL) + " --replay " + quoted(REFERENCE_RUN) + " --fps 45 --trace " + quoted(trace));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    RunFile reference;
    std::string error;
    ASSERT_TRUE(readRunFile(REFERENCE_RUN.string(), reference, error)) << error;
    std::ifstream in(trace);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "tick,time,x,y,z,vx,vy,vz,grounded,keys,yaw,pitch");
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), reference.ticks.size());
    EXPECT_TRUE(lines[0].starts_with("0,0.008333,")) << lines[0];
    // The last line is where the summary says the run ended.
    const std::string position = result.out.substr(result.out.find("final position (") + 16);
    const std::string x = position.substr(0, position.find(','));
    EXPECT_NE(lines.back().find("," + x + ","), std::string::npos) << lines.back();
}

// A played run becomes a route: it starts where the body first stands, on
// the start, ends where the run ended, on the goal, has a point each step
// of the way, and the autopilot finishes the course along it.
TEST_F(SimulatorCommandTest, ARouteRecordedFromARunIsOneTheAutopilotFinishes)
{
    const fs::path course = SOURCE_ROOT / "assets/models/first-steps.obj";
    const fs::path reference = SOURCE_ROOT / "assets/runs/first-steps.vrun";
    const fs::path routeFile = folder / "route.json";
    const Result replayed = run(quoted(course) + " --replay " + quoted(reference) + " --route-out " + quoted(routeFile));
    ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
    const std::string text = readText(routeFile);
    ASSERT_TRUE(text.ends_with("]]}\n") && std::count(text.begin(), text.end(), '\n') == 1) << text;
    const nlohmann::json route = nlohmann::json::parse(text).at("route");
    ASSERT_GE(route.size(), 4u) << text;
    const auto point = [&](std::size_t i) {
        return glm::vec3(route[i][0].get<float>(), route[i][1].get<float>(), route[i][2].get<float>());
    };
    EXPECT_LT(glm::distance(point(0), glm::vec3(0.0f, 0.1f, 0.0f)), 0.1f) << "standing on the start";
    const std::string final = replayed.out.substr(replayed.out.find("final position (") + 16);
    const glm::vec3 end(std::stof(final), std::stof(final.substr(final.find(',') + 1)),
                        std::stof(final.substr(final.find(", ", final.find(',') + 1) + 2)));
    EXPECT_LT(glm::distance(point(route.size() - 1), end), 0.02f) << "where the run ended, on the goal";
    for (std::size_t i = 1; i + 1 < route.size(); ++i)
        EXPECT_GE(glm::distance(point(i - 1), point(i)), 10.0f - 0.02f) << "the default step, point " << i;

    // The course with this route in place of its own.
    std::string obj = readText(course);
    const std::size_t carrier = obj.find("o Start||{\"route\":");
    ASSERT_NE(carrier, std::string::npos);
    obj.replace(carrier, obj.find('\n', carrier) - carrier, "o Start||" + text.substr(0, text.size() - 1));
    std::ofstream(folder / "first-steps.obj", std::ios::binary) << obj;
    fs::copy_file(SOURCE_ROOT / "assets/models/first-steps.mtl", folder / "first-steps.mtl");
    const Result followed = run(quoted(folder / "first-steps.obj") + " --autopilot");
    EXPECT_EQ(followed.exitCode, 0) << followed.out << followed.err;
    EXPECT_NE(followed.out.find("deaths 0"), std::string::npos) << followed.out;

    EXPECT_EQ(run(quoted(course) + " --autopilot --route-out " + quoted(routeFile)).exitCode, 2) << "a replay's only";
}

TEST_F(SimulatorCommandTest, UnusableLevelsAndCommandLinesExitTwo)
{
    // Small fixtures: anything a path can name that is not a level or a run,
    // and levels whose route would make the autopilot's work unbounded.
    const std::string triangle = "v 0 0 0\nv 3 0 0\nv 0 0 3\nf 1 2 3\n";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "folder-library.obj") << "mtllib sub\no Start\n" << triangle;
    std::ofstream(folder / "long-route.obj") << "o Start||{\"route\":[[0,0,0],[5000000,0,0]]}\n" << triangle;
    std::ofstream(folder / "far-route.obj") << "o Start||{\"route\":[[-3e38,0,-3e38],[3e38,0,3e38]]}\n" << triangle;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const std::string sim = "velorun-sim: ";
    const auto file = [&](const fs::path& path) { return sim + path.string() + ": "; };

    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {quoted(folder / "none.obj") + " --autopilot", file(folder / "none.obj") + "cannot read the level file\n"},
        {quoted(LEVEL), sim + "one of --autopilot and --replay is required\n"},
        {quoted(LEVEL) + " --autopilot --replay " + quoted(REFERENCE_RUN), ""},
        {quoted(LEVEL) + " --autopilot --time-limit 1e300", ""}, // its run could not be written
        // Not a number of seconds at all.
        {quoted(LEVEL) + " --autopilot --time-limit nan", sim + "--time-limit: 'nan' is not a number of seconds\n"},
        {quoted(LEVEL) + " --autopilot --time-limit inf", sim + "--time-limit: 'inf' is not a number of seconds\n"},
        {quoted(LEVEL) + " --autopilot --time-limit -5", ""},
        {quoted(LEVEL) + " --autopilot --time-limit soon", sim + "--time-limit: 'soon' is not a number of seconds\n"},
        // Each says what is wrong with it.
        {quoted(LEVEL) + " --autopilot --fps 0", sim + "--fps: Value 0 not in range 1 to 100000\n"},
        {quoted(LEVEL) + " --autopilot --fps 100001", sim + "--fps: Value 100001 not in range 1 to 100000\n"},
        {quoted(LEVEL) + " --autopilot --fps many", sim + "--fps: 'many' is not a number\n"},
        {quoted(LEVEL) + " --autopilot --fps abc", sim + "--fps: 'abc' is not a number\n"},
        {quoted(LEVEL) + " --autopilot --fps 60.5", sim + "--fps: '60.5' is not a whole number\n"},
        {quoted(LEVEL) + " --autopilot --fps 1e3", sim + "--fps: '1e3' is not a whole number in plain digits\n"},
        {quoted(LEVEL) + " --autopilot --trace " + quoted(folder / "sub"),
         file(folder / "sub") + "cannot write the trace file: it is a folder, not a regular file\n"},
        // Not files: folders, devices that never end, a pipe nobody writes.
        {quoted(folder) + " --autopilot", file(folder) + "cannot read the level file: it is a folder, not a regular file\n"},
        {"/dev/zero --autopilot", file("/dev/zero") + "cannot read the level file: it is a device, not a regular file\n"},
        {quoted(folder / "pipe") + " --autopilot",
         file(folder / "pipe") + "cannot read the level file: it is a named pipe, not a regular file\n"},
        {quoted(folder / "folder-library.obj") + " --autopilot",
         file(folder / "folder-library.obj") +
             "cannot read its material library sub: it is a folder, not a regular file\n"},
        {quoted(LEVEL) + " --replay " + quoted(folder),
         file(folder) + "cannot read the run file: it is a folder, not a regular file\n"},
        {quoted(LEVEL) + " --replay /dev/urandom",
         file("/dev/urandom") + "cannot read the run file: it is a device, not a regular file\n"},
        {quoted(LEVEL) + " --replay " + quoted(folder / "pipe"),
         file(folder / "pipe") + "cannot read the run file: it is a named pipe, not a regular file\n"},
        // Nobody reads the pipe: refused at once, not written when a reader comes.
        {quoted(LEVEL) + " --autopilot --time-limit 0.1 --record " + quoted(folder / "pipe"),
         file(folder / "pipe") + "cannot write the run file: it is a named pipe, not a regular file\n"},
        // Routes the autopilot could never finish setting up.
        {quoted(folder / "long-route.obj") + " --autopilot --time-limit 1",
         file(folder / "long-route.obj") +
             "the route of Start is 5e+06 units long, longer than the 10000 a route may be\n"},
        {quoted(folder / "far-route.obj") + " --autopilot --time-limit 1",
         file(folder / "far-route.obj") +
             "the route of Start is 8.48528e+38 units long, longer than the 10000 a route may be\n"},
    };
    for (const auto& c : cases) {
        const Result result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        if (!c.error.empty()) {
            EXPECT_EQ(result.err, c.error);
        } else {
            EXPECT_TRUE(result.err.starts_with(sim)) << result.err;
        }
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }

    // Libraries named through a folder or "./" (a named pipe each) are read
    // by the checksum like plain names, and refused there; a face the model
    // reader would take minutes over is the importer's to refuse: its line,
    // then the simulator's.
    fs::create_directories(folder / "assets/sub");
    ASSERT_EQ(::mkfifo((folder / "assets/sub/pipe.mtl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "assets/pipe.mtl").c_str(), 0600), 0);
    std::ofstream(folder / "assets/sub-library.obj") << "mtllib sub/pipe.mtl\no Start\n" << triangle;
    std::ofstream(folder / "assets/dot-library.obj") << "mtllib ./pipe.mtl\no Start\n" << triangle;
    std::string bigFace = "f";
    for (int i = 0; i < 300; ++i)
        bigFace += " " + std::to_string(i % 3 + 1);
    std::ofstream(folder / "assets/big-face.obj") << "o Start\n" << triangle << bigFace << "\n";
    const struct {
        const char* level;
        std::string error;
    } imports[] = {
        {"sub-library.obj", "cannot read its material library sub/pipe.mtl: it is a named pipe, not a regular file"},
        {"dot-library.obj", "cannot read its material library ./pipe.mtl: it is a named pipe, not a regular file"},
        {"big-face.obj", "ERROR::FACE::big-face.obj: line 6: a face of 300 vertices; faces may have at most 256"},
    };
    for (const auto& c : imports) {
        const fs::path level = folder / "assets" / c.level;
        const Result result = run(quoted(level) + " --autopilot");
        EXPECT_EQ(result.exitCode, 2) << c.level;
        if (c.error.starts_with("ERROR::"))
            EXPECT_EQ(result.err, c.error + "\n\t Path: " + level.string() + "\n" + file(level)
                                      + "the level cannot be imported\n");
        else
            EXPECT_EQ(result.err, file(level) + c.error + "\n");
    }
}

// Level files are shared: a name holding a terminal's control sequence (here
// one that retitles and clears it) is written escaped by the importer's own
// lines and by the simulator's, the file's own name too.
TEST_F(SimulatorCommandTest, NamesFromTheLevelAreWrittenEscaped)
{
    const std::string sequence = "\x1b]0;x\a\x1b[2J";
    const std::string escaped = "\\u001b]0;x\\u0007\\u001b[2J";
    const fs::path level = folder / ("level" + sequence + ".obj");
    std::ofstream(level) << "o Floor" << sequence << "||{not json\nv 0 0 0\nv 3 0 0\nv 0 0 3\nf 1 2 3\n"
                         << "o Wire" << sequence << "\nv 0 0 0\nv 1 0 0\nl 1 2\n";
    const Result result = run(quoted(level) + " --autopilot");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    const std::string shownLevel = (folder / "level").string() + escaped + ".obj";
    EXPECT_TRUE(result.err.starts_with("[IMPORTANT] Error parsing object metadata (Floor" + escaped + "): "))
        << result.err;
    EXPECT_TRUE(result.err.ends_with("\nvelorun-sim: " + shownLevel + ": Could not load object 'Wire" + escaped +
                                     "' of level " + shownLevel + ": the mesh has point or line faces; only triangles "
                                     "are supported\n"))
        << result.err;
    EXPECT_TRUE(std::none_of(result.err.begin(), result.err.end(),
                             [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; }))
        << result.err;
}

// Every file in folder with its bytes: what a refused or failed run must
// leave as it was, temporary files included.
std::map<std::string, std::string> folderContents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = entry.is_symlink() ? "-> " + fs::read_symlink(entry).string()
                                                                         : readText(entry.path());
    return contents;
}

// An output that is an input, under another name or not, would destroy the
// level or the run being played: refused with one line before anything is
// written. The level is the game's 569 KB one.
TEST_F(SimulatorCommandTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    fs::copy_file(LEVEL, folder / "level.obj");
    fs::copy_file(SOURCE_ROOT / "assets/models/level.mtl", folder / "level.mtl");
    fs::copy_file(REFERENCE_RUN, folder / "run.vrun");
    fs::create_symlink("level.obj", folder / "link.obj");
    fs::create_hard_link(folder / "run.vrun", folder / "hard.vrun");
    const std::map<std::string, std::string> before = folderContents(folder);
    const std::string level = quoted(folder / "level.obj");
    const std::string replay = level + " --replay " + quoted(folder / "run.vrun");
    const auto refused = [&](const char* output, const std::string& what) {
        return "velorun-sim: " + (folder / output).string() + ": cannot write " + what + "\n";
    };
    const std::string overLevel = " over an input, the level file " + (folder / "level.obj").string();
    const std::string overRun = " over an input, the run file " + (folder / "run.vrun").string();
    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {replay + " --trace " + quoted(folder / "level.obj"), refused("level.obj", "the trace file" + overLevel)},
        {replay + " --trace " + quoted(folder / "run.vrun"), refused("run.vrun", "the trace file" + overRun)},
        {replay + " --trace " + quoted(folder / "level.mtl"),
         refused("level.mtl", "the trace file over an input, the level's material library " +
                                  (folder / "level.mtl").string())},
        {level + " --autopilot --record " + quoted(folder / "level.obj"), refused("level.obj", "the run file" + overLevel)},
        {replay + " --route-out " + quoted(folder / "run.vrun"), refused("run.vrun", "the route file" + overRun)},
        {replay + " --trace " + quoted(folder / "link.obj"), refused("link.obj", "the trace file" + overLevel)},
        {replay + " --trace " + quoted(folder / "hard.vrun"), refused("hard.vrun", "the trace file" + overRun)},
        {level + " --autopilot --trace " + quoted(folder / "new.csv") + " --record " + quoted(folder / "new.csv"),
         refused("new.csv", "the run file and the trace file to one file")},
        // A run is recorded only by the autopilot, never while one is replayed.
        {replay + " --autopilot --record " + quoted(folder / "run.vrun"), ""},
    };
    for (const auto& c : cases) {
        const Result result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        if (!c.error.empty()) {
            EXPECT_EQ(result.err, c.error);
        }
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        fs::remove(folder / "out.txt");
        fs::remove(folder / "err.txt");
        EXPECT_TRUE(folderContents(folder) == before) << c.arguments;
    }
}

// A trace or a run file replaces the old one only once written whole: under
// a file size limit (ulimit -f) the old file stays and the temporary one
// goes. Replaced, a file keeps its permissions and the file a link names is
// the one replaced.
TEST_F(SimulatorCommandTest, AnOutputReplacesItsFileWholeOrNotAtAll)
{
    fs::create_directories(folder / "outputs");
    const fs::path oldRun = folder / "outputs/old.vrun";
    const fs::path oldTrace = folder / "outputs/old.csv";
    fs::copy_file(REFERENCE_RUN, oldRun);
    std::ofstream(oldTrace) << "the old trace\n";
    const std::map<std::string, std::string> before = folderContents(folder / "outputs");
    // In blocks of 512 bytes or of 1024 by the shell: the run and the trace
    // need more either way.
    const std::string limited = "ulimit -f 8;";
    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {quoted(LEVEL) + " --autopilot --record " + quoted(oldRun), oldRun.string() + ": cannot write the run file"},
        {quoted(LEVEL) + " --replay " + quoted(REFERENCE_RUN) + " --trace " + quoted(oldTrace),
         oldTrace.string() + ": cannot write the trace file"},
    };
    for (const auto& c : cases) {
        const Result result = run(c.arguments, limited);
        EXPECT_EQ(result.exitCode, 2) << c.arguments;
        EXPECT_EQ(result.err, "velorun-sim: " + c.error + ": " + std::strerror(EFBIG) + "\n");
        EXPECT_TRUE(folderContents(folder / "outputs") == before) << c.arguments;
    }

    fs::permissions(oldTrace, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("old.csv", folder / "outputs/link.csv");
    const Result traced = run(quoted(LEVEL) + " --replay " + quoted(REFERENCE_RUN) + " --trace " +
                              quoted(folder / "outputs/link.csv"));
    ASSERT_EQ(traced.exitCode, 0) << traced.err;
    EXPECT_TRUE(fs::is_symlink(folder / "outputs/link.csv"));
    EXPECT_TRUE(readText(oldTrace).starts_with("tick,time,")) << readText(oldTrace).substr(0, 40);
    EXPECT_EQ(fs::status(oldTrace).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "outputs"), fs::directory_iterator()), 3);
}

// Bullet turns a spinning body with sinf and cosf; one bit of either,
// differing between C libraries, makes the knocked crates, and the run
// through them, end elsewhere. The programs bring their own.
TEST_F(SimulatorCommandTest, KnockedCratesSpinAlikeWhateverTheCLibrarysSineAndCosine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's runtime must be the first library loaded; nothing may be preloaded";
#endif
    const std::string otherLibm = std::string("LD_PRELOAD=\"") + VELORUN_OFF_BY_ONE_LIBM + "\"";
    const Result own = run(quoted(CRATES) + " --autopilot --record " + quoted(folder / "crates.vrun"));
    ASSERT_EQ(own.exitCode, 0) << own.err;
    ASSERT_TRUE(own.out.starts_with("goal reached in ")) << own.out;
    EXPECT_EQ(run(quoted(CRATES) + " --autopilot", otherLibm).out, own.out);
    const Result replayed = run(quoted(CRATES) + " --replay " + quoted(folder / "crates.vrun"), otherLibm);
    EXPECT_TRUE(replayed.out.ends_with(", as recorded\n")) << replayed.out;
}

} // namespace
} // namespace velorun
