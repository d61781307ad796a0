// The game's frame function without a window, on the shipped level: scripted
// inputs with uneven frame times, restarts and a death. The run the session
// keeps must replay as recorded in the real velorun-sim, and a restarted
// world must play bit for bit like a fresh one.
#include "Autopilot.h"
#include "level/AssetTreeIOSystem.h"
#include "level/LevelFiles.h"
#include "level/Route.h"
#include "level/LevelImporter.h"
#include "physics/PhysicsEngine.h"
#include "physics/Player.h"
#include "run/LevelChecksum.h"
#include "run/PlaySession.h"
#include "run/RunClock.h"
#include "text/TimerText.h"
#include "app/RunKeys.h"
#include "run/RunWatch.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace velorun {
namespace {

namespace fs = std::filesystem;

const std::string LEVEL = std::string(VELORUN_SOURCE_ROOT) + "/assets/models/level.obj";
constexpr float FRAME = 1.0f / 60.0f;

GameNode* importBodies(PhysicsEngine& engine)
{
    LevelLoadOptions options;
    return loadLevel(LEVEL, engine, options);
}

// Frame times a real game could see: mostly near 60 Hz, some short, some long.
double unevenFrame(std::mt19937& random)
{
    std::uniform_real_distribution<double> jitter(0.0005, 0.05);
    return random() % 50 == 0 ? 0.3 : jitter(random);
}

RunTick randomTick(std::mt19937& random)
{
    std::uniform_real_distribution<float> yaw(-3.0f, 3.0f);
    std::uniform_real_distribution<float> pitch(1.6f, 4.7f);
    return RunTick{yaw(random), pitch(random), static_cast<uint8_t>(random() % 16)};
}

// Tick inputs from a function, for as long as it gives them.
class TicksFrom final : public TickInputs {
public:
    explicit TicksFrom(std::function<std::optional<RunTick>()> source_) : source(std::move(source_)) {}
    std::optional<RunTick> next(const TickSlot&) override { return source(); }

private:
    std::function<std::optional<RunTick>()> source;
};

// The autopilot along the level's route as a frame's tick inputs, none once
// the run is finished.
class AutopilotTicks final : public TickInputs {
public:
    explicit AutopilotTicks(const PlaySession& play_)
        : play(play_), pilot(routeOf(play_), *play_.world().engine->scene)
    {
    }
    std::optional<RunTick> next(const TickSlot&) override
    {
        if (play.run().finished())
            return std::nullopt;
        return pilot.nextTick(play.run());
    }

private:
    static std::vector<glm::vec3> routeOf(const PlaySession& play)
    {
        std::vector<glm::vec3> route;
        std::string problem;
        EXPECT_TRUE(findRoute(*play.levelRoot(), route, problem)) << problem;
        return route;
    }

    const PlaySession& play;
    Autopilot pilot;
};

class PlaySessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<RunStore>(folder.string());
        std::string problem;
        checksum = levelChecksum(LEVEL, problem);
        ASSERT_TRUE(checksum) << problem;
    }

    // The world as the game's start-up makes it, with the level in it.
    PlaySession& start(bool keepRuns = true)
    {
        // A test may start more than once: the world before goes first, after
        // the session that steps it.
        if (session) {
            World old = session->world();
            session.reset();
            destroyWorld(old);
        }
        World world = buildHeadlessWorld(camera);
        // As in the game: the window's events for the run's keys are claimed,
        // and reach the world only through the frame step.
        world.game->keyFilter = [this](int key, int action) { return keys.claim(key, action); };
        const LevelBodiesLoader bodies = source ? bodiesOf(*source) : LevelBodiesLoader(importBodies);
        GameNode* level = bodies(*world.engine);
        attachLevel(world, level);
        SessionSetup setup{world, &camera, level, bodies, checksum, nullptr, keepRuns ? store.get() : nullptr};
        setup.source = source;
        session = std::make_unique<PlaySession>(setup);
        return *session;
    }

    std::vector<fs::path> keptRuns() const
    {
        std::vector<fs::path> runs;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() == ".vrun" && entry.path().filename().string().find(".best.") == std::string::npos)
                    runs.push_back(entry.path());
            }
        }
        return runs;
    }

    test::TempFolder temp;
    const fs::path folder = temp.path / "runs"; // made by the store
    std::unique_ptr<RunStore> store;
    std::optional<uint64_t> checksum;
    std::optional<LevelSource> source; // set: the session may load the level's file again
    FPCamera camera;
    struct NoneHeld final : KeyState {
        bool isHeld(int) const override { return false; }
    } noneHeld;
    RunKeys keys{noneHeld};
    std::unique_ptr<PlaySession> session;
};

