// The game's frame function without a window, on the shipped level: scripted
// inputs with uneven frame times, restarts and a death. The run the session
// keeps must replay as recorded in the real velorun-sim, and a restarted
// world must play bit for bit like a fresh one.
#include "Autopilot.h"
#include "Route.h"
#include "level/LevelImporter.h"
#include "physics/PhysicsEngine.h"
#include "physics/Player.h"
#include "run/LevelChecksum.h"
#include "run/PlaySession.h"
#include "run/RunKeys.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace velorun {
namespace {

namespace fs = std::filesystem;

const std::string LEVEL = std::string(VELORUN_SOURCE_ROOT) + "/assets/models/level.obj";
constexpr float FRAME = 1.0f / 60.0f;

GameNode* importBodies()
{
    LevelLoadOptions options;
    options.graphics = false;
    return loadLevel(LEVEL, options);
}

// Frame times a real game could see: mostly near 60 Hz, some short, some long.
float unevenDt(std::mt19937& random)
{
    std::uniform_real_distribution<float> jitter(0.004f, 0.05f);
    return random() % 50 == 0 ? 0.3f : jitter(random);
}

RunFrame randomFrame(std::mt19937& random)
{
    std::uniform_real_distribution<float> yaw(-3.0f, 3.0f);
    std::uniform_real_distribution<float> pitch(1.6f, 4.7f);
    return RunFrame{unevenDt(random), yaw(random), pitch(random), static_cast<uint8_t>(random() % 16)};
}

class PlaySessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("velorun_play_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        store = std::make_unique<RunStore>(folder.string());
        std::string problem;
        checksum = levelChecksum(LEVEL, problem);
        ASSERT_TRUE(checksum) << problem;
    }
    void TearDown() override { fs::remove_all(folder); }

    // The world as the game's start-up makes it, with the level in it.
    PlaySession& start()
    {
        World world = buildHeadlessWorld(camera);
        // As in the game: the window's events for the run's keys are claimed,
        // and reach the world only through the frame step.
        world.game->keyFilter = [this](int key, int action) { return keys.claim(key, action); };
        GameNode* level = importBodies();
        world.engine->addPhysicsNodes(level);
        world.contentRoot->addChild(level);
        SessionSetup setup{world, &camera, level, importBodies, checksum, nullptr, store.get()};
        session = std::make_unique<PlaySession>(setup);
        return *session;
    }

    std::vector<fs::path> keptRuns() const
    {
        std::vector<fs::path> runs;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().filename().string().find(".best.") == std::string::npos)
                    runs.push_back(entry.path());
            }
        }
        return runs;
    }

    fs::path folder;
    std::unique_ptr<RunStore> store;
    std::optional<uint64_t> checksum;
    FPCamera camera;
    struct NoneHeld final : KeyState {
        bool isHeld(int) const override { return false; }
    } noneHeld;
    RunKeys keys{noneHeld};
    std::unique_ptr<PlaySession> session;
};

