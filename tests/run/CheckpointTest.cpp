// Checkpoints on a small course of touching platforms along +z, walked by
// strafing: the start under the origin, two checkpoints and the goal, with
// nothing past it. The file order of the checkpoints decides which one
// counts; a death respawns on the last one reached, facing along the route;
// splits are the same in the game's frame step and in velorun-sim, and the
// HUD's split is measured against the kept best's, taken from its replay.
#include "level/Checkpoints.h"
#include "level/LevelImporter.h"
#include "physics/PhysicsEngine.h"
#include "physics/Player.h"
#include "run/LevelChecksum.h"
#include "run/PlaySession.h"
#include "run/RunWatch.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "text/TimerText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace velorun {
namespace {

namespace fs = std::filesystem;

constexpr float PI = 3.14159265f;
// Strafing right (D) at this yaw pushes along +z; level view.
constexpr RunTick WALK{-PI / 2.0f, PI, RUN_KEY_D};
constexpr RunTick STAND{-PI / 2.0f, PI, 0};

// A platform's top face at y = 1 spanning z0 to z1 (x from x0 to x1).
std::string platform(const std::string& name, float z0, float z1, int& base, float x0 = -3.0f, float x1 = 3.0f)
{
    std::ostringstream text;
    text << "o " << name << "\n";
    for (const float z : {z0, z1})
        text << "v " << x0 << " 1 " << z << "\nv " << x1 << " 1 " << z << "\n";
    text << "f " << base + 1 << " " << base + 2 << " " << base + 4 << "\nf " << base + 1 << " " << base + 4 << " "
         << base + 3 << "\n";
    base += 4;
    return text.str();
}

// A closed box from lo to hi, faces only (it joins the object before it).
std::string cuboid(const glm::vec3& lo, const glm::vec3& hi, int& base)
{
    std::ostringstream text;
    for (int i = 0; i < 8; ++i)
        text << "v " << (i & 1 ? hi.x : lo.x) << " " << (i & 2 ? hi.y : lo.y) << " " << (i & 4 ? hi.z : lo.z) << "\n";
    for (const char* face : {"1 2 4", "1 4 3", "5 7 8", "5 8 6", "1 5 6", "1 6 2", "3 4 8", "3 8 7", "1 3 7", "1 7 5",
                             "2 6 8", "2 8 4"}) {
        std::istringstream corners(face);
        text << "f";
        for (int corner; corners >> corner;)
            text << " " << base + corner;
        text << "\n";
    }
    base += 8;
    return text.str();
}

// More of a checkpoint under its own name: a post on its corner by the
// goal, 3 units higher than its top; or a second platform off to the side,
// the name written again (the model reader makes both one object, and the
// centre of the two lies over neither).
enum class Extra { none, post, twin };

// Start (z -5 to 5, carrying the route), checkpoints Near at z 5 to 15 and
// Far at 15 to 25 (Far written first when not in order), goal z 25 to 35.
// The route's last leg turns towards +x, so that the far checkpoint's facing
// is not straight ahead.
std::string course(bool inOrder, Extra nearExtra = Extra::none, Extra farExtra = Extra::none)
{
    int base = 0;
    std::string obj = platform(R"(Start||{"route":[[0,0.1,-4],[0,0.1,10],[6,0.1,24],[6,0.1,30]]})", -5, 5, base);
    const auto checkpoint = [&](const std::string& name, float z0, float z1, Extra extra) {
        obj += platform(name, z0, z1, base);
        if (extra == Extra::post)
            obj += cuboid({2.5f, -2.0f, z1 - 0.5f}, {3.0f, 1.0f, z1}, base);
        else if (extra == Extra::twin)
            obj += platform(name, 60, 62, base, 37, 43);
    };
    const auto near = [&] { checkpoint(R"(Near||{"ft":["CHECKPOINT"]})", 5, 15, nearExtra); };
    const auto far = [&] { checkpoint(R"(Far||{"ft":["CHECKPOINT"]})", 15, 25, farExtra); };
    if (inOrder) {
        near();
        far();
    } else {
        far();
        near();
    }
    obj += platform(R"(Goal||{"ft":["GOAL"]})", 25, 35, base);
    return obj;
}

class CheckpointTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "assets/models");
        store = std::make_unique<RunStore>((folder / "runs").string());
    }
    void TearDown() override
    {
        stop();
    }

    // The course written once per test, unless a text is given.
    PlaySession& start(bool inOrder = true, const std::string& text = {})
    {
        stop();
        level = (folder / "assets/models/course.obj").string();
        if (!text.empty())
            std::ofstream(level) << text;
        else if (!fs::exists(level))
            std::ofstream(level) << course(inOrder);
        std::string problem;
        checksum = levelChecksum(level, problem);
        EXPECT_TRUE(checksum) << problem;
        const LevelBodiesLoader importBodies = [path = level](PhysicsEngine& engine) {
            LevelLoadOptions options;
            return loadLevel(path, engine, options);
        };
        World world = buildHeadlessWorld(camera);
        GameNode* root = importBodies(*world.engine);
        attachLevel(world, root);
        session = std::make_unique<PlaySession>(
            SessionSetup{world, &camera, root, importBodies, checksum, nullptr, store.get()});
        return *session;
    }

    void stop()
    {
        if (!session)
            return;
        World old = session->world();
        session.reset();
        destroyWorld(old);
    }

    // Ticks until the predicate holds; false after `limit` ticks.
    template <typename Done>
    static bool tickUntil(PlaySession& play, const RunTick& input, Done done, int limit = 120 * 20)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            play.tick(input);
        }
        return done();
    }

    test::TempFolder temp;
    const fs::path& folder = temp.path;
    std::string level;
    std::unique_ptr<RunStore> store;
    std::optional<uint64_t> checksum;
    FPCamera camera;
    std::unique_ptr<PlaySession> session;
};