// velorun-sim's verdict on a run file: its exit code and summary line.
std::pair<int, std::string> simulatorReplay(const fs::path& run, const std::string& level = LEVEL)
{
    const std::string command = std::string("\"") + VELORUN_SIM_BINARY + "\" \"" + level + "\" --replay \"" +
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
    TicksFrom noise([&] { return randomTick(random); });
    for (int i = 0; i < 120; ++i)
        play.frame(unevenFrame(random), noise);
    play.restart();
    for (int i = 0; i < 45; ++i)
        play.frame(unevenFrame(random), noise);
    play.restart();
    EXPECT_TRUE(keptRuns().empty()) << "unfinished runs are never kept";

    // Strafe off the start platform until the rules send the player back.
    TicksFrom off([] { return RunTick{0.0f, 3.14159f, RUN_KEY_D}; });
    for (int i = 0; i < 1200 && play.run().outcome().deaths == 0; ++i)
        play.frame(unevenFrame(random), off);
    ASSERT_EQ(play.run().outcome().deaths, 1u);

    // Then the route, in frames that are anything but steady.
    AutopilotTicks driving(play);
    const double pattern[] = {1.0 / 60, 1.0 / 45, 1.0 / 90, 1.0 / 30, 1.0 / 75, 1.0 / 1000};
    for (int i = 0; i < 60 * 120 && !play.run().finished(); ++i)
        play.frame(pattern[i % 6], driving);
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
    // The simulator says the time the HUD shows, digit for digit.
    EXPECT_NE(line.find("goal reached in " + formatRunTime(play.run().finishTime()) + " "), std::string::npos)
        << line;
    EXPECT_TRUE(fs::exists(store->bestPath(*checksum)));
}

TEST_F(PlaySessionTest, TheSameRunWhateverFramesItIsDrawnIn)
{
    // The autopilot drives from what each tick left, so a run differs only
    // if the frames change what the ticks do.
    const auto drive = [&](const std::function<double(int)>& frameLength) {
        PlaySession& play = start();
        AutopilotTicks driving(play);
        for (int i = 0; i < 200'000 && !play.run().finished(); ++i)
            play.frame(frameLength(i), driving);
        EXPECT_TRUE(play.run().finished());
        return play.recordedRun();
    };
    const RunFile reference = drive([](int) { return 1.0 / 60.0; });
    ASSERT_TRUE(reference.recorded.reachedGoal());
    EXPECT_EQ(reference.recorded.deaths, 0u);
    std::mt19937 random(3);
    const struct {
        const char* name;
        std::function<double(int)> frameLength;
    } cases[] = {
        {"20 frames/s", [](int) { return 1.0 / 20.0; }},
        {"144 frames/s", [](int) { return 1.0 / 144.0; }},
        {"500 frames/s", [](int) { return 1.0 / 500.0; }},
        {"2000 frames/s", [](int) { return 1.0 / 2000.0; }},
        {"uneven frames", [&](int) { return unevenFrame(random); }},
    };
    for (const auto& c : cases) {
        const RunFile run = drive(c.frameLength);
        EXPECT_EQ(run.ticks, reference.ticks) << c.name;
        EXPECT_EQ(run.recorded, reference.recorded) << c.name;
    }
}

TEST_F(PlaySessionTest, ARestartedWorldPlaysBitForBitLikeAFreshOne)
{
    PlaySession& play = start();
    std::mt19937 random(7);
    std::vector<RunTick> inputs;
    for (int i = 0; i < 800; ++i)
        inputs.push_back(randomTick(random));

    std::vector<glm::vec3> fresh;
    for (const RunTick& input : inputs) {
        play.tick(input);
        fresh.push_back(play.run().position());
    }
    for (int restart = 0; restart < 3; ++restart) {
        play.restart();
        EXPECT_FALSE(play.world().game->finished);
        EXPECT_FALSE(play.world().player->jumpRequested);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            play.tick(inputs[i]);
            ASSERT_EQ(play.run().position(), fresh[i]) << "restart " << restart << ", tick " << i;
        }
    }
}

