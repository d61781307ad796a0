/*
 * Checks size, then decoding, then content, and stops at the first failure with 413, 400 or 422
 * and a message; status stays 0 when none fails.
 */
#include "RunAdmission.h"

#include "run/LevelChecksum.h"

namespace velorun::board {

Admission admitRun(const std::vector<uint8_t>& bytes, const std::function<bool(const std::string&)>& levelKnown)
{
    Admission admission;
    // Tested before decoding, so an oversized body is never parsed.
    if (bytes.size() > BOARD_RUN_MAX_BYTES) {
        admission.status = 413;
        admission.error = "a run file is at most " + std::to_string(BOARD_RUN_MAX_BYTES) + " bytes";
        return admission;
    }
    std::string problem;
    if (!decodeRunFile(bytes, admission.run, problem)) {
        admission.status = 400;
        admission.error = "not a usable run file: " + problem;
        return admission;
    }
    // A 422 refusal still carries the decoded run, so status, not run, tells whether it was
    // admitted.
    const RunFile& run = admission.run;
    if (run.version != RUN_FILE_VERSION_TICKS) {
        admission.status = 422;
        admission.error = "the board takes run files of version " + std::to_string(RUN_FILE_VERSION_TICKS) +
                          " only, this one is version " + std::to_string(run.version);
    } else if (run.tickLength != TICK_LENGTH) {
        admission.status = 422;
        admission.error = "the run was not recorded at the game's tick of 1/120 s";
    } else if (!levelKnown(checksumText(run.levelChecksum))) {
        // Asked only once version and tick length match, so levelKnown is not called for a run of
        // another format.
        admission.status = 422;
        admission.error = "the run was recorded on a level this board does not hold (checksum " +
                          checksumText(run.levelChecksum) + ")";
    } else if (!run.recorded.reachedGoal()) {
        admission.status = 422;
        admission.error = "the run did not reach the goal";
    }
    return admission;
}

} // namespace velorun::board
