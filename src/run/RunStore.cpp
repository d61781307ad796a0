#include "run/RunStore.h"

#include "framework/XdgFolder.h"
#include "run/LevelChecksum.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace velorun {

namespace {

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The rename itself is only durable once the folder's entry is on disk.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A temporary file beside target, fully written and flushed to disk; its
// path, or empty with a reason.
std::string writeTemporary(const std::string& target, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = systemError("cannot create a file in " + std::filesystem::path(target).parent_path().string());
        return {};
    }
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok)
        error = systemError("cannot write " + temporary);
    if (::close(fd) != 0 && ok) {
        error = systemError("cannot write " + temporary);
        ::unlink(temporary.c_str());
        return {};
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return {};
    }
    return temporary;
}

bool makeFolder(const std::string& folder, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder, code)) {
        error = "cannot create the folder " + folder + (code ? ": " + code.message() : "");
        return false;
    }
    return true;
}

} // namespace

std::string defaultRunsFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share", "velorun/runs");
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const std::string temporary = writeTemporary(path, bytes, error);
    if (temporary.empty())
        return false;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot rename " + temporary + " to " + path);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(std::filesystem::path(path).parent_path().string());
    return true;
}

namespace {

// Links source under stem.vrun, or stem-2.vrun, stem-3.vrun... whichever is
// free first: link() never replaces an existing file. The name taken is in
// path; false (errno says why) when no name could be taken.
bool linkUnderFreeName(const std::string& source, const std::string& stem, std::string& path)
{
    for (int attempt = 1; attempt < 1000; ++attempt) {
        path = attempt == 1 ? stem + ".vrun" : stem + "-" + std::to_string(attempt) + ".vrun";
        if (::link(source.c_str(), path.c_str()) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

bool RunStore::keep(const RunFile& run, std::time_t when, std::string& path, std::string& error) const
{
    if (folder.empty()) {
        error = "no folder for runs (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    if (!makeFolder(folder, error))
        return false;
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = folder + "/" + checksumText(run.levelChecksum) + "-" + stamp;

    const std::string temporary = writeTemporary(stem + ".vrun", encodeRunFile(run), error);
    if (temporary.empty())
        return false;
    // Two runs finished within one second both stay: the second takes the
    // next free suffix.
    if (linkUnderFreeName(temporary, stem, path)) {
        ::unlink(temporary.c_str());
        syncFolder(folder);
        return true;
    }
    error = systemError("cannot keep the run as " + path);
    ::unlink(temporary.c_str());
    return false;
}

std::string RunStore::bestPath(uint64_t levelChecksum) const
{
    return folder + "/" + checksumText(levelChecksum) + ".best.vrun";
}

std::optional<RunFile> RunStore::readBest(uint64_t levelChecksum, std::string& error) const
{
    error.clear();
    if (folder.empty())
        return std::nullopt;
    const std::string path = bestPath(levelChecksum);
    std::error_code code;
    if (!std::filesystem::exists(path, code))
        return std::nullopt;
    RunFile run;
    if (!readRunFile(path, run, error)) {
        error = path + ": " + error;
        return std::nullopt;
    }
    if (run.levelChecksum != levelChecksum || !runTime(run)) {
        error = path + ": not a finished run of this level";
        return std::nullopt;
    }
    return run;
}

std::optional<RunFile> RunStore::best(uint64_t levelChecksum, std::string& error) const
{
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

bool RunStore::offerBest(const RunFile& run, bool& improved, std::string& error) const
{
    improved = false;
    const std::optional<double> time = runTime(run);
    if (!time) {
        error = "the run did not reach the goal";
        return false;
    }
    std::string ignored;
    const std::optional<RunFile> current = readBest(run.levelChecksum, ignored);
    const bool comparable = current && timedAtTheGamesTick(*current);
    if (comparable && *runTime(*current) <= *time)
        return true;
    if (!makeFolder(folder, error))
        return false;
    // A best of another physics step moves aside, under a name no other
    // file has, rather than being replaced: it is still a run the player made.
    std::string aside;
    if (current && !comparable &&
        linkUnderFreeName(bestPath(run.levelChecksum),
                          folder + "/" + checksumText(run.levelChecksum) + ".best-v" + std::to_string(current->version),
                          aside))
        syncFolder(folder);
    if (!writeFileAtomically(bestPath(run.levelChecksum), encodeRunFile(run), error))
        return false;
    improved = true;
    return true;
}

} // namespace velorun