TEST_F(PlaySessionTest, TheBestRunsPathIsTheGhostAndAHeadlessReplayFindsItAgain)
{
    PlaySession& play = start();
    AutopilotTicks driving(play);
    for (int i = 0; i < 120 * 120 && !play.run().finished(); ++i)
        play.tick(*driving.next({}));
    ASSERT_TRUE(play.run().finished());
    EXPECT_FALSE(play.finishDifference()) << "no best before the first finish";
    ASSERT_TRUE(play.bestTime());
    EXPECT_EQ(*play.bestTime(), play.run().finishTime());

    std::string problem;
    const std::optional<RunFile> best = store->best(*checksum, problem);
    ASSERT_TRUE(best) << problem;
    EXPECT_EQ(runTime(*best), play.run().finishTime());
    play.world().game->becomeInstance();
    const std::vector<TrackPoint> replayed = replayTrack(*best, importBodies);
    EXPECT_EQ(Game::instance(), play.world().game) << "a best replayed beside the game takes not its place";
    const std::vector<TrackPoint>& ghost = play.bestTrack();
    ASSERT_EQ(replayed.size(), ghost.size());
    for (std::size_t i = 0; i < ghost.size(); ++i) {
        ASSERT_EQ(replayed[i].time, ghost[i].time) << i;
        ASSERT_EQ(replayed[i].position, ghost[i].position) << i;
    }

    // A later run is measured against it, in the milliseconds both show.
    play.restart();
    AutopilotTicks again(play);
    for (int i = 0; i < 120 * 120 && !play.run().finished(); ++i)
        play.tick(*again.next({}));
    ASSERT_TRUE(play.run().finished());
    ASSERT_TRUE(play.finishDifference());
    EXPECT_EQ(*play.finishDifference(), runMilliseconds(play.run().finishTime()) - runMilliseconds(*runTime(*best)));
}

// Plays a run to the goal: `idle` ticks standing still, then the autopilot.
void playToTheGoal(PlaySession& play, int idle)
{
    for (int i = 0; i < idle; ++i)
        play.tick(RunTick{0.0f, 3.14f, 0});
    AutopilotTicks driving(play);
    for (int i = 0; i < 120 * 120 && !play.run().finished(); ++i)
        play.tick(*driving.next({}));
    ASSERT_TRUE(play.run().finished());
}

const std::string REFERENCE_RUN = std::string(VELORUN_SOURCE_ROOT) + "/assets/runs/level.vrun";

TEST_F(PlaySessionTest, ARunWhoseFirstKeyComesAtTick300IsTimedFromItInTheHudTheKeptRunAndTheSimulator)
{
    PlaySession& play = start();
    // Looking round first: the clock waits, and the HUD says how to start it.
    for (int i = 0; i < 300; ++i) {
        play.tick(RunTick{0.01f * static_cast<float>(i), 3.14f - 0.004f * static_cast<float>(i), 0});
        ASSERT_EQ(play.timerText(), "00:00.000") << i;
        ASSERT_TRUE(play.showsStartHint()) << i;
    }
    AutopilotTicks driving(play);
    RunTick first = *driving.next({});
    first.keys |= RUN_KEY_D;
    play.tick(first);
    EXPECT_FALSE(play.showsStartHint());
    EXPECT_EQ(play.timerText(), formatRunTime(static_cast<double>(TICK_LENGTH)));
    for (int i = 0; i < 120 * 120 && !play.run().finished(); ++i)
        play.tick(*driving.next({}));
    ASSERT_TRUE(play.run().finished());

    const RunOutcome outcome = play.run().outcome();
    const double time = play.run().finishTime();
    const double fromTick0 = (static_cast<double>(outcome.finishTick) + static_cast<double>(outcome.finishFraction)) *
                             static_cast<double>(TICK_LENGTH);
    EXPECT_EQ(runMilliseconds(fromTick0) - runMilliseconds(time), 2500);
    EXPECT_EQ(play.timerText(), formatRunTime(time));
    EXPECT_EQ(play.bestTime(), time);

    const std::vector<fs::path> runs = keptRuns();
    ASSERT_EQ(runs.size(), 1u);
    RunFile kept;
    std::string error;
    ASSERT_TRUE(readRunFile(runs[0].string(), kept, error)) << error;
    EXPECT_EQ(firstMoveTick(kept), 300);
    EXPECT_EQ(runTime(kept), time);
    EXPECT_EQ(store->best(*checksum, error), kept);

    const auto [code, line] = simulatorReplay(runs[0]);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(line.starts_with("goal reached in " + formatRunTime(time) + " (tick " +
                                 std::to_string(outcome.finishTick) + "), "))
        << line;
    EXPECT_NE(line.find(", as recorded\n"), std::string::npos) << line;

    // The course driven from the first tick takes longer from its first
    // move, though less than the best's 2.5 s of looking round: the best
    // stays, measured by the times from the first move.
    play.restart();
    playToTheGoal(play, 0);
    const double again = play.run().finishTime();
    ASSERT_LT(again, fromTick0);
    ASSERT_TRUE(play.finishDifference());
    EXPECT_EQ(*play.finishDifference(), runMilliseconds(again) - runMilliseconds(time));
    EXPECT_GT(*play.finishDifference(), 0);
    EXPECT_EQ(play.bestTime(), time);
    EXPECT_EQ(store->best(*checksum, error), kept);
}

