#pragma once
// The leaderboard's API as the game uses it (docs/board.md): each call one
// request through HttpClient, each answer read into the game's own terms.
// The reading is apart from the requests (the parse functions) so that what
// a board may answer can be tried without one.
#include "boardclient/BoardHttp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorun {

// A run file's largest size as the board takes it.
inline constexpr std::size_t BOARD_MAX_RUN_BYTES = 90'000'068;

// What a call came to: an answer read, or why not, and whether trying
// again later may do better (the board or the way to it was down).
struct BoardProblem {
    std::string text;      // one line
    bool transient = false; // unreachable, a 5xx, too many requests
    HttpFailure failure = HttpFailure::none;
};

struct BoardLevel {
    std::string checksum; // 16 lower-case hex digits
    std::string name;
    struct Record {
        std::string player;
        std::string time; // the board's own digits, "00:13.570"
        std::string run;  // its id
    };
    std::optional<Record> record;
};

struct BoardSubmitted {
    std::string id;
    std::string state;
};

struct BoardRun {
    std::string id;
    std::string player;
    std::string level;
    std::string state; // pending, verified, rejected
    std::string time;
    std::string reason; // rejected only
};

struct BoardStanding {
    long long rank = 0;
    std::string player;
    std::string time;
    std::string run;
};

struct BoardAround {
    long long total = 0;
    std::vector<BoardStanding> runs;
};

// Parsing, each true when the body is the answer it should be; otherwise
// problem says what is wrong with it.
bool parseJoined(const std::string& body, std::string& token, std::string& problem);
bool parseSubmitted(const std::string& body, BoardSubmitted& submitted, std::string& problem);
bool parseRun(const std::string& body, BoardRun& run, std::string& problem);
// The live boards only: a retired one takes no runs.
bool parseLevels(const std::string& body, std::vector<BoardLevel>& levels, std::string& problem);
bool parseAround(const std::string& body, BoardAround& around, std::string& problem);
// An error answer's "error", or the status alone when the body has none.
std::string errorText(long status, const std::string& body);
// Run ids as the board makes them (digits), checked before one goes into a
// URL.
bool isRunId(const std::string& id);
// The board's names: 3 to 24 of A-Z a-z 0-9 - _ .
bool isPlayerName(const std::string& name);

class BoardClient {
public:
    // base: the board's address as the player gave it (a trailing slash
    // or not); token: empty before joining.
    BoardClient(std::string base, std::string token, HttpSettings settings);

    std::optional<std::string> join(const std::string& name, BoardProblem& problem) const;
    // A refusal (not transient) is the board's last word on the file.
    std::optional<BoardSubmitted> submit(const std::string& file, BoardProblem& problem) const;
    std::optional<BoardRun> run(const std::string& id, BoardProblem& problem) const;
    std::optional<std::vector<BoardLevel>> levels(BoardProblem& problem) const;
    std::optional<BoardAround> around(const std::string& checksum, const std::string& name,
                                      BoardProblem& problem) const;
    // The run's file, its bytes checked against the SHA-256 the board names.
    std::optional<std::string> runFile(const std::string& id, BoardProblem& problem) const;

    const std::string& base() const { return root; }

private:
    // An answer of wanted status, or the problem of any other.
    bool answered(const HttpAnswer& answer, long wanted, BoardProblem& problem) const;

    std::string root;
    std::string token;
    HttpClient http;
};

} // namespace velorun
