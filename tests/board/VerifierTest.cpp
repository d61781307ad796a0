// Replays with the game's code in a limited child process, against the
// shipped course's reference run: as recorded it is verified, and a file that
// claims what its inputs do not do is rejected with what differs.
#include "Verifier.h"

#include "BoardTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace velorun::board {
namespace {

using namespace testing;

// The world is one per process: one level for the whole suite.
const LevelReplayer& moltenCrossing()
{
    static std::unique_ptr<LevelReplayer> level = [] {
        std::string problem;
        std::unique_ptr<LevelReplayer> loaded =
            LevelReplayer::load((sourceRoot() / "assets/models/level.obj").string(), problem);
        EXPECT_TRUE(loaded) << problem;
        return loaded;
    }();
    return *level;
}

RunFile referenceRun()
{
    RunFile run;
    std::string problem;
    EXPECT_TRUE(readRunFile((sourceRoot() / "assets/runs/level.vrun").string(), run, problem)) << problem;
    return run;
}

TEST(VerifierTest, TheReferenceRunIsVerifiedAsRecordedEveryTime)
{
    const RunFile run = referenceRun();
    for (int i = 0; i < 2; ++i) {
        const Replay replay = moltenCrossing().replayIsolated(run, ReplayLimits{});
        ASSERT_TRUE(replay.played) << replay.failure;
        EXPECT_EQ(replay.outcome, run.recorded);
        const Verdict verdict = judge(run, replay, "test");
        EXPECT_TRUE(verdict.verified) << verdict.reason;
        EXPECT_EQ(verdict.build, "test");
    }
}

// The path for the run's pictures: one point every 10 ticks from the start,
// and the last where the run ended.
TEST(VerifierTest, TheReplayReportsItsPathDecimated)
{
    const RunFile run = referenceRun();
    const Replay replay = moltenCrossing().replayIsolated(run, ReplayLimits{});
    ASSERT_TRUE(replay.played) << replay.failure;
    const auto ticks = static_cast<int64_t>(run.stepCount());
    const auto points = static_cast<int64_t>(replay.path.size());
    EXPECT_GE(points, ticks / PATH_TICKS + 1);
    EXPECT_LE(points, ticks / PATH_TICKS + 2);
    EXPECT_EQ(replay.path.front().time, 0.0);
    for (std::size_t i = 1; i + 1 < replay.path.size(); ++i)
        EXPECT_NEAR(replay.path[i].time - replay.path[i - 1].time, PATH_TICKS / 120.0, 1e-3) << i;
    EXPECT_NEAR(replay.path.back().x, run.recorded.finalPosition.x, 0.01);
    EXPECT_NEAR(replay.path.back().z, run.recorded.finalPosition.z, 0.01);
    double fastest = 0.0;
    for (const PathPoint& p : replay.path)
        fastest = std::max(fastest, p.speed);
    EXPECT_LE(fastest, run.recorded.topSpeed + 0.01);
    EXPECT_GT(fastest, run.recorded.topSpeed / 2);
    const nlohmann::json stored = nlohmann::json::parse(judge(run, replay, "test").path);
    EXPECT_EQ(stored["points"].size(), replay.path.size());
}

TEST(VerifierTest, ForgedOutcomesAreRejectedWithWhatDiffers)
{
    const RunFile run = referenceRun();
    const Replay replay = moltenCrossing().replayIsolated(run, ReplayLimits{});
    ASSERT_TRUE(replay.played) << replay.failure;
    const std::string tick = std::to_string(run.recorded.finishTick);
    const struct {
        const char* what;
        void (*forge)(RunOutcome&);
        std::string reason; // its start
    } cases[] = {
        {"an earlier finish", [](RunOutcome& o) { o.finishTick -= 60; },
         "its replay does not end as recorded: finish tick " + tick + " + "},
        {"a finish a fraction earlier", [](RunOutcome& o) { o.finishFraction *= 0.5f; },
         "its replay does not end as recorded: finish tick " + tick + " + "},
        {"fewer deaths", [](RunOutcome& o) { o.deaths += 1; }, "its replay does not end as recorded: deaths 0 (recorded 1)"},
        {"a higher top speed", [](RunOutcome& o) { o.topSpeed += 1.0f; }, "its replay does not end as recorded: top speed "},
        {"elsewhere at the end", [](RunOutcome& o) { o.finalPosition.x += 0.001f; },
         "its replay does not end as recorded: final position ("},
    };
    for (const auto& c : cases) {
        RunFile forged = run;
        c.forge(forged.recorded);
        const Verdict verdict = judge(forged, replay, "test");
        EXPECT_FALSE(verdict.verified) << c.what;
        EXPECT_EQ(verdict.reason.substr(0, c.reason.size()), c.reason) << c.what << ": " << verdict.reason;
    }
}

TEST(VerifierTest, ARunThatNeverReachesTheGoalIsRejected)
{
    // The first second of the reference run, claiming its finish.
    RunFile run = referenceRun();
    run.ticks.resize(120);
    const Replay replay = moltenCrossing().replayIsolated(run, ReplayLimits{});
    ASSERT_TRUE(replay.played) << replay.failure;
    const Verdict verdict = judge(run, replay, "test");
    EXPECT_FALSE(verdict.verified);
    EXPECT_EQ(verdict.reason, "its replay does not reach the goal (the file claims tick " +
                                  std::to_string(run.recorded.finishTick) + ")");
}

TEST(VerifierTest, AReplayPastItsCpuLimitIsStoppedAndTheLevelStaysUsable)
{
    RunFile endless = referenceRun();
    endless.ticks.resize(RUN_FILE_MAX_TICKS / 4, RunTick{});
    ReplayLimits tight;
    tight.cpuSecondsBase = 1.0;
    tight.cpuSecondsPerTick = 0.0;
    const Replay replay = moltenCrossing().replayIsolated(endless, tight);
    EXPECT_FALSE(replay.played);
    EXPECT_TRUE(replay.failure == "its replay ran past the CPU limit" || replay.failure == "its replay ran past the time limit")
        << replay.failure;
    // The parent's world was never touched.
    const RunFile run = referenceRun();
    EXPECT_EQ(moltenCrossing().replayIsolated(run, ReplayLimits{}).outcome, run.recorded);
}

} // namespace
} // namespace velorun::board