TEST_F(PlaySessionTest, AKeptBestIsShownOnlyOnceItsReplayEndsAsTheFileSays)
{
    RunFile reference;
    std::string error;
    ASSERT_TRUE(readRunFile(REFERENCE_RUN, reference, error)) << error;
    RunFile forgedTime = reference; // claims a finish after 5 ticks
    forgedTime.recorded.finishTick = 5;
    RunFile forgedLength = reference; // as recorded up to the goal, then far longer than a start may replay
    forgedLength.ticks.resize(reference.ticks.size() + 40'000, RunTick{0.0f, 3.14f, 0});
    const struct {
        const char* name;
        const RunFile& best;
        bool shown;
        int framesToReject; // frames of play before the rejection is known
    } cases[] = {
        {"the reference run", reference, true, 0},
        {"a forged time", forgedTime, false, 0},
        {"a forged length", forgedLength, false, 70},
    };
    for (const auto& c : cases) {
        fs::create_directories(folder);
        ASSERT_TRUE(writeRunFile(store->bestPath(*checksum), c.best, error)) << error;
        PlaySession& play = start();
        EXPECT_EQ(play.checkingBest(), c.framesToReject > 0) << c.name << ": the start replays a bounded part";
        TicksFrom standing([] { return RunTick{0.0f, 3.14f, 0}; });
        for (int frame = 0; frame < c.framesToReject && play.checkingBest(); ++frame)
            play.frame(FRAME, standing);
        EXPECT_FALSE(play.checkingBest()) << c.name;
        EXPECT_EQ(play.bestTime().has_value(), c.shown) << c.name;
        EXPECT_EQ(play.bestTrack().empty(), !c.shown) << c.name;
        const bool warned = play.warnings.size() == 1 && play.warnings[0].find(".best.vrun") != std::string::npos;
        EXPECT_EQ(warned, !c.shown) << c.name << ": one line naming the file";
        if (c.shown) {
            EXPECT_EQ(play.bestTime(), runTime(reference));
        }
    }

    // The forged best moves aside for the next finished run, however slow.
    session->restart();
    playToTheGoal(*session, 240);
    const std::optional<RunFile> best = store->best(*checksum, error);
    ASSERT_TRUE(best) << error;
    EXPECT_EQ(best->ticks, session->recordedRun().ticks);
    EXPECT_TRUE(fs::exists(folder / (checksumText(*checksum) + ".best-rejected.vrun")));
}

TEST_F(PlaySessionTest, ABestThatCannotBeReadIsSetAsideAtTheNextFinishInOneLine)
{
    fs::create_directories(folder);
    std::ofstream(store->bestPath(*checksum), std::ios::binary) << "not a run";
    PlaySession& play = start();
    ASSERT_EQ(play.warnings.size(), 1u) << "ignored at the start";
    play.warnings.clear();
    playToTheGoal(play, 0);
    ASSERT_EQ(play.warnings.size(), 1u);
    const std::string aside = (folder / (checksumText(*checksum) + ".best-unreadable.vrun")).string();
    EXPECT_EQ(play.warnings[0], "Personal best set aside: " + store->bestPath(*checksum) +
                                    ": not a run file (9 bytes, shorter than a run file's header); it is now " + aside);
    std::string error;
    EXPECT_EQ(store->best(*checksum, error)->ticks, play.recordedRun().ticks);
}

TEST_F(PlaySessionTest, TheBestShownIsTheOneOnDiskWhenAnotherGameKeepsAFasterOne)
{
    RunFile reference;
    std::string error;
    ASSERT_TRUE(readRunFile(REFERENCE_RUN, reference, error)) << error;
    // A slow run, a tick of D and then 4 s idle (the clock runs from the
    // first move): the best of this game.
    constexpr int SLOW_START = 480;
    PlaySession& play = start();
    const auto playSlowly = [&play] {
        play.tick(RunTick{0.0f, 3.14f, RUN_KEY_D});
        playToTheGoal(play, SLOW_START);
    };
    playSlowly();
    const double slow = play.run().finishTime();
    ASSERT_GT(slow, *runTime(reference));
    EXPECT_EQ(play.bestTime(), slow);

    // Meanwhile another game keeps the reference run, faster, as the best.
    play.restart();
    BestOffer offer;
    ASSERT_TRUE(RunStore(folder.string()).offerBest(reference, offer, error)) << error;
    playSlowly();
    ASSERT_TRUE(play.finishDifference());
    EXPECT_EQ(*play.finishDifference(), runMilliseconds(slow) - runMilliseconds(*runTime(reference)))
        << "measured against the best on disk";
    EXPECT_EQ(play.bestTime(), runTime(reference));
    EXPECT_EQ(play.bestTrack().size(), reference.ticks.size()) << "its ghost too";
    EXPECT_EQ(store->best(*checksum, error)->ticks, reference.ticks) << "the faster best stays";

    // A restart shows what is on disk too: here, no best at all.
    fs::remove(store->bestPath(*checksum));
    play.restart();
    EXPECT_FALSE(play.bestTime());
    EXPECT_TRUE(play.bestTrack().empty());
}

TEST_F(PlaySessionTest, AFolderThatTakesNoRunCostsOneLineAndTheGhostStillFollows)
{
    std::ofstream(folder) << "a file where the runs folder should be";
    PlaySession& play = start();
    playToTheGoal(play, 0);
    ASSERT_EQ(play.warnings.size(), 1u) << "neither the run nor the best was kept: one line";
    EXPECT_EQ(play.warnings[0].rfind("Run not kept: ", 0), 0u) << play.warnings[0];
    EXPECT_EQ(play.bestTime(), play.run().finishTime());
    EXPECT_FALSE(play.bestTrack().empty());
}

TEST_F(PlaySessionTest, WatchingPausedSpedUpOrSeekedShowsTheRunAsItWas)
{
    RunFile reference;
    std::string error;
    ASSERT_TRUE(readRunFile(REFERENCE_RUN, reference, error)) << error;
    PlaySession& straight = start(false);
    std::vector<glm::vec3> positions;
    for (const RunTick& tick : reference.ticks) {
        straight.tick(tick);
        positions.push_back(straight.run().position());
    }

    PlaySession& play = start(false);
    RunWatch watch(play, reference);
    // Each check: the world as the straight replay had it after as many ticks.
    const auto at = [&](std::size_t played) {
        EXPECT_EQ(watch.played(), played);
        ASSERT_GT(played, 0u);
        EXPECT_EQ(play.run().position(), positions[played - 1]) << played;
    };
    // Frames of viewer time; the clock turns them into whole ticks.
    const auto view = [&](int frames, double seconds) {
        const std::size_t before = watch.played();
        for (int i = 0; i < frames; ++i)
            watch.frame(seconds);
        at(watch.played());
        return static_cast<double>(watch.played() - before);
    };
    EXPECT_NEAR(view(8, 0.125), 120.0, 1.0);
    watch.togglePause();
    EXPECT_EQ(view(8, 0.125), 0.0) << "paused";
    watch.togglePause();
    watch.changeSpeed(1);
    EXPECT_NEAR(view(4, 0.0625), 60.0, 1.0) << "twice the pace";
    watch.changeSpeed(9);
    EXPECT_EQ(watch.speed(), WATCH_MAX_SPEED);
    watch.changeSpeed(-9);
    EXPECT_EQ(watch.speed(), WATCH_MIN_SPEED);

    const std::size_t before = watch.played();
    watch.seek(WATCH_SEEK_SECONDS);
    at(before + 600);
    EXPECT_FALSE(play.takeEvents().jumped) << "the jumps of the ticks jumped over are not heard";
    watch.seek(-WATCH_SEEK_SECONDS);
    at(before); // back: the world starts again and plays up to here
    EXPECT_NEAR(view(8, 0.5), 120.0, 1.0) << "and goes on from there alike, at a quarter of the pace";
    watch.seek(-1000.0);
    EXPECT_EQ(watch.played(), 0u);
    watch.seek(1000.0);
    at(reference.ticks.size());
    ASSERT_TRUE(play.run().finished());
    EXPECT_EQ(play.run().outcome(), reference.recorded) << "the run's outcome, whatever the viewer did";
}

// What the frame loop hears of the reference run: each event once, in
// whatever frames its ticks are drawn, as at one tick a frame.
TEST_F(PlaySessionTest, AWatchedRunIsHeardTheSameWhateverFramesItIsDrawnIn)
{
    RunFile reference;
    std::string error;
    ASSERT_TRUE(readRunFile(std::string(VELORUN_SOURCE_ROOT) + "/assets/runs/level.vrun", reference, error)) << error;
    struct Heard {
        int jumps = 0;
        int landings = 0;
        int deaths = 0;
        int goals = 0;
        float hardestLanding = 0.0f;
        void add(const TickEvents& events)
        {
            jumps += events.jumped;
            landings += events.landed;
            deaths += events.died;
            goals += events.finished;
            hardestLanding = std::max(hardestLanding, events.landingSpeed);
        }
        bool operator==(const Heard&) const = default;
    };

    Heard tickByTick;
    PlaySession& play = start();
    for (const RunTick& tick : reference.ticks) {
        play.tick(tick);
        tickByTick.add(play.takeEvents());
    }
    // The run's 21 jumps, a landing before each and on the goal; the hardest
    // is the spawn's drop onto the start.
    EXPECT_EQ(tickByTick.jumps, 21);
    EXPECT_EQ(tickByTick.landings, 22);
    EXPECT_EQ(tickByTick.deaths, 0);
    EXPECT_EQ(tickByTick.goals, 1);
    EXPECT_NEAR(tickByTick.hardestLanding, 29.6f, 0.1f);

    std::mt19937 random(11);
    const struct {
        const char* name;
        std::function<double()> frameLength;
    } cases[] = {
        {"20 frames/s", [] { return 1.0 / 20.0; }},
        {"uneven frames", [&] { return unevenFrame(random); }},
    };
    for (const auto& c : cases) {
        PlaySession& watched = start();
        RecordedTicks ticks(reference);
        Heard inFrames;
        for (int i = 0; i < 10'000 && watched.run().tickCount() < static_cast<int64_t>(reference.ticks.size()); ++i) {
            watched.frame(c.frameLength(), ticks);
            inFrames.add(watched.takeEvents());
        }
        EXPECT_EQ(inFrames, tickByTick) << c.name;
        EXPECT_FALSE(watched.takeEvents().landed) << c.name << ": taken events are gone";
    }
}

// A level maker's level in an asset tree of its own: a floor with a route to
// a goal, and, once edited, a wall beside the route.
class EditedLevelTest : public PlaySessionTest {
protected:
    void SetUp() override
    {
        PlaySessionTest::SetUp();
        tree = folder.string() + "-tree"; // beside the runs, not among them
        const fs::path models = tree / "assets" / "models";
        fs::create_directories(models);
        path = (models / "course.obj").string();
        write(false);
        source = LevelSource{path, AssetTreeIOSystem::finderFor(path)};
        checksum = checksumNow();
    }
    void write(bool wall) const
    {
        std::ofstream file(path, std::ios::trunc);
        file << box("Floor||{\"route\":[[0,0.1,0],[0,0.1,26]]}", {-6, 1, -6}, {6, 2, 30})
             << box("Goal||{\"ft\":[\"GOAL\"]}", {-3, 0.5, 24}, {3, 1, 28});
        if (wall)
            file << box("Wall", {4, -4, 8}, {5, 1, 12});
    }

    std::optional<uint64_t> checksumNow() const
    {
        std::string problem;
        return levelChecksum(path, problem);
    }

    // A box of six quads; OBJ indices count from the file's start.
    std::string box(const std::string& name, glm::vec3 lo, glm::vec3 hi) const
    {
        std::string text = "o " + name + "\n";
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 at{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
            text += "v " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z) + "\n";
        }
        const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& quad : quads) {
            text += "f";
            for (int corner : quad)
                text += " " + std::to_string(vertices + corner + 1);
            text += "\n";
        }
        vertices += 8;
        return text;
    }

    // Drives the route to the goal.
    void finish(PlaySession& play)
    {
        AutopilotTicks driving(play);
        for (int i = 0; i < 60 * 60 && !play.run().finished(); ++i)
            play.frame(1.0 / 60, driving);
        ASSERT_TRUE(play.run().finished());
    }

    fs::path tree;
    std::string path;
    mutable int vertices = 0;
};

