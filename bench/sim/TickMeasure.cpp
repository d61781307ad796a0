// Measures how the movement depends on the step, for choosing the tick and
// for docs/run-files.md: jump rise, speed lost per landing and strafe gain,
// played by the same script in continuous time,
//   - with the variable frame step of version 1 runs, at drawn frame rates;
//   - through the game's per-frame code (PlaySession::frame), at drawn frame
//     rates, with the fixed tick;
//   - with the fixed tick set to each candidate length;
// and the cost of one tick on the shipped level.
//   tick_measure            all tables
#include "level/LevelImporter.h"
#include "run/PlaySession.h"
#include "run/Simulation.h"
#include "run/Tick.h"

#include "MovementFigures.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velorun {
namespace {

using namespace test;

std::string lossText(float loss)
{
    if (std::isnan(loss))
        return "fewer than 3 hops in 3 s";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(loss));
    return text;
}

void printRow(const char* label, double value, const Figures& f)
{
    std::printf("| %s %g | %.3f | %.3f | %s | %.3f |\n", label, value, f.standingRise, f.stackedRise,
                lossText(f.landingLoss).c_str(), f.strafeSpeed);
}

void header(const char* first)
{
    std::printf("| %s | standing jump rise (ideal 2.5) | rise, Space pressed in every frame for 0.25 s | "
                "speed lost per landing (u/s) | speed after 1 s of strafe turn (u/s) |\n|---|---|---|---|---|\n",
                first);
}

// The median cost of one tick of the shipped level's world, the player
// strafing along the start, in microseconds.
double tickCost(float tick)
{
    FPCamera& camera = *new FPCamera();
    const World world = buildHeadlessWorld(camera);
    LevelLoadOptions options;
    GameNode* level = loadLevel(std::string(VELORUN_SOURCE_ROOT) + "/assets/models/level.obj", *world.engine, options);
    Simulation simulation(world, nullptr, tick);
    simulation.addLevel(level);
    std::vector<double> costs;
    for (int i = 0; i < 2000; ++i) {
        const RunTick input{0.0f, 3.14159265f, static_cast<uint8_t>(i % 120 == 0 ? RUN_KEY_SPACE_PRESSED : RUN_KEY_D)};
        const auto start = std::chrono::steady_clock::now();
        simulation.tick(input);
        costs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(costs.begin(), costs.end());
    return costs[costs.size() / 2];
}

} // namespace
} // namespace velorun

int main()
{
    using namespace velorun;
    const double rates[] = {20, 60, 144, 240, 500, 2000};
    std::printf("Variable frame step (version 1 runs), by drawn frames a second:\n\n");
    header("frames/s");
    for (double fps : rates)
        printRow("", fps, measure([fps](const Script& s, Floor& f, const Watch& w) { runVariable(s, f, fps, w); }));

    std::printf("\nFixed tick of %g s through the game's per-frame code, by drawn frames a second:\n\n",
                static_cast<double>(TICK_LENGTH));
    header("frames/s");
    for (double fps : rates)
        printRow("", fps,
                 measure([fps](const Script& s, Floor& f, const Watch& w) { runTicks(s, f, fps, TICK_LENGTH, w); }));

    std::printf("\nTick candidates (drawn at 144 frames/s), with the median cost of one tick of the shipped level:\n\n");
    std::printf("| tick | standing jump rise | stacked rise | landing loss | strafe turn speed | cost per tick (us) | "
                "cost per simulated second (ms) |\n|---|---|---|---|---|---|---|\n");
    for (double hz : {60.0, 100.0, 120.0, 125.0, 144.0, 240.0}) {
        const auto tick = static_cast<float>(1.0 / hz);
        const Figures f = measure([tick](const Script& s, Floor& fl, const Watch& w) { runTicks(s, fl, 144.0, tick, w); });
        const double cost = tickCost(tick);
        std::printf("| 1/%g s | %.3f | %.3f | %s | %.3f | %.0f | %.1f |\n", hz, f.standingRise, f.stackedRise,
                    lossText(f.landingLoss).c_str(), f.strafeSpeed, cost, cost * hz / 1000.0);
    }
    return 0;
}
