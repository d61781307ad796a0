#pragma once
// The board's HTTP shell: routes, request limits and the answer's form
// (JSON for /api/, HTML pages elsewhere). Each handler parses the request,
// calls one function of the service or the pages, and writes what it gets.
// Bodies over their limit are refused from the request's Content-Length,
// before they are read; one line of log per request on `log`.
#include "BoardPages.h"
#include "BoardService.h"

#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

namespace velorun::board {

struct HttpSettings {
    std::string host = "127.0.0.1";
    int port = 8421;          // 0: any free port (boundPort says which)
    // Connections served at once: each, idle in its keep-alive too, holds a
    // thread, so a client that stalls holds up only itself.
    int threads = 128;
    int readTimeoutS = 10;    // per read of a request, headers or body
    int writeTimeoutS = 10;   // per write of an answer
    int keepAliveTimeoutS = 5;
    int keepAliveMaxRequests = 100;
    int keptAnswerMs = 2000; // the longest a board's page or JSON is kept, however unchanged
};

class BoardHttp {
public:
    BoardHttp(BoardService& service, BoardPages& pages, HttpSettings settings, std::ostream& log);
    ~BoardHttp();
    BoardHttp(const BoardHttp&) = delete;
    BoardHttp& operator=(const BoardHttp&) = delete;

    // Binds the address; false when it cannot be bound.
    bool bind();
    int boundPort() const { return port; }
    // Serves until stop() (from another thread).
    void serve();
    void stop();

private:
    struct Server;
    void logLine(const std::string& line);

    std::unique_ptr<Server> server;
    HttpSettings settings;
    std::ostream& log;
    std::mutex logMutex;
    int port = 0;
};

} // namespace velorun::board
