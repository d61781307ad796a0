// An hour of ticks (432,000 of 1/120 s) of a careless player on the shipped
// level through the headless tick step: random strafe and jump keys and a
// random view every tick. Nothing may become NaN or infinite, the player may
// never be lost below the death plane without being sent back, and memory
// may not grow once the world is warm.
#include "run/RunFile.h"
#include "run/Simulation.h"
#include "physics/PlayerView.h"
#include "level/LevelImporter.h"
#include "physics/StartupBodies.h"
#include "scene/FPCamera.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace velorun {
namespace {

constexpr int64_t SOAK_TICKS = 432'000;   // ticks
constexpr int64_t WARM_UP_TICKS = 7'200;  // pools and caches fill in the first minute
// A plane contact is reported in the step after the one that crosses it;
// the respawn moves the body in that step's player update.
constexpr int MAX_TICKS_BELOW_PLANE = 2;
constexpr long MAX_RSS_GROWTH = 8L << 20;  // bytes, for allocator slack

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

bool finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(SoakTest, AnHourOfCarelessTicksOnTheShippedLevel)
{
    auto* camera = new FPCamera(); // lives with its world, until the process ends
    camera->name = "camera";
    const World world = buildHeadlessWorld(*camera);
    LevelLoadOptions options;
    GameNode* level = loadLevel(VELORUN_SOURCE_ROOT "/assets/models/level.obj", *world.engine, options);
    ASSERT_NE(level, nullptr);
    Simulation simulation(world);
    simulation.addLevel(level);

    std::mt19937 random(20'240'601); // fixed: a failure replays
    std::uniform_real_distribution<float> yaw(-100.0f, 100.0f); // as far as a mouse turns
    std::uniform_real_distribution<float> pitch(PITCH_MIN, PITCH_MAX);
    std::uniform_int_distribution<int> keys(0, RUN_KEY_ALL);

    const auto started = std::chrono::steady_clock::now();
    long rssWarm = 0;
    int ticksBelow = 0;
    uint32_t deaths = 0;
    float farthest = 0.0f;
    for (int64_t i = 0; i < SOAK_TICKS; ++i) {
        RunTick tick;
        tick.yaw = yaw(random);
        tick.pitch = pitch(random);
        tick.keys = static_cast<uint8_t>(keys(random));
        simulation.tick(tick);

        const glm::vec3 position = simulation.position();
        const glm::vec3 velocity = simulation.velocity();
        ASSERT_TRUE(finite(position) && finite(velocity))
            << "tick " << i << ": position (" << position.x << ", " << position.y << ", " << position.z
            << "), velocity (" << velocity.x << ", " << velocity.y << ", " << velocity.z << ")";
        const uint32_t deathsNow = simulation.outcome().deaths;
        // +y is down: below the plane is y beyond it.
        if (position.y < DEATH_PLANE_HEIGHT || deathsNow != deaths)
            ticksBelow = 0;
        else
            ++ticksBelow;
        ASSERT_LE(ticksBelow, MAX_TICKS_BELOW_PLANE)
            << "tick " << i << ": lost below the death plane at y " << position.y;
        deaths = deathsNow;
        farthest = std::max(farthest, glm::length(position));
        if (i + 1 == WARM_UP_TICKS)
            rssWarm = residentBytes();
    }
    const long rssEnd = residentBytes();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << SOAK_TICKS << " ticks, " << simulation.simulatedTime() << " s simulated, " << deaths << " deaths, farthest " << farthest << " units from the origin; RSS "
              << rssWarm / 1024 << " KiB after warm-up, " << rssEnd / 1024 << " KiB at the end; " << seconds
              << " s of wall time" << std::endl;
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer holds freed memory back in quarantine: there the
    // resident size says nothing about leaks (its leak check does).
    EXPECT_LE(rssEnd - rssWarm, MAX_RSS_GROWTH);
#endif
}

} // namespace
} // namespace velorun
