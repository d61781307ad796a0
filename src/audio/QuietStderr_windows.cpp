/*
 * Swaps standard error's descriptor for NUL while the object lives; the destructor restores it
 * from a duplicate.
 */
#include "audio/QuietStderr.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace velorun {

QuietStderr::QuietStderr()
{
    std::fflush(stderr);
    const int null = _open("NUL", _O_WRONLY);
    if (null < 0)
        return;
    saved = _dup(_fileno(stderr));
    if (saved >= 0 && _dup2(null, _fileno(stderr)) < 0) {
        _close(saved);
        saved = -1;
    }
    _close(null);
}

QuietStderr::~QuietStderr()
{
    if (saved < 0)
        return;
    // What was buffered meanwhile goes to NUL too, before the real file returns.
    std::fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
}

} // namespace velorun