TEST_F(CheckpointTest, OnlyTheNextInFileOrderCountsAndOnlyOnce)
{
    const struct {
        const char* name;
        bool inOrder;
        float firstSplitZ; // the body's z when the first split is taken, about
    } cases[] = {
        {"in order", true, 5.0f},
        // The object written first is the far one: walking over the near one
        // first counts for nothing.
        {"out of order", false, 15.0f},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder / "assets/models");
        fs::create_directories(folder / "assets/models");
        PlaySession& play = start(c.inOrder);
        ASSERT_EQ(play.run().checkpoints().size(), 2u) << c.name;
        ASSERT_TRUE(tickUntil(play, STAND, [&] { return play.run().grounded(); })) << c.name;
        ASSERT_TRUE(tickUntil(play, WALK, [&] { return !play.run().splits().empty(); })) << c.name;
        EXPECT_NEAR(play.run().position().z, c.firstSplitZ, 1.0f) << c.name;
        // Standing on it, and walking on over the rest, takes no split again.
        ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().finished(); })) << c.name;
        EXPECT_EQ(play.run().splits().size(), c.inOrder ? 2u : 1u) << c.name;
        for (int i = 0; i < 120; ++i)
            play.tick(STAND);
        EXPECT_EQ(play.run().splits().size(), c.inOrder ? 2u : 1u) << c.name;
    }
}

