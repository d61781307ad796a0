// The frame driver and the autopilot on a small course built with the
// physics layer: a start, a gap, a step, a turn right over a second gap onto
// the goal, lava below.
#include "Autopilot.h"
#include "run/RunFile.h"
#include "run/Simulation.h"
#include "level/ObjectMetadata.h"
#include "scene/KeyState.h"

#include "TestWorld.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>

namespace velorun {
namespace {

constexpr int AUTOPILOT_TICK_LIMIT = 120 * 20; // ticks

// The course, with its route on the start platform as a level generator writes it.
struct Course {
    // tickLength 0: a world of version 1 runs, stepped by variable frames.
    explicit Course(float tickLength = TICK_LENGTH)
    {
        const FilterData plain = filterDataForFlags({});
        world.addBox({0.0f, 4.0f, 0.0f}, {8.0f, 3.0f, 8.0f}, plain, false)->name =
            "Start||{\"route\":[[0,0.1,0],[0,0.1,24],[16,-0.9,24]]}";
        world.addBox({0.0f, 4.0f, 24.0f}, {4.0f, 3.0f, 6.0f}, plain, false)->name = "Step";
        world.addBox({16.0f, 3.5f, 24.0f}, {6.0f, 3.5f, 4.0f}, filterDataForFlags({FLAG_GOAL}), false)->name =
            "Goal||{\"ft\":[\"GOAL\"]}";
        world.addBox({10.0f, 6.5f, 15.0f}, {40.0f, 0.5f, 40.0f}, filterDataForFlags({FLAG_DEATH}), false)->name =
            "Lava||{\"ft\":[\"DEATH\"]}";
        simulation = std::make_unique<Simulation>(world.built, nullptr, tickLength);
    }

