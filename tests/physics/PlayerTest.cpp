// The player controller on a floor: falling and grounding, jumping, strafing
// relative to the view, braking, debug mode and respawning.
#include "TestWorld.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace velorun;
using namespace velorun::test;

namespace {

constexpr FilterData FLOOR{CAT_SOLID, 0, 0, 0};

// The player standing on a wide floor at y = 0, its view turned so that
// forward is +z and -y is up (pitch pi: the rotation x 1, y 0, z 0, w 0 to
// within a float's rounding).
class PlayerOnFloor : public testing::Test {
protected:
    PlayerOnFloor()
    {
        world.addStaticMesh(makeGrid(-50.0f, -50.0f, 100, 100, 0.0f), FLOOR);
        world.pitch = PITCH_LEVEL;
        world.ticks(ticksIn(2.0f));
    }

    void press(int key) { world.press(key); }
    // Two seconds of ticks, the body back on the floor by then; returns the
    // highest point above the floor's resting height reached meanwhile.
    float flightHeight()
    {
        const float rest = world.bodyPosition().y;
        float highest = 0.0f;
        for (int i = 0; i < ticksIn(2.0f); ++i) {
            world.tick();
            highest = std::max(highest, rest - world.bodyPosition().y);
        }
        return highest;
    }

    TestWorld world;
};

} // namespace

TEST_F(PlayerOnFloor, ComesToRestOnTheFloorGrounded)
{
    EXPECT_NEAR(world.bodyPosition().y, -0.9f, 0.02f);
    EXPECT_NEAR(world.bodyPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(world.body().getLinearVelocity().y, 0.0f, 0.05f);
    EXPECT_TRUE(world.player->grounded);
    EXPECT_EQ(world.body().getLinearDamping(), PLAYER_BRAKE_DAMPING);
    // The camera rig hangs 0.85 above the body's centre.
    EXPECT_NEAR(world.camera.getWorldPosition().y, world.bodyPosition().y - 0.85f, 1e-4f);
}

TEST_F(PlayerOnFloor, JumpRisesAbout2Point4AndLands)
{
    press(GLFW_KEY_SPACE);
    EXPECT_NEAR(flightHeight(), 2.4f, 0.1f);
    EXPECT_NEAR(world.bodyPosition().y, -0.9f, 0.02f);
    EXPECT_FALSE(world.player->jumpRequested);
}

TEST_F(PlayerOnFloor, JumpPressedInTheAirFiresOnLanding)
{
    press(GLFW_KEY_SPACE);
    world.ticks(ticksIn(0.15f)); // well off the ground
    press(GLFW_KEY_SPACE);
    world.tick();
    EXPECT_TRUE(world.player->jumpRequested);
    // It fires on the tick that finds the ground, without a second press:
    // an impulse of 15 up on whatever the body's velocity was.
    for (int i = 0; i < ticksIn(2.0f) && world.player->jumpRequested; ++i) {
        const float before = world.body().getLinearVelocity().y;
        world.tick();
        if (!world.player->jumpRequested) {
            EXPECT_TRUE(world.player->grounded);
            EXPECT_LT(world.body().getLinearVelocity().y, before - 10.0f);
        }
    }
    EXPECT_FALSE(world.player->jumpRequested);
}

TEST_F(PlayerOnFloor, HoldingSpaceOutsideDebugModeJumpsOnlyOnce)
{
    press(GLFW_KEY_SPACE);
    world.keys.keys = {GLFW_KEY_SPACE};
    EXPECT_NEAR(flightHeight(), 2.4f, 0.1f);
    EXPECT_LT(flightHeight(), 0.01f);
}

TEST_F(PlayerOnFloor, OneTickOfInputPushesRelativeToTheView)
{
    const float push = 100.0f * TICK; // the strafe acceleration over one tick
    const float diagonal = push * 0.70710677f;
    struct Case {
        std::set<int> keys;
        bool debug;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {{GLFW_KEY_D}, false, {push, 0, 0}},
        {{GLFW_KEY_A}, false, {-push, 0, 0}},
        {{GLFW_KEY_W}, false, {0, 0, 0}},
        {{GLFW_KEY_S}, false, {0, 0, 0}},
        {{GLFW_KEY_W}, true, {0, 0, push}},
        {{GLFW_KEY_S}, true, {0, 0, -push}},
        {{GLFW_KEY_W, GLFW_KEY_D}, true, {diagonal, 0, diagonal}},
    };
    for (const Case& c : cases) {
        // In the air, so that neither friction nor braking hides the push.
        world.placePlayer(glm::vec3(0.0f, -20.0f, 0.0f));
        world.player->debugMode = c.debug;
        world.keys.keys = c.keys;
        world.tick();
        world.keys.keys.clear();
        world.tick();
        const glm::vec3 v = world.body().getLinearVelocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << "case " << (&c - cases);
        EXPECT_NEAR(v.z, c.expected.z, 1e-3f) << "case " << (&c - cases);
    }
}

TEST_F(PlayerOnFloor, AAndDTogetherBrakeOnTheGround)
{
    world.body().setLinearVelocity(glm::vec3(10.0f, 0.0f, 0.0f));
    world.keys.keys = {GLFW_KEY_A, GLFW_KEY_D};
    world.tick();
    EXPECT_EQ(world.body().getLinearDamping(), PLAYER_BRAKE_DAMPING);
    world.ticks(ticksIn(0.5f));
    EXPECT_LT(std::abs(world.body().getLinearVelocity().x), 0.01f);
}

TEST_F(PlayerOnFloor, DebugModeFliesWhileSpaceIsHeld)
{
    world.player->debugMode = true;
    world.keys.keys = {GLFW_KEY_SPACE};
    world.ticks(ticksIn(1.0f));
    EXPECT_LT(world.bodyPosition().y, -5.0f) << "one impulse of 1 a tick outweighs gravity at 120 ticks a second";
}

TEST_F(PlayerOnFloor, F12TogglesDebugModeOnlyWithCheats)
{
    testing::internal::CaptureStdout();
    press(GLFW_KEY_F12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(world.player->debugMode);

    world.player->cheatEnabled = true;
    testing::internal::CaptureStdout();
    press(GLFW_KEY_F12);
    world.game->onKey(GLFW_KEY_F12, 0, GLFW_REPEAT, 0);
    world.game->onKey(GLFW_KEY_F12, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Toggled debug mode!\n");
    EXPECT_TRUE(world.player->debugMode);
}

TEST_F(PlayerOnFloor, DieRespawnsAtTheOriginStillAndUnturned)
{
    world.placePlayer(glm::vec3(7.0f, -3.0f, 2.0f), glm::vec3(30.0f, 4.0f, -5.0f));
    world.player->jumpRequested = true;
    const glm::quat turn = world.body().getGlobalPose().q;
    world.player->die();
    EXPECT_EQ(world.player->position, glm::vec3(0.0f));
    EXPECT_FALSE(world.player->jumpRequested);
    world.player->update(TICK);
    EXPECT_EQ(world.bodyPosition(), glm::vec3(0.0f));
    EXPECT_EQ(world.body().getLinearVelocity(), glm::vec3(0.0f));
    EXPECT_NEAR(std::abs(glm::dot(world.body().getGlobalPose().q, turn)), 1.0f, 1e-6f);
    EXPECT_FALSE(world.player->respawnRequested);
}
