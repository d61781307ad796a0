#pragma once
// The personal best a session shows and races against. The best shown is
// the one on disk (another game may keep a faster one meanwhile), once its
// replay has ended as the file says: anyone can write a best file, so it is
// replayed headless a bounded number of ticks per frame before its time, its
// path (the ghost) and its splits count. A best the player makes is shown at
// once. A run is measured against it: its finish, and each split against the
// best's at the same checkpoint, in the shown milliseconds of both.
#include "run/BestReplay.h"
#include "run/Restart.h"
#include "run/RunFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

class RunStore;

class PersonalBest {
public:
    // Why a best is not shown goes to warnings, one line each.
    explicit PersonalBest(std::vector<std::string>& warnings) : warnings(warnings) {}
    PersonalBest(const PersonalBest&) = delete;
    PersonalBest& operator=(const PersonalBest&) = delete;

    // The kept best of levelChecksum as it is on disk now (none: no best)
    // becomes the one shown once it replays as recorded on the level
    // reloadLevel builds: checked a long stretch at once, the rest in steps
    // (continueChecking). The same best again, or one already refused,
    // changes nothing.
    void take(const std::optional<RunFile>& onDisk, const LevelBodiesLoader& reloadLevel, const RunStore& store,
              uint64_t levelChecksum);
    // One drawn frame's share of the check, ahead of the run.
    void continueChecking();
    void forget();
    // A best the player just made, shown at once whether or not the disk took it.
    void set(const RunFile& run, double time, const std::vector<TrackPoint>& track,
             const std::vector<double>& splits);
    // Whether the store should pass over this run as a best: it did not
    // replay as it claims (forgotten with forgetRefused, on another level).
    bool refuses(const RunFile& run) const { return run == rejected; }
    void forgetRefused() { rejected.reset(); }

    // Its time once shown.
    std::optional<double> time() const { return best; }
    // Its path (the ghost), once shown.
    const std::vector<TrackPoint>& track() const { return ghost; }
    // Whether a kept best is still being replayed before it is shown.
    bool checking() const { return replay != nullptr; }
    // A finish time against it; none without a best.
    std::optional<int64_t> against(double time) const;
    // The split at checkpoint number (from 1) against the best's there;
    // none when the best never reached it.
    std::optional<int64_t> splitAgainst(std::size_t number, double split) const;

private:
    void check(std::size_t ticks);

    std::vector<std::string>& warnings;
    std::unique_ptr<BestReplay> replay;
    std::string replayPath;          // the file of the best being checked
    std::optional<RunFile> shown;    // the run behind best and ghost
    std::optional<RunFile> rejected; // a best that did not replay as it claims
    std::optional<double> best;
    std::vector<TrackPoint> ghost;
    std::vector<double> splits;
};

} // namespace velorun