TEST_F(CheckpointTest, ADeathRespawnsOnTheLastCheckpointFacingTheRouteAndAtTheOriginBefore)
{
    PlaySession& play = start();
    // Off the back of the start, before any checkpoint: the origin, the view left alone.
    const RunTick back{PI / 2.0f, PI, RUN_KEY_D};
    ASSERT_TRUE(tickUntil(play, back, [&] { return play.run().outcome().deaths == 1; }));
    EXPECT_EQ(play.run().position(), PLAYER_RESPAWN_POSITION);
    EXPECT_FALSE(play.takeRespawnFacing());

    // Over both checkpoints and the goal, then off the far end, with a jump
    // buffered in the air that the death drops.
    ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().position().z > 36.0f && !play.run().grounded(); }));
    play.world().player->jumpRequested = true;
    ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().outcome().deaths == 2; }));
    ASSERT_EQ(play.run().splits().size(), 2u);
    const Checkpoint& second = play.run().checkpoints()[1];
    EXPECT_EQ(play.run().position(), second.respawn);
    // At rest, then one tick of the strafe the controller applies after the respawn.
    EXPECT_EQ(play.run().velocity().y, 0.0f);
    EXPECT_NEAR(glm::length(play.run().velocity()), PLAYER_ACCELERATION * TICK_LENGTH, 1e-4f);
    EXPECT_FALSE(play.world().player->jumpRequested);
    // Centred on top of it, 0.9 and the margin above its top (y = 1).
    EXPECT_FLOAT_EQ(second.respawn.x, 0.0f);
    EXPECT_FLOAT_EQ(second.respawn.z, 20.0f);
    EXPECT_FLOAT_EQ(second.respawn.y, 1.0f - 0.9f - CHECKPOINT_RESPAWN_MARGIN);

    // The view the app is handed looks along the route's leg nearest it.
    const std::optional<float> yaw = play.takeRespawnFacing();
    ASSERT_TRUE(yaw);
    EXPECT_FALSE(play.takeRespawnFacing()) << "taken once";
    FPCamera view;
    view.setYawPitch(*yaw, PI);
    const glm::vec3 forward = view.getRotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 leg = glm::normalize(glm::vec3(6.0f, 0.0f, 14.0f));
    EXPECT_NEAR(forward.x, leg.x, 1e-5f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.z, leg.z, 1e-5f);

    // It lands there and stays: no split again.
    for (int i = 0; i < 60; ++i)
        play.tick(STAND);
    EXPECT_TRUE(play.run().grounded());
    EXPECT_EQ(play.run().splits().size(), 2u);
}

// Shift+Backspace: the body is put on the last checkpoint reached at once,
// at rest, facing the route, without a death; before any checkpoint the tick
// leaves it be (the game restarts as Backspace does then).
TEST_F(CheckpointTest, ARestartAtTheCheckpointPutsTheBodyOnTheLastOneReachedAtRestWithoutADeath)
{
    PlaySession& play = start();
    RunTick toCheckpoint = WALK;
    toCheckpoint.practice = RUN_PRACTICE_TO_CHECKPOINT;
    ASSERT_TRUE(tickUntil(play, STAND, [&] { return play.run().grounded(); }));
    ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().velocity().z > 5.0f; }));
    const float speed = play.run().velocity().z;
    play.tick(toCheckpoint);
    EXPECT_GT(play.run().velocity().z, speed) << "no checkpoint yet: nothing to go back to";
    EXPECT_FALSE(play.takeRespawnFacing());

    ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().splits().size() == 2; }));
    for (int i = 0; i < 20; ++i)
        play.tick(WALK);
    play.tick(toCheckpoint);
    const Checkpoint& second = play.run().checkpoints()[1];
    EXPECT_EQ(play.run().position(), second.respawn);
    EXPECT_EQ(play.run().velocity(), glm::vec3(0.0f));
    EXPECT_EQ(play.run().outcome().deaths, 0u);
    EXPECT_FALSE(play.sinceDeath()) << "no death: no red flash";
    EXPECT_EQ(play.takeRespawnFacing(), second.facing);
    EXPECT_EQ(play.run().splits().size(), 2u);
    // And on to the goal from there, a run that is not kept.
    ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().finished(); }));
    EXPECT_TRUE(play.run().practised());
    EXPECT_TRUE(play.keptPath.empty());
}

// C's state is the player's on the level, not the run's: a restart keeps it,
// and V after it goes back there, the view handed to the mouse look once.
TEST_F(CheckpointTest, WhatPracticeSavedOutlivesARestart)
{
    PlaySession& play = start();
    ASSERT_TRUE(tickUntil(play, STAND, [&] { return play.run().grounded(); }));
    ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().velocity().z > 8.0f; }));
    RunTick save = WALK;
    save.practice = RUN_PRACTICE_ON | RUN_PRACTICE_SAVE;
    play.tick(save);
    const glm::vec3 position = play.run().position();
    const glm::vec3 velocity = play.run().velocity();
    ASSERT_TRUE(play.restart());
    EXPECT_FALSE(play.run().practised()) << "a new run";
    RunTick restore = STAND;
    restore.yaw = 0.5f;
    restore.practice = RUN_PRACTICE_ON | RUN_PRACTICE_RESTORE;
    play.tick(restore);
    EXPECT_EQ(play.run().position(), position);
    EXPECT_EQ(play.run().velocity(), velocity);
    EXPECT_EQ(play.takeRestoredView(), (ViewAngles{WALK.yaw, WALK.pitch}));
    EXPECT_FALSE(play.takeRestoredView()) << "taken once";
}