TEST_F(EditedLevelTest, F5LoadsTheEditedLevelUnderThePlayerAndARestartKeepsRunsUnderItsNewChecksum)
{
    PlaySession& play = start();
    TicksFrom strafe([] { return RunTick{0.0f, 3.14159f, RUN_KEY_D}; });
    for (int i = 0; i < 40; ++i)
        play.frame(1.0 / 60, strafe);
    const glm::vec3 position = play.run().position();
    const glm::vec3 velocity = play.run().velocity();
    ASSERT_GT(glm::length(velocity), 1.0f);

    vertices = 0;
    write(true);
    ASSERT_TRUE(play.reload());
    EXPECT_EQ(play.levelRoot()->children.size(), 3u) << "the wall is there";
    EXPECT_EQ(play.run().position(), position);
    EXPECT_EQ(play.run().velocity(), velocity);
    EXPECT_EQ(play.levelChecksum(), checksumNow());
    EXPECT_NE(play.levelChecksum(), checksum);
    finish(play);
    EXPECT_TRUE(keptRuns().empty()) << "a run that crossed two versions of the level is never kept";

    play.restart();
    finish(play);
    const std::vector<fs::path> runs = keptRuns();
    ASSERT_EQ(runs.size(), 1u);
    RunFile kept;
    std::string problem;
    ASSERT_TRUE(readRunFile(runs[0].string(), kept, problem)) << problem;
    EXPECT_EQ(kept.levelChecksum, checksumNow());
    // The runs folder remembers the file under the checksum it was played
    // with last, so that the kept run can be watched without naming it.
    std::string error;
    const std::vector<RememberedLevel> remembered = store->rememberedLevels(error);
    ASSERT_EQ(remembered.size(), 1u) << error;
    EXPECT_EQ(remembered[0].checksum, kept.levelChecksum);
    EXPECT_EQ(remembered[0].path, fs::absolute(path).string());
    const auto [code, line] = simulatorReplay(runs[0], path);
    EXPECT_EQ(code, 0) << line;
    EXPECT_NE(line.find(", as recorded"), std::string::npos) << line;
}

