#pragma once
// Where the game keeps finished runs and the personal best of each level:
// $XDG_DATA_HOME/velorun/runs/ (~/.local/share/velorun/runs/ when unset),
// %LOCALAPPDATA%\velorun\runs\ on Windows.
// A run is kept as "<level checksum>-<date>-<time>.vrun"; the best of a
// level as "<level checksum>.best.vrun", a copy of its best run. Every file is
// written to a temporary file beside it, flushed to disk, then renamed into
// place, so a crash or power cut leaves either the old file or the new one,
// never half of one; a kept run never replaces another.
#include "framework/AtomicFile.h" // writeFileAtomically
#include "run/RunFile.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

// The runs folder from the environment; empty when neither an absolute
// XDG_DATA_HOME nor HOME is set (on Windows: LOCALAPPDATA, USERPROFILE).
std::string defaultRunsFolder();

// Ways a finished file can take a name without replacing a file already
// there, in the order they are tried: FAT and exFAT have no hard links, and
// not every file system knows a rename that refuses to replace.
enum class NoReplaceMove {
    hardLink,        // link, then unlink the source
    renameNoReplace, // renameat2 with RENAME_NOREPLACE
    placeholder,     // create the name exclusively, then rename over it
};

// Moves source to target unless target exists, trying the ways from first
// on while the file system lacks one. 0, or the errno: EEXIST when the name
// is taken (source is then untouched).
int moveWithoutReplacing(const std::string& source, const std::string& target,
                         NoReplaceMove first = NoReplaceMove::hardLink);

// Temporary files that a game which crashed while writing left in folder
// (named "<name>.vrun.tmp-XXXXXX"), when last changed a day or more before
// now, are removed; nothing else is touched. How many were removed.
int removeLeftovers(const std::string& folder, std::time_t now);

// A write beyond the file size limit (ulimit -f) would kill the process with
// SIGXFSZ, leaving a temporary file behind; ignored, the write fails with
// EFBIG and is reported like any other failed write.
void reportFileSizeLimitAsWriteError();

// What offering a run as the best came to.
struct BestOffer {
    bool improved = false; // the run is now the level's best
    // The best it was measured against: the one on disk at that moment, of
    // the game's tick (and not rejected).
    std::optional<RunFile> previous;
    // Where the best it replaced was moved, when that one was set aside
    // rather than compared (unreadable, of another physics step, or
    // rejected), and why, in one line naming it; empty otherwise.
    std::string setAside;
    std::string setAsideReason;
};

// A kept run as the runs folder lists it.
struct KeptRun {
    std::string name;               // its file name in the folder
    // The level it was recorded on: from the file, or from its name when
    // the file cannot be read.
    std::optional<uint64_t> levelChecksum;
    std::optional<double> time;     // none: it did not reach the goal, or cannot be read
    std::string problem;            // why it cannot be read; empty when it can
    bool best = false;              // the same run as its level's best
};

inline constexpr const char* LEVEL_INDEX_FILE = "levels.index";
// Files remembered at most; the oldest are forgotten.
inline constexpr std::size_t LEVEL_INDEX_MAX_ENTRIES = 1000;

struct RememberedLevel {
    uint64_t checksum = 0;
    std::string path; // absolute

    friend bool operator==(const RememberedLevel&, const RememberedLevel&) = default;
};

class RunStore {
public:
    explicit RunStore(std::string folder) : folder(std::move(folder)) {}

    const std::string& getFolder() const { return folder; }

    // Keeps a finished run under a new name from its level and the local
    // time; the path it was written to, or false with a one-line reason.
    bool keep(const RunFile& run, std::time_t when, std::string& path, std::string& error) const;

    // The level's best run, when one is kept and reads back as a finished
    // run of that level; a damaged one is reported in error and ignored.
    std::optional<RunFile> best(uint64_t levelChecksum, std::string& error) const;

    // Makes run the level's best when it is faster than the kept one (or
    // none is kept, or the kept one cannot be read, is of another step or
    // is rejected: it is then moved aside, never lost). The read, the
    // comparison and the replacement hold a lock on the folder, so two
    // games offering at once cannot put the slower run last. False only
    // when moving aside or writing failed, and then the old best is on
    // disk still (moved aside, if that came first).
    bool offerBest(const RunFile& run, BestOffer& offer, std::string& error,
                   const std::function<bool(const RunFile&)>& rejected = {}) const;

    std::string bestPath(uint64_t levelChecksum) const;

    // The kept runs of every level, newest first (by the date and time in
    // their names, then the suffix of a second run in the same second).
    // None when the folder does not exist yet; none, with a one-line reason
    // in error, when there is no folder or it cannot be listed. Only the
    // header of a file that is no run of the length it claims is read.
    std::vector<KeptRun> listKept(std::string& error) const;

    // Which level file had which checksum when it was played, so that a run
    // of it can be watched without naming the level: one line per file,
    // "<checksum> <absolute path>", newest first, in LEVEL_INDEX_FILE. The
    // remembered files, newest first; none, with a one-line reason in
    // error, when the index cannot be read or is damaged (it is made anew at
    // the next rememberLevel). No index yet is no error.
    std::vector<RememberedLevel> rememberedLevels(std::string& error) const;
    // Remembers path, made absolute as given (its links and ".." kept),
    // under checksum, in place of what the index held for that path; the
    // index is replaced whole (AtomicFile.h), under the folder's lock. False
    // with a one-line reason; true when written, with the one line of a
    // damaged index that was dropped for it in error (else empty).
    bool rememberLevel(uint64_t checksum, const std::string& path, std::string& error) const;

private:
    // The kept best as it is on disk, whatever step it was timed with.
    std::optional<RunFile> readBest(uint64_t levelChecksum, std::string& error) const;
    // Moves the kept best to "<checksum>.best-<label>[-N].vrun", the first
    // such name that is free (in aside); false with errno.
    bool setBestAside(uint64_t levelChecksum, const std::string& label, std::string& aside) const;

    std::string folder;
};

} // namespace velorun