// Practice in any form, or debug mode, at any moment of a run: it reaches the
// goal and is neither kept nor a best; the next run without help is both.
TEST_F(CheckpointTest, ARunWithPracticeOrDebugModeIsNeverKeptNorABestAndTheNextWithoutIs)
{
    int reachedAt = -1; // the tick the first checkpoint was reached in
    const struct {
        const char* name;
        // The input of tick i of the run; may switch debug mode.
        std::function<RunTick(int tick, PlaySession& play)> input;
    } cases[] = {
        {"practice mode on for a moment",
         [](int tick, PlaySession&) {
             RunTick input = WALK;
             input.practice = tick >= 40 && tick < 42 ? RUN_PRACTICE_ON : 0;
             return input;
         }},
        {"saved and gone back",
         [](int tick, PlaySession&) {
             RunTick input = WALK;
             input.practice = RUN_PRACTICE_ON | (tick == 30   ? RUN_PRACTICE_SAVE
                                                 : tick == 90 ? RUN_PRACTICE_RESTORE
                                                              : 0);
             return input;
         }},
        {"restarted at the checkpoint",
         [&reachedAt](int tick, PlaySession& play) {
             RunTick input = WALK;
             if (reachedAt < 0 && !play.run().splits().empty())
                 reachedAt = tick;
             input.practice = tick == reachedAt + 10 ? RUN_PRACTICE_TO_CHECKPOINT : 0;
             return input;
         }},
        {"debug mode on for a moment",
         [](int tick, PlaySession& play) {
             play.world().player->debugMode = tick == 10;
             return WALK;
         }},
    };
    const auto best = [&] {
        std::string problem;
        return store->best(*checksum, problem);
    };
    for (const auto& c : cases) {
        fs::remove_all(folder / "runs");
        reachedAt = -1;
        PlaySession& play = start();
        int tick = 0;
        while (!play.run().finished() && tick < 120 * 20)
            play.tick(c.input(tick++, play));
        ASSERT_TRUE(play.run().finished()) << c.name;
        EXPECT_TRUE(play.run().helped()) << c.name;
        EXPECT_TRUE(play.keptPath.empty()) << c.name;
        EXPECT_FALSE(play.bestTime()) << c.name;
        EXPECT_TRUE(!fs::exists(folder / "runs") || fs::is_empty(folder / "runs")) << c.name;

        play.restart();
        ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().finished(); })) << c.name;
        EXPECT_FALSE(play.run().helped()) << c.name;
        EXPECT_FALSE(play.keptPath.empty()) << c.name;
        ASSERT_TRUE(best()) << c.name;
        EXPECT_EQ(best()->ticks, play.recordedRun().ticks) << c.name;
    }
}

