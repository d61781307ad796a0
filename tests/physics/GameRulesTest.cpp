// The rules of a run as contacts decide them: death respawns in the same
// frame, the goal finishes once, vulnerable objects go back to their start.
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velorun;
using namespace velorun::test;

namespace {

// Runs frames until the body lands at the origin after having been away
// from it; returns the frame count, or -1.
int framesUntilRespawn(TestWorld& world, int limit)
{
    for (int i = 0; i < limit; ++i) {
        const glm::vec3 before = world.bodyPosition();
        world.frame();
        if (world.bodyPosition() == glm::vec3(0.0f) && glm::length(before) > 1.0f)
            return i;
    }
    return -1;
}

} // namespace

TEST(GameRules, FallingOntoTheDeathPlaneRespawnsInThatFrame)
{
    TestWorld world;
    float lowest = -100.0f;
    for (int i = 0; i < 120; ++i) {
        const glm::vec3 before = world.bodyPosition();
        world.frame();
        if (world.bodyPosition() == glm::vec3(0.0f) && before.y > 5.0f) {
            EXPECT_EQ(world.body().getLinearVelocity(), glm::vec3(0.0f));
            EXPECT_LT(lowest, 10.0f) << "the body never sank through the plane";
            return;
        }
        lowest = std::max(lowest, world.bodyPosition().y);
    }
    FAIL() << "never respawned";
}

TEST(GameRules, TheFirstTouchOfTheGoalFinishesTheRun)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 0.0f), GOAL);
    world.frames(60);
    ASSERT_TRUE(world.game->finished);
    const int64_t first = world.game->finishTicks;
    // Jump and land again: a second touch.
    world.game->onKey(32, 0, 1, 0);
    world.frames(90);
    EXPECT_TRUE(world.player->grounded);
    EXPECT_EQ(world.game->finishTicks, first);
}

TEST(GameRules, DeathAndGoalInOneStepDoBoth)
{
    TestWorld world;
    // The body lands across the seam of a goal and a deadly floor.
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 5, 10, 5.0f), GOAL);
    world.addStaticMesh(makeGrid(0.0f, -5.0f, 5, 10, 5.0f), DEATH);
    EXPECT_GE(framesUntilRespawn(world, 60), 0);
    EXPECT_TRUE(world.game->finished);
}

TEST(GameRules, TouchingADeadlyObjectRespawns)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 5.0f), DEATH);
    EXPECT_GE(framesUntilRespawn(world, 60), 0);
    EXPECT_FALSE(world.game->finished);
}

TEST(GameRules, AVulnerableBodyTouchingDeathGoesBackToItsStart)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(20.0f, -5.0f, 10, 10, 0.0f), DEATH);
    const glm::vec3 start(25.0f, -4.0f, 0.0f);
    PhysicsNode* box = world.addBox(start, glm::vec3(0.5f), VULN, true);
    auto& body = *static_cast<RigidDynamic*>(box->getActor());
    body.setAngularVelocity(glm::vec3(3.0f, 1.0f, 2.0f));
    body.setLinearVelocity(glm::vec3(2.0f, 0.0f, 0.0f));
    for (int i = 0; i < 120; ++i) {
        const glm::vec3 before = body.getGlobalPose().p;
        world.frame();
        // Away from the start before this frame and back at it right after:
        // the touch came in this frame's step and the node's update of the
        // same frame put the body back.
        if (glm::length(before - start) > 1.0f && box->position == start) {
            EXPECT_EQ(body.getGlobalPose().p, start);
            EXPECT_NEAR(std::abs(body.getGlobalPose().q.w), 1.0f, 1e-6f);
            EXPECT_EQ(body.getLinearVelocity(), glm::vec3(0.0f));
            EXPECT_FALSE(box->resetRequested);
            return;
        }
    }
    FAIL() << "the vulnerable box was never reset";
}

TEST(GameRules, AStaticVulnerableObjectStays)
{
    TestWorld world;
    const glm::vec3 where(30.0f, 0.0f, 0.0f);
    PhysicsNode* platform = world.addBox(where, glm::vec3(2.0f, 0.5f, 2.0f), VULN, false);
    world.addBox(glm::vec3(30.0f, -3.0f, 0.0f), glm::vec3(0.5f), DEATH, true);
    world.frames(90);
    EXPECT_TRUE(platform->resetRequested) << "the touch was reported";
    EXPECT_EQ(platform->getActor()->getGlobalPose().p, where);
}

TEST(GameRules, PlainAndDeathObjectsTouchingChangeNothing)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(20.0f, -5.0f, 10, 10, 0.0f), DEATH);
    PhysicsNode* deadly = world.addBox(glm::vec3(25.0f, -2.0f, 0.0f), glm::vec3(0.5f), DEATH, true);
    PhysicsNode* plain = world.addBox(glm::vec3(0.0f, 5.0f, 40.0f), glm::vec3(0.5f), PLAIN, true);
    world.frames(120);
    EXPECT_FALSE(deadly->resetRequested);
    EXPECT_NEAR(deadly->getActor()->getGlobalPose().p.y, -0.5f, 0.01f) << "rests on the deadly floor, not above it";
    EXPECT_NEAR(plain->getActor()->getGlobalPose().p.y, 9.5f, 0.01f) << "rests on the death plane";
}
