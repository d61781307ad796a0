#include "framework/AtomicFile.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velorun {

int createTemporaryFile(std::string& pathTemplate)
{
    return ::mkstemp(pathTemplate.data());
}

bool flushToDisk(int fd)
{
    return ::fsync(fd) == 0;
}

bool replaceFile(const std::string& source, const std::string& target)
{
    return ::rename(source.c_str(), target.c_str()) == 0;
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

void takePermissionsOf(int fd, const std::string& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        ::fchmod(fd, info.st_mode & 07777);
        return;
    }
    // The mask can only be read by setting it; the tools that write files
    // this way run one thread.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

} // namespace velorun
