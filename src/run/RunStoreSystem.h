#pragma once
// What keeping runs asks of the operating system, one file per system
// (RunStore_posix.cpp, RunStore_windows.cpp); the rules stay in RunStore.cpp.
// Writing a file whole is the framework's (AtomicFile.h).
#include "framework/AtomicFile.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace velorun {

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
