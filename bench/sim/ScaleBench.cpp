// How the headless game's cost grows with the level: the shipped level
// against big ones written by `tools/make_level.py --scale N --out FOLDER`.
// For each level, in one process so that the figures compare:
//   load     the level's bodies imported and cooked, and the world built;
//   step     one frame of the reference run (physics step, player, nodes),
//            the median over the run in thread CPU time;
//   frames/s the reference run played back whole, simulated frames per
//            second of wall time.
// The reference run plays on a big level too: its first copy of the course
// is the shipped one, where the player spawns.
//
//   build/bench/bench/sim/scale_bench --level=/tmp/velorun-10x/assets/models/level.obj
//       --level=/tmp/velorun-100x/assets/models/level.obj    (one command line)
//
// The shipped level is always the first; the others follow in the order given.
// Goals on the 100x level: step within 2 times the shipped level's, and at
// least 20,000 frames/s.
#include "run/RunFile.h"
#include "run/Simulation.h"
#include "level/LevelImporter.h"
#include "physics/PhysicsEngine.h"
#include "scene/FPCamera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace velorun {
namespace {

const std::string SHIPPED_LEVEL = VELORUN_SOURCE_ROOT "/assets/models/level.obj";
const std::string REFERENCE_RUN = VELORUN_SOURCE_ROOT "/assets/runs/level.vrun";

std::vector<std::string>& levels()
{
    static std::vector<std::string> paths{SHIPPED_LEVEL};
    return paths;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct LoadedLevel {
    World world;
    std::unique_ptr<Simulation> simulation;
};

// Every world is kept until the process ends, as the game keeps its one.
LoadedLevel load(const std::string& path)
{
    LoadedLevel loaded;
    auto* camera = new FPCamera();
    loaded.world = buildHeadlessWorld(*camera);
    LevelLoadOptions options;
    if (GameNode* level = loadLevel(path, *loaded.world.engine, options)) {
        loaded.simulation = std::make_unique<Simulation>(loaded.world);
        loaded.simulation->addLevel(level);
    }
    return loaded;
}

void BM_LoadLevel(benchmark::State& state)
{
    const std::string& path = levels()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(path);
    for (auto _ : state) {
        LoadedLevel loaded = load(path);
        if (!loaded.simulation) {
            state.SkipWithError("the level cannot be imported");
            return;
        }
    }
}

void BM_StepAndReplay(benchmark::State& state)
{
    const std::string& path = levels()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(path);
    RunFile run;
    std::string error;
    if (!readRunFile(REFERENCE_RUN, run, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> steps;
    int64_t frames = 0;
    double wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        LoadedLevel loaded = load(path);
        if (!loaded.simulation) {
            state.SkipWithError("the level cannot be imported");
            return;
        }
        state.ResumeTiming();
        const double start = wallSeconds();
        for (const RunTick& tick : run.ticks) {
            const double cpu = threadCpuSeconds();
            loaded.simulation->tick(tick);
            steps.push_back(threadCpuSeconds() - cpu);
        }
        wall += wallSeconds() - start;
        frames += static_cast<int64_t>(run.ticks.size());
    }
    std::sort(steps.begin(), steps.end());
    state.counters["step_us_median"] = steps[steps.size() / 2] * 1e6;
    state.counters["step_us_p99"] = steps[steps.size() * 99 / 100] * 1e6;
    state.counters["frames/s"] = static_cast<double>(frames) / wall;
}

} // namespace
} // namespace velorun

int main(int argc, char** argv)
{
    // --level=PATH adds a level; everything else goes to the benchmark library.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--level=", 8) == 0)
            velorun::levels().emplace_back(argv[i] + 8);
        else
            rest.push_back(argv[i]);
    }
    const auto count = static_cast<int64_t>(velorun::levels().size());
    benchmark::RegisterBenchmark("LoadLevel", velorun::BM_LoadLevel)
        ->DenseRange(0, count - 1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("StepAndReplay", velorun::BM_StepAndReplay)
        ->DenseRange(0, count - 1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
