// The fixed tick as a player meets it: whatever the drawn frame rate, the
// same jump, the same landing and the same strafe; one press is one jump,
// however short the tap or the tick; motion drawn between ticks is even; a
// long stall is not made up for.
#include "MovementFigures.h"

#include "run/PlaySession.h"
#include "app/RunKeys.h"
#include "run/Tick.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velorun {
namespace {

using namespace test;

TEST(FrameClockTest, AFrameRunsTheWholeTicksItsTimeAllowsAndCarriesTheRest)
{
    const double tick = static_cast<double>(TICK_LENGTH);
    const struct {
        const char* name;
        double frame;
        int frames;
        int ticks; // in all
    } cases[] = {
        {"60 frames/s: two ticks in every frame", 1.0 / 60.0, 60, 120},
        {"144 frames/s", 1.0 / 144.0, 144, 119}, // the 120th tick is due a rounding error later
        {"30 frames/s", 1.0 / 30.0, 30, 120},
        {"1000 frames/s", 1.0 / 1000.0, 1000, 119},
        {"no time", 0.0, 10, 0},
        {"a clock gone backwards", -0.5, 10, 0},
        {"a clock that is not a number", std::nan(""), 10, 0},
    };
    for (const auto& c : cases) {
        FrameClock clock;
        int ticks = 0;
        for (int i = 0; i < c.frames; ++i) {
            const int now = clock.advance(c.frame);
            if (c.frame == 1.0 / 60.0) {
                EXPECT_EQ(now, 2) << c.name << ": no frame of one tick and then three";
            }
            ticks += now;
            EXPECT_GE(clock.alpha(), 0.0f) << c.name;
            EXPECT_LT(clock.alpha(), 1.0f) << c.name;
        }
        EXPECT_NEAR(ticks, c.ticks, 1) << c.name;
    }

    // A stall of ten seconds runs a quarter of a second and forgets the rest.
    FrameClock clock;
    EXPECT_EQ(clock.advance(10.0), MAX_TICKS_PER_FRAME);
    EXPECT_EQ(clock.alpha(), 0.0f);
    EXPECT_EQ(clock.advance(tick * 0.5), 0);
    EXPECT_NEAR(clock.alpha(), 0.5f, 1e-5f);
}

TEST(FrameClockTest, EachTickOfAFrameEndsWhereItsTimeFalls)
{
    const double tick = static_cast<double>(TICK_LENGTH);
    FrameClock clock;
    clock.advance(tick * 0.5);                 // half a tick owed
    ASSERT_EQ(clock.advance(tick * 3.0), 3);   // ends of ticks at 0.5, 1.5, 2.5 ticks into this frame
    EXPECT_NEAR(clock.slot(0, 3).frameFraction, 0.5 / 3.0, 1e-6);
    EXPECT_NEAR(clock.slot(1, 3).frameFraction, 1.5 / 3.0, 1e-6);
    EXPECT_NEAR(clock.slot(2, 3).frameFraction, 2.5 / 3.0, 1e-6);
    EXPECT_NEAR(clock.alpha(), 0.5f, 1e-5f);
    // The last, though its time ends short of the frame's end.
    EXPECT_FALSE(clock.slot(1, 3).lastOfFrame);
    EXPECT_TRUE(clock.slot(2, 3).lastOfFrame);
}

TEST(TickTest, JumpLandingAndStrafeAreTheSameAtEveryDrawnFrameRate)
{
    const Figures reference = measure(
        [](const Script& s, Floor& f, const Watch& w) { runTicks(s, f, 60.0, TICK_LENGTH, w); });
    EXPECT_NEAR(reference.standingRise, 2.5f, 0.1f);
    EXPECT_NEAR(reference.landingLoss, 0.0f, 0.05f) << "a bunny hop keeps its speed";
    for (double fps : {20.0, 144.0, 500.0, 2000.0}) {
        const Figures f = measure([fps](const Script& s, Floor& fl, const Watch& w) {
            runTicks(s, fl, fps, TICK_LENGTH, w);
        });
        EXPECT_EQ(f.standingRise, reference.standingRise) << fps << " frames/s";
        EXPECT_EQ(f.stackedRise, reference.standingRise) << fps << " frames/s: Space in every frame";
        EXPECT_EQ(f.landingLoss, reference.landingLoss) << fps << " frames/s";
        // The turn is spread over the frame's ticks by time: the same views
        // to within a float's last bits.
        EXPECT_NEAR(f.strafeSpeed, reference.strafeSpeed, 1e-3f) << fps << " frames/s";
    }
}

TEST(TickTest, SpaceOnEveryTickLeavesTheGroundOnceAtAnyTickLength)
{
    // Pressed on every tick for a quarter second: with the variable step this
    // stacked impulses to a rise of 9.9 at 240 frames/s and 62 at 2000.
    for (float hz : {60.0f, 120.0f, 240.0f, 500.0f, 2000.0f}) {
        const float tick = 1.0f / hz;
        const auto rise = [tick](const Script& script) {
            Floor floor({0.0f, STANDING_Y, 0.0f});
            float top = STANDING_Y;
            runTicks(script, floor, 1.0 / static_cast<double>(tick), tick,
                     [&](const Simulation& s, double) { top = std::min(top, s.position().y); });
            return STANDING_Y - top;
        };
        Script once;
        once.pressBetween = [](double t0, double t1) { return t0 <= SETTLE && SETTLE < t1; };
        Script everyTick;
        everyTick.length = 1.0; // the first jump only
        everyTick.pressBetween = [](double t0, double) { return t0 >= SETTLE && t0 < SETTLE + 0.25; };
        const float single = rise(once);
        EXPECT_NEAR(single, 2.5f, 0.15f) << "1/" << hz << " s";
        EXPECT_LE(rise(everyTick), single + 1e-4f) << "1/" << hz << " s";
    }
}

struct HeldSet final : KeyState {
    std::set<int> keys;
    bool isHeld(int key) const override { return keys.count(key) > 0; }
};

// A player on the floor with the game's own input path: window events into
// RunKeys, the mouse's view, frames through the session.
struct Player {
    Player() : floor({0.0f, STANDING_Y, 0.0f})
    {
        SessionSetup setup;
        setup.world = floor.asWorld();
        setup.camera = &floor.world.camera;
        setup.levelRoot = &floor.world.level;
        session = std::make_unique<PlaySession>(setup);
    }
    void frame(double seconds, float yaw = 0.0f)
    {
        inputs.aim(yaw, 3.1415927f);
        session->frame(seconds, inputs);
        keys.beginFrame();
    }

