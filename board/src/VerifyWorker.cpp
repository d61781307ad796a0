/*
 * Takes jobs from the store one at a time, replays each against the single level this process has
 * loaded, and writes the verdict back. The first job decides that level, and a later job for
 * another level is handed to restartFor rather than loaded here. A store error does not end the
 * loop: the job in hand is remembered and asked for again.
 */
#include "VerifyWorker.h"

#include "BoardLevels.h"
#include "BoardTime.h"

#include "run/LevelChecksum.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

namespace velorun::board {

// With the default limits this is 0.00004 * 2 * 1000 = 0.08 ms, so 60,000 ticks add 4.8 seconds.
// The fixed part of a replay's deadline, 10 seconds by default, has to fit in leaseBaseMs.
double leasePerTickMs(const ReplayLimits& limits) { return limits.cpuSecondsPerTick * limits.wallFactor * 1000.0; }

namespace {

// The verdict of one job whose level is loaded.
Verdict verify(const LevelReplayer& level, const Job& job, const ReplayLimits& limits)
{
    RunFile run;
    std::string problem;
    // A file that cannot be decoded still yields a verdict, so the job gets finished instead of
    // being taken again and again.
    if (!decodeRunFile(job.bytes, run, problem))
        return Verdict{false, "its file no longer reads: " + problem, "[]", gameBuild()};
    return judge(run, level.replayIsolated(run, limits), gameBuild());
}

} // namespace

void runWorker(BoardStore& store, const WorkerSettings& settings, const std::atomic<bool>& stop, std::ostream& log)
{
    std::unique_ptr<LevelReplayer> loaded;
    int64_t loadedLevel = 0;
    int64_t held = settings.heldJob.value_or(0); // 0: none
    const double perTick = leasePerTickMs(settings.limits);
    while (!stop) {
        // Stays 0 until the store has returned a job, so an error while taking a new one leaves
        // nothing to resume.
        int64_t inHand = 0;
        try {
            std::optional<Job> job =
                held ? store.jobHeld(held) : store.takeJob(unixMsNow(), loadedLevel, settings.leaseBaseMs, perTick);
            held = 0;
            if (job)
                inHand = job->run;
            if (!job) {
                store.waitForJobs(settings.pollMs);
                continue;
            }
            if (loaded && job->level != loadedLevel) {
                if (settings.restartFor)
                    settings.restartFor(job->run);
                // Not restarted: another worker takes it once its lease runs out.
                continue;
            }
            if (!loaded) {
                const std::optional<LevelRecord> level = store.levelById(job->level);
                std::string problem;
                const std::string model = level ? storedLevel(store, settings.storeFolder, *level, problem) : "";
                if (!model.empty())
                    loaded = LevelReplayer::load(model, problem);
                if (!loaded) {
                    log << "worker: level " << (level ? level->checksum : "?") << " cannot be loaded: " << problem << std::endl;
                    store.finishJob(job->run, Verdict{false, "the board cannot load its level", "[]", gameBuild()});
                    continue;
                }
                loadedLevel = job->level;
            }
            const Verdict verdict = verify(*loaded, *job, settings.limits);
            // A false result means the verdict was not taken because the run is already decided,
            // so this one is only logged.
            if (store.finishJob(job->run, verdict))
                log << "worker: run " << job->run << (verdict.verified ? " verified" : " rejected: " + verdict.reason) << std::endl;
            else
                log << "worker: run " << job->run << " was decided by another worker first" << std::endl;
        } catch (const StoreError& error) {
            // The database went away (a server restart): this worker goes on
            // with the job it holds once it is back (its lease keeps others
            // off it meanwhile).
            log << "worker: " << error.what() << std::endl;
            held = inHand;
            // At least half a second, even with the default pollMs of 100, so that an absent
            // database is not asked in a tight loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(settings.pollMs, 500)));
        }
    }
}

} // namespace velorun::board