// "You win!" shows while the game's finished flag is up: after F5 (the goal
// may have moved) and after a restart it is down until the goal is reached again.
TEST_F(EditedLevelTest, AReloadOrARestartTakesDownTheFinish)
{
    PlaySession& play = start();
    finish(play);
    ASSERT_TRUE(play.world().game->finished);
    ASSERT_TRUE(play.reload());
    EXPECT_FALSE(play.world().game->finished) << "after F5";
    play.restart();
    finish(play);
    play.restart();
    EXPECT_FALSE(play.world().game->finished) << "after a restart";
}

TEST_F(EditedLevelTest, ARestartTakesTheFileAsItIsNowUnlessItNoLongerLoads)
{
    PlaySession& play = start();
    vertices = 0;
    write(true);
    play.restart();
    EXPECT_EQ(play.levelRoot()->children.size(), 3u);
    EXPECT_EQ(play.levelChecksum(), checksumNow());
    EXPECT_TRUE(play.refused.empty()) << play.refused;

    // A flag that is not a text: the importer refuses the file, and the
    // level being played stays, with its run.
    GameNode* const playing = play.levelRoot();
    TicksFrom stand([] { return RunTick{0.0f, 3.14159f, 0}; });
    play.frame(0.5, stand);
    vertices = 0;
    write(true);
    std::ofstream(path, std::ios::app) << box("Bad||{\"ft\":[1]}", {20, 1, 20}, {21, 2, 21});
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "F5" : "restart");
        play.refused.clear();
        if (reload)
            EXPECT_FALSE(play.reload());
        else
            play.restart();
        EXPECT_EQ(play.levelRoot(), playing);
        EXPECT_NE(play.refused.find("Level not loaded: "), std::string::npos) << play.refused;
        EXPECT_GT(play.run().simulatedTime(), 0.2);
    }
}