// The respawn stands on the checkpoint's own top straight under the centre
// of its box, not on the box's top; where nothing of the checkpoint lies
// under that centre it is the checkpoint's before, or the origin before any:
// dropped into the gap, every respawn would die again.
TEST_F(CheckpointTest, ARespawnStandsOnTheCheckpointsOwnTopOrWhereItWentBefore)
{
    const RunTick aside{0.0f, PI, RUN_KEY_D}; // strafes off the course's side
    const float onTop = 1.0f - CHECKPOINT_STANDING_HEIGHT - CHECKPOINT_RESPAWN_MARGIN;
    const struct {
        const char* name;
        Extra nearExtra;
        Extra farExtra;
        int respawnsOn; // the checkpoint a death after both stands on (0: the origin)
    } cases[] = {
        {"a post higher than the top", Extra::none, Extra::post, 2},
        {"the far checkpoint twice", Extra::none, Extra::twin, 1},
        {"the near checkpoint twice", Extra::twin, Extra::none, 2},
    };
    for (const auto& c : cases) {
        PlaySession& play = start(true, course(true, c.nearExtra, c.farExtra));
        const std::vector<Checkpoint>& checkpoints = play.run().checkpoints();
        ASSERT_EQ(checkpoints.size(), 2u) << c.name;
        EXPECT_EQ(checkpoints[0].standable, c.nearExtra == Extra::none) << c.name;
        EXPECT_EQ(checkpoints[1].standable, c.farExtra != Extra::twin) << c.name;
        ASSERT_TRUE(tickUntil(play, STAND, [&] { return play.run().grounded(); })) << c.name;

        // Off the side once the near checkpoint is reached: its respawn,
        // or the origin when it has no top under its centre.
        ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().splits().size() == 1; })) << c.name;
        ASSERT_TRUE(tickUntil(play, aside, [&] { return play.run().outcome().deaths == 1; })) << c.name;
        const glm::vec3 onNear = c.nearExtra == Extra::twin ? PLAYER_RESPAWN_POSITION : glm::vec3(0.0f, onTop, 10.0f);
        EXPECT_EQ(play.run().position(), onNear) << c.name;
        EXPECT_EQ(play.takeRespawnFacing().has_value(), c.nearExtra != Extra::twin) << c.name;

        // Then on over the far one, and off the side of it.
        ASSERT_TRUE(tickUntil(play, WALK, [&] { return play.run().splits().size() == 2; })) << c.name;
        ASSERT_TRUE(tickUntil(play, aside, [&] { return play.run().outcome().deaths == 2; })) << c.name;
        const glm::vec3 expected = c.respawnsOn == 2 ? glm::vec3(0.0f, onTop, 20.0f) : glm::vec3(0.0f, onTop, 10.0f);
        EXPECT_EQ(play.run().position(), expected) << c.name;
        EXPECT_EQ(play.takeRespawnFacing(), checkpoints[c.respawnsOn - 1].facing) << c.name;
        EXPECT_EQ(checkpoints[1].respawn, expected) << c.name;

        // It lands there and stays: no death again.
        for (int i = 0; i < 120; ++i)
            play.tick(STAND);
        EXPECT_TRUE(play.run().grounded()) << c.name;
        EXPECT_EQ(play.run().outcome().deaths, 2) << c.name;
    }
}

