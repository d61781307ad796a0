/*
 * Covers the POSIX side of keeping runs: file age, the folder lock, and moving a finished file to
 * a free name. The lock is an flock on an open descriptor of the folder, held until the FolderLock
 * is destroyed. A move tries up to three ways in turn, going on to the next only when the error
 * says the file system lacks the operation.
 */
#include "run/RunStore.h"
#include "run/RunStoreSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velorun {

bool regularFileChanged(const std::string& path, std::time_t& changed)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link fails the S_ISREG test; changed is left
    // untouched on false.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    changed = info.st_mtime;
    return true;
}

std::tm localTime(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

FolderLock::FolderLock(const std::string& folder) : handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    // A signal can interrupt the wait with EINTR, so it is tried again; another error ends it
    // without the lock.
    if (handle >= 0)
        while (::flock(static_cast<int>(handle), LOCK_EX) != 0 && errno == EINTR) {
        }
}

FolderLock::~FolderLock()
{
    if (handle >= 0)
        ::close(static_cast<int>(handle)); // releases the lock
}

int moveWithoutReplacing(const std::string& source, const std::string& target, NoReplaceMove first)
{
    // Errors that say the file system has no such operation, not that the
    // name is taken or the folder unusable.
    const auto unsupported = [](int error) {
        return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
    };
    if (first == NoReplaceMove::hardLink) {
        // link refuses a taken name with EEXIST, which ends the move instead of trying the next
        // way.
        if (::link(source.c_str(), target.c_str()) == 0) {
            ::unlink(source.c_str());
            return 0;
        }
        if (!unsupported(errno))
            return errno;
    }
    if (first != NoReplaceMove::placeholder) {
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (!unsupported(errno))
            return errno;
    }
    // The name is ours once created; the rename then replaces only our own
    // empty placeholder.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        // Saved first, because the unlink may overwrite errno.
        const int error = errno;
        ::unlink(target.c_str());
        return error;
    }
    return 0;
}

void reportFileSizeLimitAsWriteError()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace velorun
