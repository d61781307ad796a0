// Headless simulation of the shipped level at the fixed tick, in ticks per
// second (the "frames/s" counter): the reference run played back, and the autopilot
// driving. Each iteration starts from a freshly loaded world; loading it is
// not timed. Aim: at least 20,000 frames/s, 300 times real time.
#include "Autopilot.h"
#include "level/Route.h"
#include "run/PlaySession.h"
#include "run/RunFile.h"
#include "run/Simulation.h"
#include "level/LevelImporter.h"
#include "physics/PhysicsEngine.h"
#include "scene/FPCamera.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <unistd.h>
#include <string>

namespace velorun {
namespace {

const std::string LEVEL = VELORUN_SOURCE_ROOT "/assets/models/level.obj";
const std::string REFERENCE_RUN = VELORUN_SOURCE_ROOT "/assets/runs/level.vrun";
constexpr int ITERATIONS = 10; // every iteration keeps its world until the process ends

struct LoadedLevel {
    World world;
    GameNode* level = nullptr;
    std::unique_ptr<Simulation> simulation;
};

GameNode* loadShippedBodies(PhysicsEngine& engine)
{
    LevelLoadOptions options;
    return loadLevel(LEVEL, engine, options);
}

LoadedLevel loadShippedLevel()
{
    LoadedLevel loaded;
    auto* camera = new FPCamera(); // lives with its world
    loaded.world = buildHeadlessWorld(*camera);
    loaded.level = loadShippedBodies(*loaded.world.engine);
    if (loaded.level) {
        loaded.simulation = std::make_unique<Simulation>(loaded.world);
        loaded.simulation->addLevel(loaded.level);
    }
    return loaded;
}

void BM_ReplayReferenceRun(benchmark::State& state)
{
    RunFile run;
    std::string error;
    if (!readRunFile(REFERENCE_RUN, run, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadedLevel loaded = loadShippedLevel();
        state.ResumeTiming();
        for (const RunTick& tick : run.ticks)
            loaded.simulation->tick(tick);
        frames += static_cast<int64_t>(run.ticks.size());
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayReferenceRun)->Unit(benchmark::kMillisecond)->Iterations(ITERATIONS);

void BM_AutopilotRun(benchmark::State& state)
{
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadedLevel loaded = loadShippedLevel();
        std::vector<glm::vec3> route;
        std::string error;
        if (!findRoute(*loaded.level, route, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        Autopilot pilot(route, *loaded.world.engine->scene);
        state.ResumeTiming();
        while (!loaded.simulation->finished() && loaded.simulation->tickCount() < 120 * 120)
            loaded.simulation->tick(pilot.nextTick(*loaded.simulation));
        frames += loaded.simulation->tickCount();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutopilotRun)->Unit(benchmark::kMillisecond)->Iterations(ITERATIONS);

// What the game does at load when a personal best is kept: the level's bodies
// imported headless and the best run (here the reference run) replayed for
// the ghost's path. Aim: well under a second.
void BM_GhostTrackAtLoad(benchmark::State& state)
{
    RunFile run;
    std::string error;
    if (!readRunFile(REFERENCE_RUN, run, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const LevelBodiesLoader bodies = loadShippedBodies;
    std::size_t points = 0;
    for (auto _ : state)
        points += replayTrack(run, bodies).size();
    state.counters["points"] = static_cast<double>(points) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GhostTrackAtLoad)->Unit(benchmark::kMillisecond)->Iterations(ITERATIONS);

long residentKilobytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Backspace on the shipped level: the world built anew and the level's bodies
// imported again. Aim: unnoticeable (well under a frame at 60 Hz would be
// ideal; under 0.1 s is acceptable), and memory flat over many restarts
// ("rss_growth_kb" over the timed restarts, after a warm-up).
void BM_Restart(benchmark::State& state)
{
    FPCamera camera;
    World world = buildHeadlessWorld(camera);
    const LevelBodiesLoader bodies = loadShippedBodies;
    GameNode* level = bodies(*world.engine);
    attachLevel(world, level);
    PlaySession session(SessionSetup{world, &camera, level, bodies, std::nullopt, nullptr, nullptr});
    for (int i = 0; i < 20; ++i)
        session.restart();
    const long before = residentKilobytes();
    for (auto _ : state)
        session.restart();
    state.counters["rss_growth_kb"] = static_cast<double>(residentKilobytes() - before);
}
BENCHMARK(BM_Restart)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
} // namespace velorun

BENCHMARK_MAIN();
