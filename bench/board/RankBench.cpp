// The board's ranking at scale: one board of 1,000,000 players' bests, on
// SQLite or PostgreSQL (the same SQL), and what a page and a submission ask
// of it: the rank of a new run (its verdict, then its place), a page of 50
// at any offset, and a player's neighbourhood (5 above, 5 below).
//
//   build/bench/bench/board/board_rank_bench --db=/tmp/board.db
//   build/bench/bench/board/board_rank_bench --db=postgresql://postgres@127.0.0.1:5433/bench
//
// The board is made on the first run (a few tens of seconds) and kept, so
// that `velorun-board serve --db` can be measured against it with wrk
// (bench/board/board-http-bench.sh); its course is the checksum
// 00000000000be0c1. Goal: at most 5 ms each.
#include "BoardStore.h"
#include "run/PhysicsVersion.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace velorun::board {
namespace {

constexpr int64_t RUNS = 1'000'000;
constexpr const char* BENCH_COURSE = "00000000000be0c1";

std::string database = "/tmp/velorun-board-bench.db";

// The store with its board of RUNS bests, made once.
BoardStore& store()
{
    static BoardStore board(database);
    static bool made = false;
    if (!made) {
        made = true;
        if (board.levelByChecksum(BENCH_COURSE))
            return board;
        LevelRecord level;
        level.checksum = BENCH_COURSE;
        level.name = "Benchmark";
        level.courseOrder = 1000;
        level.physics = GAME_PHYSICS_VERSION;
        level.model = "none.obj";
        board.addLevel(level);
        const int64_t id = board.levelByChecksum(BENCH_COURSE)->id;
        std::unique_ptr<Database> db = openDatabase(database);
        // Times spread over 500,000 ticks and 1,000 fractions: ties happen.
        const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                    std::to_string(RUNS) + ") ";
        // PostgreSQL's row triggers would count a million bests one by one
        // (many minutes): the bulk load goes without them, and its counts are
        // made at once afterwards, as the migration that brought them does.
        const bool postgres = isPostgresUrl(database);
        if (postgres)
            db->exec("SET session_replication_role = replica");
        WriteTransaction transaction(*db);
        db->exec(numbers + "INSERT INTO players (name, name_key, token_sha256, created) "
                           "SELECT 'racer' || i, 'racer' || i, 'bench' || i, 0 FROM n");
        Statement files(*db, numbers + "INSERT INTO run_files (sha256, bytes) SELECT 'bench' || i, ?1 FROM n");
        const std::vector<uint8_t> bytes{0};
        files.bindBlob(1, bytes).run();
        Statement runs(*db, numbers + "INSERT INTO runs (player, level, sha256, state, ticks, fraction, deaths, top_speed, "
                                      "submitted, best) SELECT p.id, ?1, 'bench' || i, 'verified', 1000 + (i * 7919) % 500000, "
                                      "((i * 31) % 1000) / 1000.0, 0, 0, i, 1 FROM n JOIN players p ON p.name_key = 'racer' || i");
        runs.bind(1, id).run();
        if (postgres)
            db->exec("INSERT INTO board_counts (level, scale, bucket, count) "
                     "SELECT level, s.scale, (ticks - start_tick) >> s.scale::INTEGER, COUNT(*) "
                     "FROM runs, (VALUES (0), (6), (12), (18)) AS s(scale) WHERE best = 1 "
                     "GROUP BY level, s.scale, (ticks - start_tick) >> s.scale::INTEGER");
        transaction.commit();
        if (postgres)
            db->exec("SET session_replication_role = DEFAULT");
        db->exec("ANALYZE");
    }
    return board;
}

int64_t course() { return store().levelByChecksum(BENCH_COURSE)->id; }

// A new player's run, submitted and pending (untimed).
Submission newRun(BoardStore& board, int64_t level, int64_t made, int64_t& player)
{
    std::string problem;
    const std::string name = "new" + std::to_string(std::time(nullptr) % 100000) + "_" + std::to_string(made);
    board.addPlayer(name, problem, 0);
    player = board.playerByName(name)->id;
    RunOutcome recorded;
    recorded.finishTick = 1000 + (made * 104729) % 500000;
    std::vector<uint8_t> bytes(68, 0);
    std::memcpy(bytes.data(), name.data(), std::min<std::size_t>(name.size(), 68));
    return board.submitRun(player, level, bytes, recorded, 0, 2'000'000 + made);
}

// A new run's verdict: its best marked and counted, committed (the commit's
// flush to disk included).
void BM_VerdictOfANewBest(benchmark::State& state)
{
    BoardStore& board = store();
    const int64_t level = course();
    static int64_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        int64_t player = 0;
        const Submission sent = newRun(board, level, ++made, player);
        state.ResumeTiming();
        board.finishJob(sent.run, Verdict{true, "", "[]", "bench"});
    }
}
BENCHMARK(BM_VerdictOfANewBest)->Unit(benchmark::kMillisecond)->Iterations(20);

// A new run's place on the board once it is verified: its neighbourhood,
// ranked.
void BM_RankOfANewRun(benchmark::State& state)
{
    BoardStore& board = store();
    const int64_t level = course();
    static int64_t made = 1'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        int64_t player = 0;
        const Submission sent = newRun(board, level, ++made, player);
        board.finishJob(sent.run, Verdict{true, "", "[]", "bench"});
        state.ResumeTiming();
        benchmark::DoNotOptimize(board.boardAround(level, player));
    }
}
BENCHMARK(BM_RankOfANewRun)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PageOfFifty(benchmark::State& state)
{
    BoardStore& board = store();
    const int64_t level = course();
    for (auto _ : state)
        benchmark::DoNotOptimize(board.boardPage(level, state.range(0), 50));
}
BENCHMARK(BM_PageOfFifty)->Arg(0)->Arg(500'000)->Arg(RUNS - 50)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BoardSize(benchmark::State& state)
{
    BoardStore& board = store();
    const int64_t level = course();
    for (auto _ : state)
        benchmark::DoNotOptimize(board.boardSize(level));
}
BENCHMARK(BM_BoardSize)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlayersNeighbourhood(benchmark::State& state)
{
    BoardStore& board = store();
    const int64_t level = course();
    const int64_t player = board.playerByName("racer" + std::to_string(state.range(0)))->id;
    for (auto _ : state)
        benchmark::DoNotOptimize(board.boardAround(level, player));
}
// Players whose bests lie near the top, the middle and the end.
BENCHMARK(BM_PlayersNeighbourhood)->Arg(1)->Arg(500'000)->Arg(RUNS - 1)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace velorun::board

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--db=", 5) == 0)
            velorun::board::database = argv[i] + 5;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
