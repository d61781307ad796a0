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

#include "TestWorld.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace velorun {
namespace {

constexpr float GROUND_Y = 0.0f;           // top of the floor
constexpr float STANDING_Y = GROUND_Y - 0.9f;
constexpr float SETTLE = 0.5f;             // seconds before the script acts

// What the script does over time; each measurement reads the body after
// every step.
struct Script {
    // Space pressed within [t0, t1) of the run?
    std::function<bool(double t0, double t1)> pressBetween = [](double, double) { return false; };
    std::function<bool(double t)> holdD = [](double) { return false; };
    std::function<float(double t)> yaw = [](double) { return 0.0f; };
    double length = 2.0;
};

// A flat strip of floor, 400 units along x, 40 across, as a level's mesh,
// the player placed on or above it.
struct Floor {
    explicit Floor(glm::vec3 start, glm::vec3 velocity = glm::vec3(0.0f))
    {
        world.addStaticMesh(test::makeGrid(-200.0f, -20.0f, 400, 40, GROUND_Y), test::PLAIN);
        world.placePlayer(start, velocity);
    }
    World asWorld() { return World{&world.engine, world.player.get(), &world.root, world.game.get()}; }
    test::TestWorld world;
};

// Steps a script either way; after every step `watch` sees the simulation.
using Watch = std::function<void(const Simulation&, double t)>;

void runVariable(const Script& script, Floor& floor, double fps, const Watch& watch)
{
    Simulation simulation(floor.asWorld(), floor.world.camera, nullptr, 0.0f);
    const double dt = 1.0 / fps;
    for (double t = 0.0; t < script.length; t += dt) {
        RunFrame frame{static_cast<float>(dt), script.yaw(t), 3.14159265f, 0};
        if (script.holdD(t))
            frame.keys |= RUN_KEY_D;
        if (script.pressBetween(t, t + dt))
            frame.keys |= RUN_KEY_SPACE_PRESSED;
        simulation.step(frame);
        watch(simulation, t + dt);
    }
}

// The game's own per-frame code: frames of 1/fps s, the script's presses
// reaching the next tick, the view turned across the frame's ticks.
class ScriptTicks final : public TickInputs {
public:
    ScriptTicks(const Script& script_, double& frameStart_, double& frameLength_, std::function<void()> afterTick_)
        : script(script_), frameStart(frameStart_), frameLength(frameLength_), afterTick(std::move(afterTick_))
    {
    }
    std::optional<RunTick> next(const TickSlot& slot) override
    {
        afterTick();
        const double t = frameStart + frameLength * slot.frameFraction;
        RunTick tick{script.yaw(t), 3.14159265f, 0};
        if (script.holdD(frameStart + frameLength))
            tick.keys |= RUN_KEY_D;
        if (pressPending)
            tick.keys |= RUN_KEY_SPACE_PRESSED;
        pressPending = false;
        return tick;
    }
    bool pressPending = false;

private:
    const Script& script;
    double& frameStart;
    double& frameLength;
    std::function<void()> afterTick;
};

void runTicks(const Script& script, Floor& floor, double fps, float tick, const Watch& watch)
{
    SessionSetup setup;
    setup.world = floor.asWorld();
    setup.camera = &floor.world.camera;
    setup.levelRoot = &floor.world.level;
    setup.tickLength = tick;
    PlaySession session(setup);
    double frameStart = 0.0;
    double frameLength = 1.0 / fps;
    int64_t seen = 0;
    // Every tick is watched, whatever frame it ran in.
    const auto watchTick = [&] {
        if (session.run().frameCount() != seen) {
            seen = session.run().frameCount();
            watch(session.run(), session.run().simulatedTime());
        }
    };
    ScriptTicks inputs(script, frameStart, frameLength, watchTick);
    for (; frameStart < script.length; frameStart += frameLength) {
        inputs.pressPending = inputs.pressPending || script.pressBetween(frameStart, frameStart + frameLength);
        session.frame(frameLength, inputs);
    }
    watchTick();
}

struct Figures {
    float standingRise = 0.0f;
    float stackedRise = 0.0f;
    float landingLoss = 0.0f;
    float strafeSpeed = 0.0f;
};

using Runner = std::function<void(const Script&, Floor&, const Watch&)>;

Figures measure(const Runner& run)
{
    Figures figures;
    const auto rise = [&](const Script& script) {
        Floor floor({0.0f, STANDING_Y, 0.0f});
        float top = STANDING_Y;
        run(script, floor, [&](const Simulation& s, double) { top = std::min(top, s.position().y); });
        return STANDING_Y - top;
    };
    Script standing;
    standing.pressBetween = [](double t0, double t1) { return t0 <= SETTLE && SETTLE < t1; };
    figures.standingRise = rise(standing);
    Script stacked;
    stacked.pressBetween = [](double t0, double) { return t0 >= SETTLE && t0 < SETTLE + 0.25; };
    figures.stackedRise = rise(stacked);

    // Hops along +x at 20 u/s with Space pressed in every frame from the
    // start: each landing jumps again at once. The loss is what the second
    // and third take-offs lost on average.
    {
        Floor floor({-150.0f, STANDING_Y, 0.0f}, {20.0f, 0.0f, 0.0f});
        Script hops;
        hops.length = 3.0;
        hops.pressBetween = [](double, double) { return true; };
        std::vector<float> takeOffs;
        bool rising = false;
        run(hops, floor, [&](const Simulation& s, double) {
            const glm::vec3 v = s.velocity();
            if (!rising && v.y < -10.0f)
                takeOffs.push_back(horizontalSpeed(v));
            rising = v.y < -10.0f;
        });
        if (takeOffs.size() >= 3)
            figures.landingLoss = (takeOffs[0] - takeOffs[2]) / 2.0f;
        else
            figures.landingLoss = NAN;
    }

    // One second of a strafe turn high in the air: D held, the view turning
    // at 2 rad/s, from 20 u/s along the first strafe direction.
    {
        Floor floor({0.0f, -2000.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
        Script turn;
        turn.length = 1.0;
        turn.holdD = [](double) { return true; };
        turn.yaw = [](double t) { return static_cast<float>(2.0 * t); };
        float speed = 0.0f;
        run(turn, floor, [&](const Simulation& s, double) { speed = horizontalSpeed(s.velocity()); });
        figures.strafeSpeed = speed;
    }
    return figures;
}

void printRow(const char* label, double value, const Figures& f)
{
    std::printf("| %s %g | %.3f | %.3f | %.2f | %.3f |\n", label, value, f.standingRise, f.stackedRise, f.landingLoss,
                f.strafeSpeed);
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
    options.graphics = false;
    GameNode* level = loadLevel(std::string(VELORUN_SOURCE_ROOT) + "/assets/models/level.obj", options);
    Simulation simulation(world, camera, nullptr, tick);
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
        std::printf("| 1/%g s | %.3f | %.3f | %.2f | %.3f | %.0f | %.1f |\n", hz, f.standingRise, f.stackedRise,
                    f.landingLoss, f.strafeSpeed, cost, cost * hz / 1000.0);
    }
    return 0;
}
