// The visual debugger's socket on POSIX systems.
#include "VisualDebugger.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velorun {

VisualDebugger::~VisualDebugger()
{
    disconnect();
}

bool VisualDebugger::connect(const std::string& host, int port, int timeoutMs)
{
    // Closes any earlier connection first, so its descriptor is not lost and a failed attempt
    // leaves the object disconnected.
    disconnect();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The range is tested on the int because the cast above wraps: 65616 would become port 80. No
    // socket exists yet, so there is nothing to close.
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return false;

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Non-blocking, so that the timeout bounds the wait.
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (result != 0 && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        result = -1;
        // A refused connection also ends the wait, so SO_ERROR decides the outcome; on a timeout
        // poll returns 0 and result stays -1.
        if (poll(&waiting, 1, timeoutMs) == 1) {
            int error = 0;
            socklen_t length = sizeof(error);
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                result = 0;
        }
    }
    if (result != 0) {
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, flags);
    socketHandle = fd;
    return true;
}

void VisualDebugger::disconnect()
{
    if (socketHandle >= 0)
        ::close(static_cast<int>(socketHandle));
    // With -1 stored, a repeated call, such as the destructor's, closes nothing.
    socketHandle = -1;
}

} // namespace velorun
