/*
 * Replays a board's verified runs one by one on a single loaded level, counts them as kept or
 * stale, and hands the stale ids to the store in one call at the end.
 */
#include "Reverify.h"

#include "BoardLevels.h"

namespace velorun::board {

std::optional<Reverified> reverifyBoard(BoardStore& store, const std::string& storeFolder, const LevelRecord& level,
                                        int64_t physics, const ReplayLimits& limits, std::string& problem)
{
    const std::string model = storedLevel(store, storeFolder, level, problem);
    if (model.empty())
        return std::nullopt;
    const std::unique_ptr<LevelReplayer> replayer = LevelReplayer::load(model, problem);
    if (!replayer)
        return std::nullopt;
    Reverified counts;
    std::vector<int64_t> stale;
    for (const int64_t run : store.verifiedRuns(level.id)) {
        const std::optional<std::vector<uint8_t>> bytes = store.runBytes(run);
        RunFile file;
        // Kept apart from problem: a run that cannot be decoded counts as stale and does not stop
        // the others.
        std::string unreadable;
        // Missing bytes or a failed decode end the chain before the replay, so judge sees only a
        // decoded file.
        const bool asRecorded = bytes && decodeRunFile(*bytes, file, unreadable) &&
                                judge(file, replayer->replayIsolated(file, limits), gameBuild()).verified;
        if (asRecorded) {
            ++counts.kept;
        } else {
            ++counts.stale;
            stale.push_back(run);
        }
    }
    counts.retiredBoard = store.moveToPhysics(level.id, physics, stale, gameBuild());
    return counts;
}

} // namespace velorun::board
