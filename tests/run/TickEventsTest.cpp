// The events a run's ticks are heard by, told from a scripted run on a small
// course: the spawn's drop onto the start, a jump and its landing, a fall
// into the lava, a drop onto the goal. Each is found once, in the tick (or the few
// ticks) where the physics puts it.
#include "run/Simulation.h"
#include "run/TickEvents.h"

#include "TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velorun {
namespace {

constexpr float LEVEL_PITCH = 3.1415927f;

struct Heard {
    std::string kind;
    int64_t tick;
    float speed; // a landing's
};

struct Expected {
    const char* kind;
    int64_t first; // ticks, inclusive
    int64_t last;
    float slowest = 0.0f; // a landing's speed, units/s
    float fastest = 0.0f;
};

TEST(TickEvents, AScriptedRunIsHeardOnceAtEachEvent)
{
    test::TestWorld world;
    // Start: top at y = 1 under the spawn (0, -10, 0). Lava beside it, the
    // goal's top at y = 0 further on.
    world.addBox({0.0f, 4.0f, 0.0f}, {8.0f, 3.0f, 8.0f}, test::PLAIN, false);
    world.addBox({16.0f, 3.5f, 24.0f}, {6.0f, 3.5f, 4.0f}, test::GOAL, false);
    world.addBox({10.0f, 6.5f, 15.0f}, {40.0f, 0.5f, 40.0f}, test::DEATH, false);
    Simulation simulation(world.built);

    std::vector<Heard> heard;
    for (int64_t tick = 0; tick < 800; ++tick) {
        if (tick == 400)
            world.placePlayer({20.0f, 4.0f, 0.0f}, {0.0f, 5.0f, 0.0f}); // over the lava
        if (tick == 600)
            world.placePlayer({16.0f, -2.0f, 24.0f}); // over the goal
        simulation.tick(RunTick{0.0f, LEVEL_PITCH, tick == 200 ? RUN_KEY_SPACE_PRESSED : uint8_t{0}});
        const TickEvents events = simulation.events();
        if (events.jumped)
            heard.push_back({"jump", tick, 0.0f});
        if (events.landed)
            heard.push_back({"landing", tick, events.landingSpeed});
        if (events.died)
            heard.push_back({"death", tick, 0.0f});
        if (events.finished)
            heard.push_back({"goal", tick, 0.0f});
    }

    // Landings where a free fall reaches the ground probe, 0.1 above the
    // capsule's foot: 10 units from the spawn (0.67 s, 30 u/s), back down
    // from a 15 u/s jump (0.67 s), onto the lava (its surface is ground to
    // the probe) a tick or two before the touch kills, 1 unit onto the goal
    // (0.21 s, 9.5 u/s). The respawn stands the body on the start: no
    // landing there.
    const Expected expected[] = {
        {"landing", 76, 82, 28.0f, 31.0f}, {"jump", 200, 200},
        {"landing", 276, 282, 13.0f, 16.0f}, {"landing", 410, 420, 9.0f, 11.0f},
        {"death", 411, 422}, {"landing", 622, 628, 8.0f, 10.5f},
        {"goal", 622, 632},
    };
    ASSERT_EQ(heard.size(), std::size(expected));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const Expected& want = expected[i];
        const Heard& got = heard[i];
        EXPECT_EQ(got.kind, want.kind) << "event " << i;
        EXPECT_GE(got.tick, want.first) << got.kind;
        EXPECT_LE(got.tick, want.last) << got.kind;
        if (got.kind == "landing") {
            EXPECT_GE(got.speed, want.slowest) << "landing at tick " << got.tick;
            EXPECT_LE(got.speed, want.fastest) << "landing at tick " << got.tick;
        }
    }
}

} // namespace
} // namespace velorun
