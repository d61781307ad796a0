/*
 * Swaps descriptor 2 for /dev/null while the object lives, keeping the real one in a duplicate
 * that the destructor puts back.
 */
#include "audio/QuietStderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace velorun {

QuietStderr::QuietStderr()
{
    // Text buffered earlier belongs on the real file, so it goes out first.
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved >= 0 && dup2(null, STDERR_FILENO) < 0) {
        close(saved);
        saved = -1;
    }
    close(null);
}

QuietStderr::~QuietStderr()
{
    if (saved < 0)
        return;
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

} // namespace velorun
