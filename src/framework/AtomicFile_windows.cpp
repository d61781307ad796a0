#include "framework/AtomicFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>

namespace velorun {

// The failures a move can meet.
int errnoOfSystemError(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

int createTemporaryFile(std::string& pathTemplate)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t SUFFIX = 6;
    if (pathTemplate.size() < SUFFIX || pathTemplate.compare(pathTemplate.size() - SUFFIX, SUFFIX, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<std::size_t> letter(0, sizeof LETTERS - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pathTemplate.size() - SUFFIX; i < pathTemplate.size(); ++i)
            pathTemplate[i] = LETTERS[letter(pick)];
        // Binary: the C library would otherwise write "\r\n" for each '\n'.
        const int fd = ::_open(pathTemplate.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                               _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool flushToDisk(int fd)
{
    return ::_commit(fd) == 0;
}

bool replaceFile(const std::string& source, const std::string& target)
{
    // rename() refuses an existing target on Windows; written through, the
    // move is on the disk when this returns.
    if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = errnoOfSystemError(GetLastError());
    return false;
}

void syncFolder(const std::string&)
{
    // Moves are written through (MOVEFILE_WRITE_THROUGH); a folder cannot
    // be flushed on its own.
}

void takePermissionsOf(int, const std::string&)
{
    // A new file takes its folder's access rules: nothing to copy.
}

} // namespace velorun