    test::TestWorld world;
    std::unique_ptr<Simulation> simulation;
    std::vector<glm::vec3> route{{0.0f, 0.1f, 0.0f}, {0.0f, 0.1f, 24.0f}, {16.0f, -0.9f, 24.0f}};
};

RunFile autopilotRun(Course& course)
{
    Autopilot pilot(course.route, *course.world.engine.scene);
    RunFile run;
    while (!course.simulation->finished() && course.simulation->tickCount() < AUTOPILOT_TICK_LIMIT) {
        const RunTick tick = pilot.nextTick(*course.simulation);
        course.simulation->tick(tick);
        run.ticks.push_back(tick);
    }
    run.recorded = course.simulation->outcome();
    return run;
}

TEST(SimulationTest, AutopilotFinishesTheCourseWithPlayerInputsOnly)
{
    Course course;
    const RunFile run = autopilotRun(course);
    ASSERT_TRUE(course.simulation->finished());
    EXPECT_LT(course.simulation->finishTime(), 10.0);
    EXPECT_EQ(run.recorded.deaths, 0u);
    EXPECT_FALSE(course.world.player->debugMode);
    for (const RunTick& tick : run.ticks)
        EXPECT_EQ(tick.keys & RUN_KEY_SPACE, 0) << "the autopilot taps Space, it never holds it";
}

TEST(SimulationTest, AutopilotJumpsOffASlopeItIsSlidingDown)
{
    // A body sliding down a slope keeps falling with it: that counts as
    // landed, or the autopilot would run off the slope's end without jumping.
    test::TestWorld world;
    const FilterData plain = filterDataForFlags({});
    world.addStaticMesh(test::makeQuad({-4.0f, 0.0f, -10.0f}, {4.0f, 0.0f, -10.0f}, {4.0f, 0.0f, 0.0f},
                                       {-4.0f, 0.0f, 0.0f}),
                        plain)
        ->name = "Start||{\"route\":[[0,-0.9,-8],[0,-0.9,0],[0,5.1,24],[0,5.1,44]]}";
    // Down 1 in 4 along +z, then a gap of 12 to the goal.
    world.addStaticMesh(test::makeQuad({-4.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {4.0f, 6.0f, 24.0f},
                                       {-4.0f, 6.0f, 24.0f}),
                        plain, 0.5f);
    world.addBox({0.0f, 7.0f, 44.0f}, {4.0f, 1.0f, 8.0f}, filterDataForFlags({FLAG_GOAL}), false);
    world.addBox({0.0f, 9.5f, 20.0f}, {20.0f, 0.5f, 40.0f}, filterDataForFlags({FLAG_DEATH}), false);
    Simulation simulation(world.built);
    const std::vector<glm::vec3> route{{0.0f, -0.9f, -8.0f}, {0.0f, -0.9f, 0.0f}, {0.0f, 5.1f, 24.0f}, {0.0f, 5.1f, 44.0f}};
    Autopilot pilot(route, *world.engine.scene);
    world.placePlayer({0.0f, -0.9f, -8.0f});

    bool jumpedOnTheSlope = false;
    while (!simulation.finished() && simulation.outcome().deaths == 0 && simulation.tickCount() < AUTOPILOT_TICK_LIMIT) {
        const RunTick tick = pilot.nextTick(simulation);
        const glm::vec3 at = simulation.position();
        jumpedOnTheSlope = jumpedOnTheSlope || (simulation.grounded() && at.z > 1.0f && at.z < 23.0f &&
                                                (tick.keys & RUN_KEY_SPACE_PRESSED) != 0);
        simulation.tick(tick);
    }
    EXPECT_TRUE(jumpedOnTheSlope);
    EXPECT_TRUE(simulation.finished());
    EXPECT_EQ(simulation.outcome().deaths, 0u);
}

TEST(SimulationTest, ReplayReproducesTheRunBitForBit)
{
    RunFile recorded;
    {
        Course course;
        recorded = autopilotRun(course);
    }
    ASSERT_TRUE(recorded.recorded.reachedGoal());
    Course again;
    for (const RunTick& tick : recorded.ticks)
        again.simulation->tick(tick);
    EXPECT_EQ(again.simulation->outcome(), recorded.recorded); // exact floats
}

// Practice's save and restore, each in a tick of the autopilot's run: the
// tick that goes back ends in the saved state exactly, and play from there
// goes on as it went on from the save, bit for bit.
TEST(SimulationTest, PracticeGoesBackToTheSavedStateExactlyAndPlaysOnFromItAsBefore)
{
    RunFile recorded;
    {
        Course course;
        recorded = autopilotRun(course);
    }
    ASSERT_GT(recorded.ticks.size(), 260u);
    Course course;
    Simulation& run = *course.simulation;
    std::vector<RunTick> ticks = recorded.ticks;
    for (RunTick& tick : ticks)
        tick.practice = RUN_PRACTICE_ON;
    // Going back before anything was saved stays where it is.
    RunTick early = ticks[0];
    early.practice |= RUN_PRACTICE_RESTORE;
    run.tick(early);
    EXPECT_FALSE(run.restoredView());
    constexpr std::size_t SAVE_AT = 120; // moving, a jump or two in
    for (std::size_t i = 1; i < SAVE_AT; ++i)
        run.tick(ticks[i]);
    RunTick save = ticks[SAVE_AT];
    save.practice |= RUN_PRACTICE_SAVE;
    run.tick(save);
    const glm::vec3 savedPosition = run.position();
    const glm::vec3 savedVelocity = run.velocity();
    ASSERT_GT(glm::length(savedVelocity), 1.0f);
    std::vector<glm::vec3> after;
    for (std::size_t i = SAVE_AT + 1; i < SAVE_AT + 121; ++i) {
        run.tick(ticks[i]);
        after.push_back(run.position());
    }
    RunTick restore{1.0f, 2.0f, RUN_KEY_A | RUN_KEY_SPACE, RUN_PRACTICE_ON | RUN_PRACTICE_RESTORE};
    run.tick(restore);
    EXPECT_EQ(run.position(), savedPosition);
    EXPECT_EQ(run.velocity(), savedVelocity);
    ASSERT_TRUE(run.restoredView());
    EXPECT_EQ(*run.restoredView(), (ViewAngles{save.yaw, save.pitch}));
    for (std::size_t i = SAVE_AT + 1; i < SAVE_AT + 121; ++i) {
        run.tick(ticks[i]);
        ASSERT_EQ(run.position(), after[i - SAVE_AT - 1]) << "tick " << i << " after going back";
    }
    EXPECT_FALSE(run.restoredView());
    EXPECT_TRUE(run.practised());
    EXPECT_TRUE(run.helped());
}

TEST(SimulationTest, AVersion1WorldsTimeIsTheSumOfFrameTimesAndTheFinishFrameIsKept)
{
    Course course(0.0f);
    // Dropped onto the goal from just above it.
    course.world.placePlayer({16.0f, -2.0f, 24.0f});
    const float steps[] = {0.01f, 0.02f, 0.03f};
    int frames = 0;
    while (!course.simulation->finished() && frames < 100)
        course.simulation->step(RunFrame{steps[frames++ % 3], 0.0f, 3.1415927f, 0});
    ASSERT_TRUE(course.simulation->finished());
    const int64_t finishTick = course.simulation->outcome().finishTick;
    EXPECT_EQ(finishTick, frames - 1);
    const double atFinish = course.simulation->finishTime();
    course.simulation->step(RunFrame{0.5f, 0.0f, 3.1415927f, 0});
    EXPECT_EQ(course.simulation->outcome().finishTick, finishTick);
    EXPECT_EQ(course.simulation->finishTime(), atFinish);
    double sum = 0.0;
    for (int i = 0; i < frames; ++i)
        sum += static_cast<double>(steps[i % 3]);
    EXPECT_EQ(atFinish, sum);
    EXPECT_EQ(course.simulation->simulatedTime(), sum + 0.5);
}

TEST(SimulationTest, TheClockStartsWithTheFirstMoveDebugFlightIncluded)
{
    struct Window final : KeyState {
        bool holdsW = false;
        bool isHeld(int key) const override { return holdsW && key == GLFW_KEY_W; }
    } window;
    Course course;
    course.simulation.reset(); // its hooks go before the next one's
    course.simulation = std::make_unique<Simulation>(
        course.world.built,
        &window, TICK_LENGTH);
    Simulation& run = *course.simulation;
    const auto tick = [&](uint8_t keys) { run.tick(RunTick{0.0f, 3.14f, keys}); };
    tick(0);
    window.holdsW = true;
    tick(0);
    EXPECT_FALSE(run.clockStarted()) << "W moves nothing outside debug mode";
    EXPECT_EQ(run.clockTime(), 0.0);
    course.world.player->debugMode = true;
    tick(0);
    tick(0);
    EXPECT_TRUE(run.clockStarted()) << "debug mode's W flies";
    EXPECT_EQ(run.clockTime(), 2.0 * static_cast<double>(TICK_LENGTH));
}

TEST(SimulationTest, EachDeathIsCountedOnce)
{
    Course course;
    for (int i = 0; i < 120; ++i)
        course.simulation->tick(RunTick{0.0f, 3.1415927f, 0});
    EXPECT_EQ(course.simulation->outcome().deaths, 0u);
    // Into the lava beside the start; the respawn lands on the start again.
    course.world.placePlayer({20.0f, 4.0f, 0.0f}, {0.0f, 5.0f, 0.0f});
    for (int i = 0; i < 240; ++i)
        course.simulation->tick(RunTick{0.0f, 3.1415927f, 0});
    EXPECT_EQ(course.simulation->outcome().deaths, 1u);
    EXPECT_LT(glm::length(course.simulation->position() - glm::vec3(0.0f, 0.1f, 0.0f)), 0.2f);
}

TEST(SimulationTest, KeyBitsDriveThePlayerAsTheKeyboardWould)
{
    Course course;
    const auto standStill = [&](int frames) {
        for (int i = 0; i < 2 * frames; ++i)
            course.simulation->tick(RunTick{0.0f, 3.1415927f, 0});
    };
    standStill(60);
    ASSERT_TRUE(course.simulation->grounded());

    // Looking along +z, D strafes towards +x and A towards -x.
    for (int i = 0; i < 4; ++i)
        course.simulation->tick(RunTick{0.0f, 3.1415927f, RUN_KEY_D});
    EXPECT_GT(course.simulation->velocity().x, 1.0f);
    standStill(30);
    for (int i = 0; i < 4; ++i)
        course.simulation->tick(RunTick{0.0f, 3.1415927f, RUN_KEY_A});
    EXPECT_LT(course.simulation->velocity().x, -1.0f);
    standStill(30);

    // A tap (press and release within one frame) jumps; a held Space alone
    // does not jump again.
    course.simulation->tick(RunTick{0.0f, 3.1415927f, RUN_KEY_SPACE_PRESSED});
    EXPECT_LT(course.simulation->velocity().y, -10.0f);
    standStill(60);
    course.simulation->tick(RunTick{0.0f, 3.1415927f, RUN_KEY_SPACE});
    EXPECT_LT(course.simulation->velocity().y, -10.0f) << "Space going down is a press";
    for (int i = 0; i < 120; ++i)
        course.simulation->tick(RunTick{0.0f, 3.1415927f, RUN_KEY_SPACE});
    EXPECT_TRUE(course.simulation->grounded());
    EXPECT_FALSE(course.simulation->jumpPending());
}

TEST(SimulationTest, TheFinishIsWhereInItsTickTheBodyFirstTouchedTheGoal)
{
    // Flying at a steady speed into the goal's wall at x = 9.5: the capsule
    // (radius 0.25) is in touch 0.01 before it, at x = 9.24. Stamping the
    // end of the tick that reported it would be up to a tick late.
    for (float hz : {60.0f, 120.0f, 500.0f}) {
        for (float speed : {7.0f, 23.3f, 61.0f}) {
            test::TestWorld world;
            world.addBox({10.0f, -100.0f, 0.0f}, {0.5f, 60.0f, 10.0f}, test::GOAL, false);
            const float tick = 1.0f / hz;
            Simulation simulation(world.built,
                                  nullptr, tick);
            world.placePlayer({0.0f, -100.0f, 0.0f}, {speed, 0.0f, 0.0f});
            for (int i = 0; i < 10 * static_cast<int>(hz) && !simulation.finished(); ++i)
                simulation.tick(RunTick{0.0f, 3.1415927f, 0});
            ASSERT_TRUE(simulation.finished()) << hz << " Hz, " << speed << " u/s";
            const double expected = 9.24 / static_cast<double>(speed);
            // Where the physics stops the body a hair short in the tick
            // before (at short ticks), it touches in the next: never earlier
            // than the free flight, never a tick later.
            EXPECT_GT(simulation.finishTime(), expected - 2e-4) << hz << " Hz, " << speed << " u/s";
            EXPECT_LT(simulation.finishTime(), expected + tick) << hz << " Hz, " << speed << " u/s";
            if (hz == 120.0f) { // the game's own tick
                EXPECT_NEAR(simulation.finishTime(), expected, 2e-4) << hz << " Hz, " << speed << " u/s";
            }
            const RunOutcome outcome = simulation.outcome();
            EXPECT_EQ(simulation.finishTime(), (static_cast<double>(outcome.finishTick) +
                                                static_cast<double>(outcome.finishFraction)) * tick);
            EXPECT_LT(outcome.finishTick, simulation.tickCount());
        }
    }
}

// Too fast for the contacts between ticks to see: the player passes through
// a thin goal, or is stopped at a static one. Either way the finish is the
// moment the capsule came within touching distance of the goal, the goal's
// own motion included.
TEST(SimulationTest, AFinishBetweenTicksIsWhereTheBodyMetTheGoalMovingOrNot)
{
    struct Case {
        bool dynamic;
        float goalSpeed; // along +x
        float speed;     // of the player along +x
    };
    const Case cases[] = {{false, 0.0f, 1000.0f}, {false, 0.0f, 5000.0f}, {true, 0.0f, 1000.0f},
                          {true, 0.0f, 5000.0f},  {true, -700.0f, 300.0f}, {true, -700.0f, 5000.0f},
                          {true, 400.0f, 5000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.dynamic ? "dynamic" : "static") << " goal at " << c.goalSpeed
                                        << " u/s, player at " << c.speed << " u/s");
        test::TestWorld world;
        // 0.1 thick, its near side at x = 9.95; a dynamic one falls beside
        // the player.
        PhysicsNode* goal = world.addBox({10.0f, -100.0f, 0.0f}, {0.05f, 3.0f, 3.0f}, test::GOAL, c.dynamic);
        if (c.dynamic)
            static_cast<RigidDynamic*>(goal->getActor())->setLinearVelocity({c.goalSpeed, 0.0f, 0.0f});
        Simulation simulation(world.built);
        world.placePlayer({0.0f, -100.0f, 0.0f}, {c.speed, 0.0f, 0.0f});
        for (int i = 0; i < 60 && !simulation.finished(); ++i)
            simulation.tick(RunTick{0.0f, 3.1415927f, 0});
        ASSERT_TRUE(simulation.finished());
        // The capsule (radius 0.25) is in touch 0.01 before the goal's side.
        const double expected = (9.95 - 0.26) / static_cast<double>(c.speed - c.goalSpeed);
        EXPECT_NEAR(simulation.finishTime(), expected, 1e-5);
        const RunOutcome outcome = simulation.outcome();
        EXPECT_EQ(simulation.finishTime(), (static_cast<double>(outcome.finishTick) +
                                            static_cast<double>(outcome.finishFraction)) * TICK_LENGTH);
    }
}

} // namespace
} // namespace velorun
