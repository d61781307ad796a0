// The visual debugger's socket on Windows (Winsock).
#include "VisualDebugger.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace velorun {

VisualDebugger::~VisualDebugger()
{
    disconnect();
}

bool VisualDebugger::connect(const std::string& host, int port, int timeoutMs)
{
    disconnect();
    WSADATA data;
    // Each successful WSAStartup needs one WSACleanup: the failure paths below make that call
    // themselves, while a connection that is kept leaves it to disconnect.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        WSACleanup();
        return false;
    }
    SOCKET fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd == INVALID_SOCKET) {
        WSACleanup();
        return false;
    }
    // Non-blocking, so that the timeout bounds the wait.
    u_long nonBlocking = 1;
    ioctlsocket(fd, FIONBIO, &nonBlocking);
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // Winsock reports a connect still in progress as WSAEWOULDBLOCK; any other error fails at
    // once.
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(fd, &writable);
        FD_SET(fd, &failed);
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // Winsock reports a failed connect in the third set, so watching it ends the wait early;
        // only a writable socket counts as connected. The first argument is ignored there.
        connected = select(0, nullptr, &writable, &failed, &timeout) == 1 && FD_ISSET(fd, &writable);
    }
    if (!connected) {
        closesocket(fd);
        WSACleanup();
        return false;
    }
    nonBlocking = 0;
    ioctlsocket(fd, FIONBIO, &nonBlocking);
    socketHandle = static_cast<long long>(fd);
    return true;
}

void VisualDebugger::disconnect()
{
    // The test keeps WSACleanup paired with a connect that succeeded, so repeated calls do not
    // unbalance the count.
    if (socketHandle >= 0) {
        closesocket(static_cast<SOCKET>(socketHandle));
        WSACleanup();
    }
    socketHandle = -1;
}

} // namespace velorun
