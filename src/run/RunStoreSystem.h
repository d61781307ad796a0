#pragma once
// What keeping runs asks of the operating system, one file per system
// (RunStore_posix.cpp, RunStore_windows.cpp); the rules stay in RunStore.cpp.
#include <cstdint>
#include <ctime>
#include <string>

namespace velorun {

// mkstemp: replaces the trailing XXXXXX of pathTemplate, creates that file
// exclusively (binary, owner-writable) and returns its descriptor, or -1
// with errno.
int createTemporaryFile(std::string& pathTemplate);
// The file's bytes are on the disk, not only in the system's cache.
bool flushToDisk(int fd);
// Renames source over target in one step (errno on failure).
bool replaceFile(const std::string& source, const std::string& target);
// A folder's new entries are on the disk (where the system asks for that).
void syncFolder(const std::string& folder);
// True with the time of its last change when path is a regular file (not a
// link to one).
bool regularFileChanged(const std::string& path, std::time_t& changed);
std::tm localTime(std::time_t when);

// An exclusive lock on a folder for as long as it lives, across processes.
// Where the system takes no lock, writing goes on without one.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    std::intptr_t handle = -1; // the system's: a descriptor, or a mutex's handle
};

} // namespace velorun
