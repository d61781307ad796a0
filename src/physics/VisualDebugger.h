#pragma once
// The connection to an external physics visual debugger. It is a plain TCP
// connection; nothing is sent over it yet, so a debugger that accepts sees an
// idle client. The socket calls live in one file per platform.
#include <string>

namespace velorun {

class VisualDebugger {
public:
    VisualDebugger() = default;
    ~VisualDebugger();
    VisualDebugger(const VisualDebugger&) = delete;
    VisualDebugger& operator=(const VisualDebugger&) = delete;

    // Connects to host:port (a numeric IPv4 address), waiting at most
    // timeoutMs for the other side to accept. Returns whether it did.
    bool connect(const std::string& host, int port, int timeoutMs);
    bool isConnected() const { return socketHandle >= 0; }
    void disconnect();

private:
    long long socketHandle = -1;
};

} // namespace velorun