// The probe under the centre of a checkpoint's box, on its triangles or,
// for a dynamic one, on its hull: a sloped top gives its height there, a
// flat one its own height exactly, two pieces apart nothing.
TEST(CheckpointProbeTest, TheTopUnderTheCentreOfTrianglesAndHulls)
{
    // A wedge over x, z in [-1, 1]: its top climbs from y 0 at x -1 to -2 at x 1.
    const std::string wedge = "v -1 0.5 -1\nv 1 0.5 -1\nv 1 0.5 1\nv -1 0.5 1\nv -1 0 -1\nv 1 -2 -1\nv 1 -2 1\nv -1 0 1\n"
                              "f 1 2 3\nf 1 3 4\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\n"
                              "f 4 1 5\nf 4 5 8\n";
    const std::string flatPair = "v -3 1 -1\nv -2 1 -1\nv -2 1 1\nv -3 1 1\nf 1 2 3\nf 1 3 4\n"
                                 "v 2 1 -1\nv 3 1 -1\nv 3 1 1\nv 2 1 1\nf 5 6 7\nf 5 7 8\n";
    const struct {
        const char* name;
        std::string obj;
        std::optional<float> top;
        float tolerance;
    } cases[] = {
        {"a sloped top", "o Cp||{\"ft\":[\"CHECKPOINT\"]}\n" + wedge, -1.0f, 1e-5f},
        {"a sloped hull", "o Cp||{\"ft\":[\"CHECKPOINT\",\"IS_DYNAMIC\"]}\n" + wedge, -1.0f, 1e-5f},
        {"a flat top", "o Cp||{\"ft\":[\"CHECKPOINT\"]}\nv -1 0.7 -1\nv 1 0.7 -1\nv 1 0.7 1\nf 1 2 3\n", 0.7f, 0.0f},
        {"two pieces apart", "o Cp||{\"ft\":[\"CHECKPOINT\"]}\n" + flatPair, std::nullopt, 0.0f},
    };
    FPCamera camera;
    World world = buildHeadlessWorld(camera);
    for (const auto& c : cases) {
        const std::map<std::string, std::string> files{{"cp.obj", c.obj}};
        LevelLoadOptions options;
        options.memoryFiles = &files;
        GameNode* root = loadLevel("cp.obj", *world.engine, options);
        ASSERT_NE(root, nullptr) << c.name;
        const std::vector<Checkpoint> checkpoints = findCheckpoints(*root);
        ASSERT_EQ(checkpoints.size(), 1u) << c.name;
        const std::optional<glm::vec3> standing = standingOnTop(*checkpoints[0].actor, checkpoints[0].bounds);
        ASSERT_EQ(standing.has_value(), c.top.has_value()) << c.name;
        if (c.top) {
            const float centre = 0.5f * (checkpoints[0].bounds.min.x + checkpoints[0].bounds.max.x);
            EXPECT_NEAR(standing->y, *c.top - CHECKPOINT_STANDING_HEIGHT - CHECKPOINT_RESPAWN_MARGIN, c.tolerance)
                << c.name;
            EXPECT_EQ(standing->x, centre) << c.name;
        }
        destroyLevel(root);
    }
    destroyWorld(world);
}

// Runs recorded with deaths after a checkpoint replay as recorded only if
// the respawn stays where it was: the shipped checkpoints have flat tops
// over their centres, where the probe gives the box's top exactly.
TEST(CheckpointShippedTest, FlatTopsRespawnWhereTheBoxTopPutThem)
{
    FPCamera camera;
    World world = buildHeadlessWorld(camera);
    LevelLoadOptions options;
    GameNode* root = loadLevel(std::string(VELORUN_SOURCE_ROOT) + "/assets/models/void-circuit.obj", *world.engine, options);
    ASSERT_NE(root, nullptr);
    const std::vector<Checkpoint> checkpoints = findCheckpoints(*root);
    ASSERT_EQ(checkpoints.size(), 3u);
    for (const Checkpoint& checkpoint : checkpoints) {
        const glm::vec3 centre = 0.5f * (checkpoint.bounds.min + checkpoint.bounds.max);
        EXPECT_TRUE(checkpoint.standable) << checkpoint.name;
        EXPECT_EQ(checkpoint.respawn, glm::vec3(centre.x,
                                                checkpoint.bounds.min.y - CHECKPOINT_STANDING_HEIGHT
                                                    - CHECKPOINT_RESPAWN_MARGIN,
                                                centre.z))
            << checkpoint.name;
    }
    destroyLevel(root);
    destroyWorld(world);
}

// velorun-sim's output for a run file on the course.
std::string simulatorReplay(const std::string& level, const fs::path& run)
{
    const std::string command =
        std::string("\"") + VELORUN_SIM_BINARY + "\" \"" + level + "\" --replay \"" + run.string() + "\" 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (pipe)
        ::pclose(pipe);
    return output;
}

// Tick inputs: `idle` ticks standing, then walking.
// Stands for `idle` ticks, then walks; with a pause, one tick of walking
// (which starts the run's clock) comes before the pause's ticks of standing.
class WalkAfter final : public TickInputs {
public:
    explicit WalkAfter(int idle_, int pause_ = 0) : idle(idle_), pause(pause_) {}
    std::optional<RunTick> next(const TickSlot&) override
    {
        if (idle-- > 0)
            return STAND;
        return idle < -1 && pause-- > 0 ? STAND : WALK;
    }

private:
    int idle;
    int pause;
};