    Floor floor;
    HeldSet held;
    RunKeys keys{held};
    PlayerTickInputs inputs{keys};
    std::unique_ptr<PlaySession> session;
};

TEST(TickTest, ATapShorterThanATickCountsOnce)
{
    const double tick = static_cast<double>(TICK_LENGTH);
    Player player;
    for (int i = 0; i < 60; ++i)
        player.frame(tick);
    ASSERT_TRUE(player.session->run().grounded());

    // Space and D pressed and let go within a frame too short for a tick.
    player.keys.claim(GLFW_KEY_SPACE, GLFW_PRESS);
    player.keys.claim(GLFW_KEY_SPACE, GLFW_RELEASE);
    player.keys.claim(GLFW_KEY_D, GLFW_PRESS);
    player.keys.claim(GLFW_KEY_D, GLFW_RELEASE);
    player.frame(tick * 0.25);
    EXPECT_EQ(player.session->run().tickCount(), 60) << "no tick ran";
    player.frame(tick);
    const glm::vec3 v = player.session->run().velocity();
    EXPECT_LT(v.y, -14.0f) << "jumped";
    EXPECT_NEAR(std::abs(v.x) + std::abs(v.z), 100.0f * TICK_LENGTH, 1e-4f) << "one tick of strafing";

    int jumps = 0;
    bool rising = true;
    for (int i = 0; i < 240; ++i) {
        player.frame(tick);
        const bool risingNow = player.session->run().velocity().y < -10.0f;
        jumps += risingNow && !rising;
        rising = risingNow;
    }
    EXPECT_EQ(jumps, 0) << "the tap jumped once, not again on landing";
}

TEST(TickTest, DrawnMotionIsEvenAtAnyFrameRate)
{
    // A body flying at 30 u/s: between ticks it is drawn where it was a tick
    // ago plus the frame's share, so every frame moves it by speed x frame
    // length, never by a tick, nothing, then a tick.
    for (double fps : {30.0, 60.0, 144.0, 1000.0}) {
        Player player;
        player.floor.world.placePlayer({0.0f, -1000.0f, 0.0f}, {30.0f, 0.0f, 0.0f});
        const GameNode& drawn = *player.floor.world.player;
        // Until two ticks have run there is nothing to draw between.
        while (player.session->run().tickCount() < 2)
            player.frame(1.0 / fps);
        float last = drawn.position.x;
        for (int i = 0; i < static_cast<int>(fps); ++i) {
            player.frame(1.0 / fps);
            EXPECT_NEAR(drawn.position.x - last, 30.0 / fps, 1e-3) << fps << " frames/s, frame " << i;
            last = drawn.position.x;
        }
    }
}

} // namespace
} // namespace velorun
