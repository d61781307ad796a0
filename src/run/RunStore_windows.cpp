#include "run/Fnv1a.h"
#include "run/RunStore.h"
#include "run/RunStoreSystem.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <random>

namespace velorun {

bool regularFileChanged(const std::string& path, std::time_t& changed)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    // 100-nanosecond steps since 1601.
    constexpr std::uint64_t UNIX_EPOCH = 116444736000000000ULL;
    const std::uint64_t stamp =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    changed = stamp < UNIX_EPOCH ? 0 : static_cast<std::time_t>((stamp - UNIX_EPOCH) / 10000000ULL);
    return true;
}

std::tm localTime(std::time_t when)
{
    std::tm local{};
    localtime_s(&local, &when);
    return local;
}

// A folder cannot be locked on Windows; a mutex named after it (its path,
// letters folded as the file system folds them) is, by every game of this
// user's session.
FolderLock::FolderLock(const std::string& folder)
{
    std::string key = folder;
    std::replace(key.begin(), key.end(), '/', '\\');
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    char name[64];
    std::snprintf(name, sizeof name, "Local\\velorun-runs-%016" PRIx64, fnv1a64(key.data(), key.size()));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr)
        return;
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    // Abandoned: a game ended while holding it; the lock is ours now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return;
    }
    handle = reinterpret_cast<std::intptr_t>(mutex);
}

FolderLock::~FolderLock()
{
    if (handle == -1)
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

int moveWithoutReplacing(const std::string& source, const std::string& target, NoReplaceMove)
{
    // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a taken
    // name, on every Windows file system: the one way there is.
    if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    return errnoOfSystemError(GetLastError());
}

void reportFileSizeLimitAsWriteError()
{
    // Windows has no file size signal.
}

} // namespace velorun