TEST_F(CheckpointTest, SplitsAreTheSimulatorsAndAreMeasuredAgainstTheKeptBestsFromItsReplay)
{
    PlaySession& play = start();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> frame(0.001, 0.05);
    WalkAfter walk(120); // down from the spawn onto the start first
    std::optional<SplitMark> firstShown;
    for (int i = 0; i < 2000 && !play.run().finished(); ++i) {
        play.frame(frame(random), walk);
        if (!firstShown)
            firstShown = play.splitShown();
    }
    ASSERT_TRUE(play.run().finished());
    ASSERT_TRUE(firstShown);
    EXPECT_EQ(firstShown->number, 1);
    EXPECT_FALSE(firstShown->difference) << "no best yet";
    const std::vector<double> splits = play.run().splits();
    ASSERT_EQ(splits.size(), 2u);
    EXPECT_GT(splits[0], 0.0);
    EXPECT_LT(splits[0], splits[1]);

    // The kept run, replayed by the simulator, says the same splits.
    ASSERT_FALSE(play.keptPath.empty());
    const std::string output = simulatorReplay(level, play.keptPath);
    EXPECT_NE(output.find(", as recorded\ncheckpoints 2 of 2: CP 1 " + formatRunTime(splits[0]) + ", CP 2 " +
                          formatRunTime(splits[1]) + "\n"),
              std::string::npos)
        << output;

    RunFile kept;
    std::string problem;
    ASSERT_TRUE(readRunFile(play.keptPath, kept, problem)) << problem;

    // A new game takes the best's splits from its replay; a slower run is
    // behind at each checkpoint by what the HUD shows of both. Standing
    // longer before the first step costs nothing (the clock starts with it):
    // the slower run stops a quarter second after it.
    PlaySession& slow = start();
    ASSERT_FALSE(slow.checkingBest());
    ASSERT_TRUE(slow.bestTime());
    WalkAfter late(150, 30);
    std::vector<SplitMark> shown;
    for (int i = 0; i < 2000 && !slow.run().finished(); ++i) {
        slow.frame(1.0 / 60.0, late);
        const std::optional<SplitMark> mark = slow.splitShown();
        if (mark && (shown.empty() || shown.back().number != mark->number))
            shown.push_back(*mark);
    }
    ASSERT_EQ(shown.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(shown[n].difference) << n;
        EXPECT_EQ(*shown[n].difference, runMilliseconds(shown[n].time) - runMilliseconds(splits[n])) << n;
        EXPECT_GT(*shown[n].difference, 200) << n;
    }

    // Watched, the kept run's timeline has its ticks at the same splits,
    // and the watching starts at the start.
    store.reset(); // watching keeps nothing
    PlaySession& watched = start();
    const RunWatch watch(watched, kept);
    EXPECT_EQ(watch.checkpointTimes(), splits);
    EXPECT_DOUBLE_EQ(watch.duration(), static_cast<double>(kept.ticks.size()) * static_cast<double>(kept.tickLength));
    EXPECT_EQ(watch.played(), 0u);
    EXPECT_EQ(watched.run().simulatedTime(), 0.0);
    EXPECT_FALSE(watched.run().finished());
}

TEST(CheckpointFacingTest, TheRoutesNearestLegWithAHorizontalDirection)
{
    const std::vector<glm::vec3> route{{0, 0, 0}, {0, 0, 10}, {0, -5, 10}, {10, -5, 10}};
    const struct {
        const char* name;
        glm::vec3 point;
        std::optional<float> yaw;
    } cases[] = {
        {"along +z", {1, 0, 4}, 0.0f},
        {"along +x", {6, -5, 11}, PI / 2.0f},
        // The vertical leg is nearer, but has no direction to face.
        {"past a vertical leg", {0, -1, 10.5f}, 0.0f},
    };
    for (const auto& c : cases) {
        const std::optional<float> yaw = routeFacing(route, c.point);
        ASSERT_EQ(yaw.has_value(), c.yaw.has_value()) << c.name;
        EXPECT_NEAR(*yaw, *c.yaw, 1e-6f) << c.name;
    }
    EXPECT_FALSE(routeFacing({{0, 0, 0}, {0, 5, 0}}, {0, 0, 0}));
}

} // namespace
} // namespace velorun
