/*
 * Keeps runs as files in one folder, which is the whole state of the queue. put names a file by
 * the hash of its bytes, waiting finds it again by its suffix, and remove or setAside takes it
 * out. Nothing is held in memory but the folder's name, so runs outlast the game.
 */
#include "boardclient/Outbox.h"

#include "framework/AtomicFile.h"
#include "framework/Sha256.h"
#include "framework/XdgFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace velorun {
namespace {

constexpr const char* RUN_SUFFIX = ".vrun";

} // namespace

std::string Outbox::defaultFolder()
{
    return dataFolder("velorun/outbox");
}

std::string Outbox::refusedFolder() const
{
    return (std::filesystem::path(folder) / "refused").string();
}

std::string Outbox::put(const std::vector<uint8_t>& file, std::string& problem) const
{
    std::error_code code;
    // An error here is not looked at, since the write below then fails and fills in problem.
    std::filesystem::create_directories(folder, code);
    const std::string path = (std::filesystem::path(folder) / (sha256Hex(file) + RUN_SUFFIX)).string();
    if (!writeFileAtomically(path, file, problem))
        return {};
    return path;
}

// A folder that does not exist yet gives an empty list. The search does not descend, so runs in
// refused/ are not found.
std::vector<std::string> Outbox::waiting() const
{
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::error_code code;
    for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code)) {
        const std::string name = entry->path().filename().string();
        // A write cut short leaves its temporary file, never a run of this name.
        if (!name.ends_with(RUN_SUFFIX) || !entry->is_regular_file(code))
            continue;
        found.emplace_back(entry->last_write_time(code), entry->path().string());
    }
    // Pairs sort by time first, then by path, which settles files with equal times.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [time, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

void Outbox::remove(const std::string& path) const
{
    std::error_code code;
    std::filesystem::remove(path, code);
}

void Outbox::setAside(const std::string& path, const std::string& reason) const
{
    std::error_code code;
    std::filesystem::create_directories(refusedFolder(), code);
    const std::filesystem::path aside = std::filesystem::path(refusedFolder()) / std::filesystem::path(path).filename();
    std::string problem;
    const std::string line = reason + "\n";
    // For abc.vrun this writes refused/abc.vrun.reason, before the run itself moves.
    writeFileAtomically(aside.string() + ".reason", std::vector<uint8_t>(line.begin(), line.end()), problem);
    std::filesystem::rename(path, aside, code);
}

} // namespace velorun
