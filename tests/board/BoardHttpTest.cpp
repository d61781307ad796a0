// The HTTP shell under clients that stall: a request sent in half holds up
// no one else, and is dropped once its read times out.
#include "BoardHttp.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <thread>

namespace velorun::board {
namespace {

// A loopback connection that gives up on a read after `seconds`.
int connectTo(int port, int seconds)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{seconds, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return socket;
}

void sendText(int socket, const std::string& text) { ASSERT_EQ(::send(socket, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }

// Everything the server sends until it closes (or the read times out:
// closed is false then).
std::string readAll(int socket, bool& closed)
{
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed = got == 0 || errno == ECONNRESET;
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Nothing to read and not closed: the server still holds the connection.
bool stillOpen(int socket)
{
    pollfd watch{socket, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 0;
}

TEST(BoardHttpTest, ClientsThatStallHoldUpNoOneAndAreDroppedAfterTheReadTimeout)
{
    test::TempFolder folder;
    BoardStore store((folder.path / "board.db").string());
    BoardService service(store);
    BoardPages pages(service);
    HttpSettings settings; // as served, but for the port and short timeouts
    settings.port = 0;
    settings.readTimeoutS = 3;
    settings.keepAliveTimeoutS = 1;
    std::ostringstream log;
    BoardHttp http(service, pages, settings, log);
    ASSERT_TRUE(http.bind());
    std::thread serving([&] { http.serve(); });

    // More stalled clients at once than the listening socket's queue once
    // held, and than the shell's threads once were.
    std::vector<int> stalled;
    for (int i = 0; i < 24; ++i) {
        stalled.push_back(connectTo(http.boundPort(), 20));
        sendText(stalled.back(), "GET /api/levels HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    for (int i = 0; i < 8; ++i) {
        const int client = connectTo(http.boundPort(), 20);
        sendText(client, "GET /api/levels HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        bool closed = false;
        const std::string answer = readAll(client, closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        ::close(client);
    }
    // Those were answered while the stalled ones were still waited for.
    for (const int socket : stalled)
        EXPECT_TRUE(stillOpen(socket));
    // Then each stalled one is dropped (after its read timed out and the
    // keep-alive's wait), with nothing of an answer to its half a request
    // but perhaps a refusal.
    for (const int socket : stalled) {
        bool closed = false;
        const std::string answer = readAll(socket, closed);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 4", 0) == 0) << answer;
        ::close(socket);
    }
    http.stop();
    serving.join();
}

} // namespace
} // namespace velorun::board
