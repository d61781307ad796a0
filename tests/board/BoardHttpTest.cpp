// The HTTP shell: under clients that stall (a request sent in half holds up
// no one else, and is dropped once its read times out), and its kept
// answers of the boards, as fresh as the database.
#include "BoardHttp.h"

#include "BoardTestSupport.h"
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

// The answer to a GET, whole (the connection closed after it).
std::string get(int port, const std::string& target)
{
    const int client = connectTo(port, 20);
    sendText(client, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    bool closed = false;
    const std::string answer = readAll(client, closed);
    ::close(client);
    return answer;
}

// A verdict in another process (a worker, another server) is on the board's
// and the run's next pages and JSON at once, however recently they were made
// and kept.
TEST(BoardHttpTest, KeptBoardAnswersGiveWayToAChangeOfTheBoardFromAnotherConnection)
{
    test::TempFolder folder;
    const std::string database = (folder.path / "board.db").string();
    BoardStore store(database);
    LevelRecord course;
    course.checksum = "0000000000001234";
    course.name = "Test Course";
    course.courseOrder = 1;
    course.physics = 1;
    course.model = "level.obj";
    store.addLevel(course);
    BoardService service(store);
    BoardPages pages(service);
    HttpSettings settings;
    settings.port = 0;
    std::ostringstream log;
    BoardHttp http(service, pages, settings, log);
    ASSERT_TRUE(http.bind());
    std::thread serving([&] { http.serve(); });

    const std::string json = "/api/levels/0000000000001234/runs";
    const std::string page = "/levels/0000000000001234";
    EXPECT_NE(get(http.boundPort(), json).find("\"total\":0"), std::string::npos);
    EXPECT_EQ(get(http.boundPort(), page).find(">ada<"), std::string::npos);
    EXPECT_EQ(get(http.boundPort(), "/").find(">ada<"), std::string::npos);
    BoardStore worker(database); // its own connections, as another process's
    std::string problem;
    worker.addPlayer("ada", problem, 0);
    RunOutcome recorded;
    recorded.finishTick = 100;
    const Submission sent = worker.submitRun(worker.playerByName("ada")->id, worker.levelByChecksum(course.checksum)->id,
                                             testing::madeRunBytes(0x1234, 100, 0.0f), recorded, 0, 1);
    const std::string run = "/api/runs/" + std::to_string(sent.run);
    EXPECT_NE(get(http.boundPort(), run).find("\"state\":\"pending\""), std::string::npos);
    EXPECT_NE(get(http.boundPort(), "/runs/" + std::to_string(sent.run)).find("pending"), std::string::npos);
    ASSERT_TRUE(worker.finishJob(sent.run, Verdict{true, "", "[]", "test"}));
    EXPECT_NE(get(http.boundPort(), run).find("\"state\":\"verified\""), std::string::npos);
    EXPECT_EQ(get(http.boundPort(), "/runs/" + std::to_string(sent.run)).find("pending"), std::string::npos);
    EXPECT_NE(get(http.boundPort(), json).find("\"total\":1"), std::string::npos);
    EXPECT_NE(get(http.boundPort(), page).find(">ada<"), std::string::npos);
    EXPECT_NE(get(http.boundPort(), "/").find(">ada<"), std::string::npos);
    http.stop();
    serving.join();
}

} // namespace
} // namespace velorun::board