// Metadata that does not parse: the object plays plain, and the line is
// said once, for the HUD and standard error alike (the caller writes the
// warnings), however often the bodies are imported again after it.
TEST_F(EditedLevelTest, BadMetadataIsShownOnceAndNotRepeatedByRestarts)
{
    PlaySession& play = start();
    vertices = 0;
    write(false);
    std::ofstream(path, std::ios::app) << box("Lava||{ft:[\"DEATH\"]}", {20, 1, 20}, {21, 2, 21});
    play.warnings.clear();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(play.reload());
    play.restart();
    play.restart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string line = "[IMPORTANT] Error parsing object metadata (Lava): [json.exception.parse_error.101] parse "
                             "error at line 1, column 3: syntax error while parsing object key - invalid literal; last "
                             "read: '{ft'; expected string literal";
    EXPECT_EQ(play.refused, line);
    EXPECT_EQ(std::count(play.warnings.begin(), play.warnings.end(), line), 1) << testing::PrintToString(play.warnings);
    EXPECT_EQ(play.levelRoot()->children.size(), 3u);
}

// An editor saving while the game loads (a new file renamed over the old):
// the checksum, the import and every later import of the bodies read the
// load's snapshot, so they all see the version it first read.
TEST_F(EditedLevelTest, OneLoadReadsEachFileOnceWhateverTheDiskHoldsAfter)
{
    PhysicsEngine& engine = *start(false).world().engine; // a world for the bodies
    fs::create_directories(tree / "assets/models/sub");
    std::ofstream(tree / "assets/models/sub/course.mtl") << "newmtl floor\nKa 0.5 0.5 0.5\n";
    {
        std::ofstream(path, std::ios::app) << "mtllib sub/course.mtl\n";
    }
    LevelFiles files(path);
    std::string problem;
    const std::optional<uint64_t> loaded = levelChecksum(files, problem);
    ASSERT_TRUE(loaded) << problem;
    const std::size_t reads = files.diskReads();
    EXPECT_EQ(reads, 2u) << "the model and its library";

    vertices = 0;
    write(true);
    std::ofstream(tree / "assets/models/sub/course.mtl") << "newmtl floor\nKa 0.1 0.1 0.1\n";
    ASSERT_NE(checksumNow(), loaded);
    LevelLoadOptions options;
    options.files = &files;
    for (int import = 0; import < 2; ++import) {
        GameNode* level = loadLevel(path, engine, options);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->children.size(), 2u) << "the version first read, without the wall";
        destroyLevel(level);
    }
    EXPECT_EQ(levelChecksum(files, problem), loaded);
    EXPECT_EQ(files.diskReads(), reads) << "nothing read again";
}

// Seeking back in a watched run restarts the world from the load's bytes:
// the file edited meanwhile (another object count) neither stops the game
// nor changes what is replayed.
TEST_F(EditedLevelTest, ARestartWithoutTheFileImportsTheBodiesAsLoaded)
{
    World world = buildHeadlessWorld(camera);
    const PreparedLevel prepared(*source, *world.engine);
    const LevelBodiesLoader bodies = prepared.bodies();
    GameNode* level = bodies(*world.engine);
    attachLevel(world, level);
    SessionSetup setup{world, &camera, level, bodies, prepared.checksum()};
    session = std::make_unique<PlaySession>(setup);
    vertices = 0;
    write(true);
    ASSERT_NO_THROW(session->restart());
    EXPECT_EQ(session->levelRoot()->children.size(), 2u);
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
