#pragma once
// What each request of the board asks, answered as a status and JSON data,
// whatever carries it: the HTTP shell writes the JSON for the API and hands
// the same data to a page template for the web pages (one view, built once,
// shown twice). No function here knows about HTTP beyond its status codes.
#include "BoardStore.h"
#include "RateLimiter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorun::board {

// A request's answer: its status and its data (errors: {"error": "..."}).
struct Answer {
    int status = 200;
    nlohmann::json body;
    int64_t retryAfter = 0; // seconds, for 429
};

// The limits players and addresses are held to (also in docs/board.md).
struct BoardLimits {
    RateLimit registrationsPerAddress{5.0, std::chrono::minutes(2)};
    RateLimit submissionsPerPlayer{20.0, std::chrono::seconds(30)};
    RateLimit submissionsPerAddress{40.0, std::chrono::seconds(15)};
};

constexpr int64_t BOARD_PAGE_DEFAULT = 50;
constexpr int64_t BOARD_PAGE_MAX = 100;

Answer errorAnswer(int status, const std::string& message);

class BoardService {
public:
    explicit BoardService(BoardStore& store, BoardLimits limits = {});

    Answer registerPlayer(const std::string& requestBody, const std::string& address);
    // authorization: the request's Authorization header.
    Answer submitRun(const std::string& authorization, const std::vector<uint8_t>& bytes, const std::string& address);
    Answer run(const std::string& id);
    // The run's file and its SHA-256; none when there is no such run.
    std::optional<std::vector<uint8_t>> runFile(const std::string& id, std::string& sha256);
    Answer levels();
    // offset and limit as the query gives them (empty: the defaults);
    // around: a player's name, or empty; physics: the board of that physics
    // version (a retired one too), empty: the live board. found, when
    // given, is set to the board answered from (a page shows it too).
    Answer levelRuns(const std::string& checksum, const std::string& offset, const std::string& limit,
                     const std::string& around, const std::string& physics = "",
                     std::optional<LevelRecord>* found = nullptr);
    // The level's board of that physics (as levelRuns takes it), or none.
    std::optional<LevelRecord> board(const std::string& checksum, const std::string& physics);
    Answer player(const std::string& name);

    BoardStore& storage() { return store; }

private:
    BoardStore& store;
    RateLimiter registrations;
    RateLimiter playerSubmissions;
    RateLimiter addressSubmissions;
};

// A run id from a URL: digits only, none otherwise.
std::optional<int64_t> parseRunId(const std::string& text);

} // namespace velorun::board
