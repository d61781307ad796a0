/*
 * Keeps finished runs, each level's best run and an index of levels played, all as files in one
 * folder. New files are written under a temporary name or atomically, and existing runs are moved
 * only to names nobody holds. The index and the best are changed under a FolderLock, because each
 * change first reads what is there and then decides what to write. Most failures come back as one
 * line of text, but the helpers that move files leave their reason in errno, which must be read
 * before another system call.
 */
#include "run/RunStore.h"

#include "framework/RegularFile.h"
#include "framework/XdgFolder.h"
#include "run/LevelChecksum.h"
#include "run/RunStoreSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include <unistd.h>

namespace velorun {

namespace {

// Reads errno at the time of the call, so it has to come before any cleanup that could change
// errno.
std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string noFolder()
{
    return std::string("no folder for runs (") + dataFolderVariables() + ")";
}

bool makeFolder(const std::string& folder, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // A folder that already exists is no error for create_directories. The second test refuses a
    // path that exists but is not a folder, in which case the message may carry no system reason.
    if (code || !std::filesystem::is_directory(folder, code)) {
        error = "cannot create the folder " + folder + (code ? ": " + code.message() : "");
        return false;
    }
    return true;
}

} // namespace

std::string defaultRunsFolder()
{
    return dataFolder("velorun/runs");
}

namespace {

// "<name>.vrun.tmp-XXXXXX" or the level index's "levels.index.tmp-XXXXXX",
// the X as mkstemp makes them.
bool isLeftover(const std::string& name)
{
    static const std::string MARK = ".vrun.tmp-";
    static const std::string INDEX_MARK = std::string(LEVEL_INDEX_FILE) + ".tmp-";
    constexpr std::size_t SUFFIX = 6;
    // For "a.vrun.tmp-Ab12Cd" the mark is compared just before the last six characters, so
    // anything may precede it. The index's temporary name must match in full length.
    const bool run = name.size() >= MARK.size() + SUFFIX &&
                     name.compare(name.size() - SUFFIX - MARK.size(), MARK.size(), MARK) == 0;
    const bool index = name.size() == INDEX_MARK.size() + SUFFIX && name.starts_with(INDEX_MARK);
    if (!run && !index)
        return false;
    return std::all_of(name.end() - SUFFIX, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

} // namespace

int removeLeftovers(const std::string& folder, std::time_t now)
{
    // A younger temporary file may belong to a game that is still writing it. A file changed
    // exactly 86400 seconds ago is removed; one with a time in the future stays, as its age is
    // negative.
    constexpr std::time_t DAY = 24 * 60 * 60;
    int removed = 0;
    std::error_code code;
    for (auto it = std::filesystem::directory_iterator(folder, code); !code && it != std::filesystem::directory_iterator();
         it.increment(code)) {
        const std::string path = it->path().string();
        std::time_t changed = 0;
        if (!isLeftover(it->path().filename().string()) || !regularFileChanged(path, changed) || now - changed < DAY)
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

namespace {

// Moves source under stem.vrun, or stem-2.vrun, stem-3.vrun... whichever is
// free first, never replacing a file. The name taken is in path; false
// (errno says why) when no name could be taken.
bool moveUnderFreeName(const std::string& source, const std::string& stem, std::string& path)
{
    // Tries stem.vrun, then -2 up to -999, which is also the largest suffix keptRunName accepts.
    // Trying the move itself, rather than looking for a free name first, leaves no gap in which
    // another process could take the name.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        path = attempt == 1 ? stem + ".vrun" : stem + "-" + std::to_string(attempt) + ".vrun";
        const int error = moveWithoutReplacing(source, path);
        if (error == 0)
            return true;
        // Callers build their message from errno, while the move returns its error as a value.
        // Only a taken name is worth another attempt.
        errno = error;
        if (error != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

} // namespace

bool RunStore::keep(const RunFile& run, std::time_t when, std::string& path, std::string& error) const
{
    if (folder.empty()) {
        error = noFolder();
        return false;
    }
    if (!makeFolder(folder, error))
        return false;
    const std::tm local = localTime(when);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = folder + FOLDER_SEPARATOR + checksumText(run.levelChecksum) + "-" + stamp;

    // The run is written out completely before it gets its final name, so a listing does not meet
    // half a run under a kept name.
    const std::string temporary = writeTemporaryBeside(stem + ".vrun", encodeRunFile(run), error);
    if (temporary.empty())
        return false;
    // Two runs finished within one second both stay: the second takes the
    // next free suffix.
    if (moveUnderFreeName(temporary, stem, path)) {
        // The move changed the folder's entries, not the file's contents, so it is the folder that
        // is synced.
        syncFolder(folder);
        return true;
    }
    // The message is made before the unlink below, which could overwrite errno. path holds the
    // last name tried.
    error = systemError("cannot keep the run as " + path);
    ::unlink(temporary.c_str());
    return false;
}

namespace {

// "<16 hex digits>-<8 digits>-<6 digits>[-N].vrun": the order key "YYYYMMDDhhmmss", N.
bool keptRunName(const std::string& name, std::string& stamp, int& suffix)
{
    constexpr std::size_t CHECKSUM = 16;
    constexpr std::size_t STAMP = 8 + 1 + 6;
    static const std::string EXTENSION = ".vrun";
    // The length is checked first, so the fixed positions below lie inside the name. The dashes
    // stand at 16 and 25: checksum in 0 to 15, date in 17 to 24, time in 26 to 31. A level's best
    // has a dot at 16 and so is not a kept run.
    if (name.size() < CHECKSUM + 1 + STAMP + EXTENSION.size() || !name.ends_with(EXTENSION) ||
        name[CHECKSUM] != '-' || name[CHECKSUM + 9] != '-')
        return false;
    const auto digits = [&](std::size_t from, std::size_t count, bool hex) {
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                           name.begin() + static_cast<std::ptrdiff_t>(from + count), [hex](unsigned char c) {
                               return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
                           });
    };
    if (!digits(0, CHECKSUM, true) || !digits(CHECKSUM + 1, 8, false) || !digits(CHECKSUM + 10, 6, false))
        return false;
    stamp = name.substr(CHECKSUM + 1, 8) + name.substr(CHECKSUM + 10, 6);
    const std::size_t after = CHECKSUM + 1 + STAMP;
    const std::string rest = name.substr(after, name.size() - after - EXTENSION.size());
    // A name without a suffix counts as 1, since the second run of the same second is named -2.
    suffix = 1;
    if (rest.empty())
        return true;
    // At most a dash and three digits, which also keeps stoi within range.
    if (rest.size() < 2 || rest[0] != '-' || !std::all_of(rest.begin() + 1, rest.end(), ::isdigit) || rest.size() > 4)
        return false;
    suffix = std::stoi(rest.substr(1));
    return true;
}

} // namespace

std::vector<KeptRun> RunStore::listKept(std::string& error) const
{
    error.clear();
    if (folder.empty()) {
        error = noFolder();
        return {};
    }
    std::error_code code;
    // Not made yet: nothing was kept. Anything else that keeps it from
    // being listed (a file in its place, a loop of links, no permission)
    // is said, never taken for an empty folder.
    const std::filesystem::file_status status = std::filesystem::status(folder, code);
    // Tested before code, which may be set for a missing folder too.
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    if (!code && status.type() != std::filesystem::file_type::directory) {
        error = "cannot list the runs in " + folder + ": it is not a folder";
        return {};
    }
    struct Found {
        std::string stamp;
        int suffix;
        KeptRun run;
    };
    std::vector<Found> found;
    std::map<uint64_t, std::optional<RunFile>> bests; // read once per level
    // If the status failed, the end iterator skips the loop and leaves code as it is for the check
    // after it.
    for (auto it = code ? std::filesystem::directory_iterator() : std::filesystem::directory_iterator(folder, code);
         !code && it != std::filesystem::directory_iterator(); it.increment(code)) {
        Found entry{};
        entry.run.name = it->path().filename().string();
        if (!keptRunName(entry.run.name, entry.stamp, entry.suffix))
            continue;
        RunFile run;
        // The name gives the level of a file that cannot be read; a readable file's own checksum
        // replaces it. Sixteen hex digits always fit in 64 bits, so stoull does not overflow.
        entry.run.levelChecksum = std::stoull(entry.run.name.substr(0, 16), nullptr, 16);
        if (readRunFile(it->path().string(), run, entry.run.problem)) {
            entry.run.levelChecksum = run.levelChecksum;
            entry.run.time = runTime(run);
            auto best = bests.find(run.levelChecksum);
            if (best == bests.end()) {
                std::string ignored;
                best = bests.emplace(run.levelChecksum, readBest(run.levelChecksum, ignored)).first;
            }
            // The whole contents are compared, not just the times. A level without a readable best
            // holds nullopt, which equals no run.
            entry.run.best = best->second == run;
        }
        found.push_back(std::move(entry));
    }
    // An error part way through drops the entries found so far, so a partial list is not mistaken
    // for the full one.
    if (code) {
        error = "cannot list the runs in " + folder + ": " + code.message();
        return {};
    }
    // Newest first. Stamps are all 14 digits, so comparing them as text orders them by time.
    // Within one second the higher suffix was kept later; the name settles ties between levels.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.suffix != b.suffix ? a.suffix > b.suffix : a.run.name < b.run.name;
    });
    std::vector<KeptRun> runs;
    for (Found& entry : found)
        runs.push_back(std::move(entry.run));
    return runs;
}

namespace {

// An index line can hold a path of up to this many bytes: longer paths are
// not remembered.
constexpr std::size_t LEVEL_INDEX_MAX_PATH = 4096;
// Each line is 16 digits, a space, the path and a newline.
constexpr std::size_t LEVEL_INDEX_MAX_BYTES = LEVEL_INDEX_MAX_ENTRIES * (16 + 1 + LEVEL_INDEX_MAX_PATH + 1);

// The index's lines, or false with why it is not an index.
bool parseLevelIndex(const std::string& text, std::vector<RememberedLevel>& levels, std::string& problem)
{
    std::size_t at = 0;
    std::size_t line = 0;
    while (at < text.size()) {
        ++line;
        const std::size_t end = text.find('\n', at);
        // Every line ends with a newline, so a last line without one was cut off. Empty text is a
        // valid index with no levels.
        if (end == std::string::npos) {
            problem = "line " + std::to_string(line) + " does not end";
            return false;
        }
        const std::string entry = text.substr(at, end - at);
        at = end + 1;
        // The length test comes first and keeps the reads at 16 and 17 inside the line. It asks
        // for at least 19 characters, thus a path of two or more.
        const bool hex = entry.size() > 18 && std::all_of(entry.begin(), entry.begin() + 16, [](unsigned char c) {
            return std::isdigit(c) != 0 || (c >= 'a' && c <= 'f');
        });
        const std::filesystem::path path = hex ? entry.substr(17) : std::string();
        if (!hex || entry[16] != ' ' || !path.is_absolute() || levels.size() >= LEVEL_INDEX_MAX_ENTRIES) {
            problem = "line " + std::to_string(line) + " is not \"<checksum> <absolute path>\"";
            return false;
        }
        levels.push_back({std::stoull(entry.substr(0, 16), nullptr, 16), entry.substr(17)});
    }
    return true;
}

} // namespace

std::vector<RememberedLevel> RunStore::rememberedLevels(std::string& error) const
{
    error.clear();
    if (folder.empty())
        return {};
    const std::string path = folder + FOLDER_SEPARATOR + LEVEL_INDEX_FILE;
    std::error_code code;
    // The link itself is looked at, not its target, so a dangling link is reported as a problem
    // instead of passing for an index not made yet.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, code)))
        return {};
    const FileRead file = readRegularFile(path, LEVEL_INDEX_MAX_BYTES);
    std::vector<RememberedLevel> levels;
    std::string problem = readProblem(file, LEVEL_INDEX_MAX_BYTES);
    // One bad line discards the whole index: the levels parsed before it are not returned.
    if (problem.empty() && parseLevelIndex(file.bytes, levels, problem))
        return levels;
    error = path + ": " + problem + "; the levels it remembered are forgotten";
    return {};
}

bool RunStore::rememberLevel(uint64_t checksum, const std::string& given, std::string& error) const
{
    error.clear();
    if (folder.empty()) {
        error = noFolder();
        return false;
    }
    std::error_code code;
    const std::string path = std::filesystem::absolute(given, code).string();
    // A newline in the path would split its entry into two lines when the index is read back.
    if (code || path.find_first_of("\n\r") != std::string::npos || path.size() > LEVEL_INDEX_MAX_PATH) {
        error = "cannot remember the level " + given + ": its path cannot be written in " + LEVEL_INDEX_FILE;
        return false;
    }
    if (!makeFolder(folder, error))
        return false;
    // Held until return, so that reading, changing and writing the index form one step for
    // everyone who takes this lock.
    const FolderLock lock(folder);
    std::string damaged;
    std::vector<RememberedLevel> levels = rememberedLevels(damaged);
    const RememberedLevel entry{checksum, path};
    if (!levels.empty() && levels.front() == entry)
        return true; // played again: nothing new to write
    // Entries are unique by path, not by checksum: an edited level replaces its old entry, while
    // copies of one level in two places both stay. The latest goes first, so the resize drops
    // those played longest ago.
    std::erase_if(levels, [&path](const RememberedLevel& level) { return level.path == path; });
    levels.insert(levels.begin(), entry);
    if (levels.size() > LEVEL_INDEX_MAX_ENTRIES)
        levels.resize(LEVEL_INDEX_MAX_ENTRIES);
    std::string text;
    for (const RememberedLevel& level : levels)
        text += checksumText(level.checksum) + " " + level.path + "\n";
    if (!writeFileAtomically(folder + FOLDER_SEPARATOR + LEVEL_INDEX_FILE, std::vector<uint8_t>(text.begin(), text.end()),
                             error))
        return false;
    // A true result can therefore come with text in error, as a notice.
    error = damaged; // made anew: what was lost, in one line
    return true;
}

std::string RunStore::bestPath(uint64_t levelChecksum) const
{
    return folder + FOLDER_SEPARATOR + checksumText(levelChecksum) + ".best.vrun";
}

std::optional<RunFile> RunStore::readBest(uint64_t levelChecksum, std::string& error) const
{
    error.clear();
    if (folder.empty())
        return std::nullopt;
    const std::string path = bestPath(levelChecksum);
    std::error_code code;
    // No best yet gives nullopt with an empty error; a file that is there but unusable gives
    // nullopt with a reason. offerBest tells the two apart by that text.
    if (!std::filesystem::exists(path, code))
        return std::nullopt;
    RunFile run;
    if (!readRunFile(path, run, error)) {
        error = path + ": " + error;
        return std::nullopt;
    }
    // A run returned from here has a time, which offerBest relies on when it dereferences runTime
    // without a check.
    if (run.levelChecksum != levelChecksum || !runTime(run)) {
        error = path + ": not a finished run of this level";
        return std::nullopt;
    }
    return run;
}

std::optional<RunFile> RunStore::best(uint64_t levelChecksum, std::string& error) const
{
    // Nothing is moved here; the old file gives way only when offerBest has a new run to put in
    // its place.
    std::optional<RunFile> run = readBest(levelChecksum, error);
    // Times of another step are not comparable: the file stays, the PB
    // starts anew.
    if (run && !timedAtTheGamesTick(*run)) {
        error = bestPath(levelChecksum) + ": recorded with " +
                (run->fixedTick() ? "another tick length" : "the variable frame step of earlier versions") +
                "; it is kept, but no longer your personal best";
        return std::nullopt;
    }
    return run;
}

bool RunStore::setBestAside(uint64_t levelChecksum, const std::string& label, std::string& aside) const
{
    // Makes names such as "<checksum>.best-v1.vrun", then "<checksum>.best-v1-2.vrun". On failure
    // errno tells why.
    if (!moveUnderFreeName(bestPath(levelChecksum), folder + FOLDER_SEPARATOR + checksumText(levelChecksum) + ".best-" + label,
                           aside))
        return false;
    syncFolder(folder);
    return true;
}

bool RunStore::offerBest(const RunFile& run, BestOffer& offer, std::string& error,
                         const std::function<bool(const RunFile&)>& rejected) const
{
    offer = BestOffer{};
    const std::optional<double> time = runTime(run);
    if (!time) {
        error = "the run did not reach the goal";
        return false;
    }
    if (!makeFolder(folder, error))
        return false;
    const FolderLock lock(folder);
    std::string unreadable;
    const std::optional<RunFile> current = readBest(run.levelChecksum, unreadable);
    const bool comparable = current && timedAtTheGamesTick(*current);
    // The callback is asked only about a best that could otherwise compete, and runs while the
    // lock is held. Without a callback nothing is rejected.
    const bool isRejected = comparable && rejected && rejected(*current);
    if (comparable && !isRejected) {
        offer.previous = current;
        // A tie keeps the older best. The result is still true, since the offer was handled;
        // offer.improved says whether the run became the best.
        if (*runTime(*current) <= *time)
            return true;
    }
    // A best that cannot be read (a newer format, damage, another level's,
    // one that never finished), one of another physics step, or one that
    // does not replay as it claims, moves aside under a name no other file
    // has rather than being replaced: it is still a file someone made.
    const std::string path = bestPath(run.levelChecksum);
    // Stays empty when there was no best or a slower comparable one, which is then simply
    // replaced.
    std::string label;
    if (current && !comparable) {
        label = "v" + std::to_string(current->version);
        offer.setAsideReason = path + ": recorded with " +
                               (current->fixedTick() ? "another tick length" : "the variable frame step of earlier versions");
    } else if (isRejected) {
        label = "rejected";
        offer.setAsideReason = path + ": its replay does not end as the file says";
    } else if (!unreadable.empty()) {
        label = "unreadable";
        offer.setAsideReason = unreadable;
    }
    // The old file must be out of the way before the write below, which would replace it; a failed
    // move therefore ends the offer.
    if (!label.empty() && !setBestAside(run.levelChecksum, label, offer.setAside)) {
        error = systemError("cannot move " + path + " aside to " + offer.setAside);
        // The failed move left the last name tried here, which would read as a file set aside.
        offer.setAside.clear();
        offer.setAsideReason.clear();
        return false;
    }
    if (!writeFileAtomically(path, encodeRunFile(run), error))
        return false;
    offer.improved = true;
    return true;
}

} // namespace velorun