// velorun-sim's verdict on a run file: its exit code and summary line.
std::pair<int, std::string> simulatorReplay(const fs::path& run)
{
    const std::string command = std::string("\"") + VELORUN_SIM_BINARY + "\" \"" + LEVEL + "\" --replay \"" +
                                run.string() + "\" 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pipe ? ::pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(PlaySessionTest, ARunAfterRestartsAndADeathReplaysAsRecordedInTheSimulator)
{
    PlaySession& play = start();
    std::mt19937 random(20261215);
    for (int i = 0; i < 120; ++i)
        play.frame(randomFrame(random));
    play.restart();
    for (int i = 0; i < 45; ++i)
        play.frame(randomFrame(random));
    play.restart();
    EXPECT_TRUE(keptRuns().empty()) << "unfinished runs are never kept";

    // Strafe off the start platform until the rules send the player back.
    RunFrame off{FRAME, 0.0f, 3.14159f, RUN_KEY_D};
    for (int i = 0; i < 1200 && play.run().outcome().deaths == 0; ++i) {
        off.dt = unevenDt(random);
        play.frame(off);
    }
    ASSERT_EQ(play.run().outcome().deaths, 1u);

    // Then the route, with frame times that are anything but steady.
    std::vector<glm::vec3> route;
    std::string problem;
    ASSERT_TRUE(findRoute(*play.levelRoot(), route, problem)) << problem;
    Autopilot pilot(route, *play.world().engine->scene);
    const float pattern[] = {FRAME, 1.0f / 45.0f, 1.0f / 90.0f, 1.0f / 30.0f, 1.0f / 75.0f};
    for (int i = 0; i < 60 * 120 && !play.run().finished(); ++i) {
        RunFrame frame = pilot.nextFrame(play.run());
        frame.dt = pattern[i % 5];
        play.frame(frame);
    }
    ASSERT_TRUE(play.run().finished());
    for (const std::string& warning : play.warnings)
        ADD_FAILURE() << warning;

    const std::vector<fs::path> runs = keptRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(fs::path(play.keptPath), runs[0]);
    const auto [code, line] = simulatorReplay(runs[0]);
    EXPECT_EQ(code, 0) << line;
    const std::string deaths = "deaths " + std::to_string(play.run().outcome().deaths) + ",";
    EXPECT_NE(line.find(deaths), std::string::npos) << line;
    EXPECT_NE(line.find(", as recorded"), std::string::npos) << line;
    EXPECT_TRUE(fs::exists(store->bestPath(*checksum)));
}

TEST_F(PlaySessionTest, ARestartedWorldPlaysBitForBitLikeAFreshOne)
{
    PlaySession& play = start();
    std::mt19937 random(7);
    std::vector<RunFrame> inputs;
    for (int i = 0; i < 400; ++i)
        inputs.push_back(randomFrame(random));

    std::vector<glm::vec3> fresh;
    for (const RunFrame& input : inputs) {
        play.frame(input);
        fresh.push_back(play.run().position());
    }
    for (int restart = 0; restart < 3; ++restart) {
        play.restart();
        EXPECT_FALSE(play.world().game->finished);
        EXPECT_FALSE(play.world().player->jumpRequested);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            play.frame(inputs[i]);
            ASSERT_EQ(play.run().position(), fresh[i]) << "restart " << restart << ", frame " << i;
        }
    }
}

TEST_F(PlaySessionTest, TheBestRunsPathIsTheGhostAndAHeadlessReplayFindsItAgain)
{
    PlaySession& play = start();
    std::vector<glm::vec3> route;
    std::string problem;
    ASSERT_TRUE(findRoute(*play.levelRoot(), route, problem)) << problem;
    Autopilot pilot(route, *play.world().engine->scene);
    for (int i = 0; i < 60 * 120 && !play.run().finished(); ++i)
        play.frame(pilot.nextFrame(play.run()));
    ASSERT_TRUE(play.run().finished());
    EXPECT_FALSE(play.finishDifference()) << "no best before the first finish";
    ASSERT_TRUE(play.bestTime());
    EXPECT_EQ(*play.bestTime(), play.run().finishTime());

    const std::optional<RunFile> best = store->best(*checksum, problem);
    ASSERT_TRUE(best) << problem;
    const std::vector<TrackPoint> replayed = replayTrack(*best, importBodies);
    EXPECT_EQ(Game::instance(), play.world().game) << "the game's world is the instance again";
    const std::vector<TrackPoint>& ghost = play.bestTrack();
    ASSERT_EQ(replayed.size(), ghost.size());
    for (std::size_t i = 0; i < ghost.size(); ++i) {
        ASSERT_EQ(replayed[i].time, ghost[i].time) << i;
        ASSERT_EQ(replayed[i].position, ghost[i].position) << i;
    }

    // A later session starts with that best and measures its finish against it.
    play.restart();
    for (int i = 0; i < 60 * 120 && !play.run().finished(); ++i) {
        RunFrame frame = pilot.nextFrame(play.run());
        play.frame(frame);
    }
    if (play.run().finished()) {
        EXPECT_TRUE(play.finishDifference());
    }
}

TEST(TrackTest, PositionsBetweenFramesAreInterpolated)
{
    const std::vector<TrackPoint> track{{0.5, {0, 0, 0}}, {1.0, {10, 0, 0}}, {1.5, {10, 20, 0}}};
    const struct {
        double t;
        glm::vec3 expected;
    } cases[] = {{0.0, {0, 0, 0}}, {0.75, {5, 0, 0}}, {1.0, {10, 0, 0}}, {1.25, {10, 10, 0}}, {9.0, {10, 20, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(*positionAt(track, c.t), c.expected) << c.t;
    EXPECT_FALSE(positionAt({}, 1.0));
}

} // namespace
} // namespace velorun
