// The board's verifier on one shipped course: its reference run replayed in
// a limited child of a process that keeps the level loaded, one after
// another on one core, as a worker does. The "verifications/s" counter is
// per core of wall time; "per_cpu_s" counts the CPU the replays' children and
// the worker used, which a busy machine does not inflate. The world is one
// per process: one course per run of the program.
//
//   build/bench/bench/board/board_verify_bench --course=void-circuit
//
// Goal: at least 100 verifications/s per core.
#include "Verifier.h"

#include "run/RunFile.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velorun::board {
namespace {

std::string course = "level";

void BM_VerifyReferenceRun(benchmark::State& state)
{
    static std::unique_ptr<LevelReplayer> level;
    std::string problem;
    if (!level)
        level = LevelReplayer::load(VELORUN_SOURCE_ROOT "/assets/models/" + course + ".obj", problem);
    RunFile run;
    if (!level || !readRunFile(VELORUN_SOURCE_ROOT "/assets/runs/" + course + ".vrun", run, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const auto cpuSeconds = [] {
        rusage children{};
        rusage self{};
        getrusage(RUSAGE_CHILDREN, &children);
        getrusage(RUSAGE_SELF, &self);
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
        return seconds(children.ru_utime) + seconds(children.ru_stime) + seconds(self.ru_utime) + seconds(self.ru_stime);
    };
    const double cpuBefore = cpuSeconds();
    for (auto _ : state) {
        const Verdict verdict = judge(run, level->replayIsolated(run, ReplayLimits{}), "bench");
        if (!verdict.verified) {
            state.SkipWithError(verdict.reason.c_str());
            return;
        }
    }
    state.counters["verifications/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ticks"] = static_cast<double>(run.ticks.size());
    state.counters["per_cpu_s"] = static_cast<double>(state.iterations()) / (cpuSeconds() - cpuBefore);
}
BENCHMARK(BM_VerifyReferenceRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
} // namespace velorun::board

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--course=", 9) == 0)
            velorun::board::course = argv[i] + 9;
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
