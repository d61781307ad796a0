// What the game sends to and reads from a board: the addresses it sends to
// (plain http to this machine only), and the board's answers read, odd ones
// included.
#include "boardclient/BoardApi.h"
#include "boardclient/BoardSync.h"

#include <gtest/gtest.h>

namespace velorun {
namespace {

struct UrlCase {
    const char* url;
    bool allowPlainHttp;
    const char* problem; // "" when the game may send to it
};

constexpr const char* REFUSED_HTTP = "plain http goes only to this machine (127.0.0.1, ::1, localhost); use https";
constexpr const char* NOT_AN_ADDRESS = "not a board address (http://HOST:PORT or https://HOST)";

TEST(BoardUrl, PlainHttpOnlyToLoopback)
{
    const UrlCase cases[] = {
        {"http://127.0.0.1:8421", false, ""},
        {"http://127.255.3.4/", false, ""},
        {"http://localhost:8421/board", false, ""},
        {"HTTP://LocalHost", false, ""},
        {"http://[::1]:8421", false, ""},
        {"https://board.example", false, ""},
        {"https://board.example:443/path?x#y", false, ""},
        {"http://board.example", false, REFUSED_HTTP},
        {"http://128.0.0.1", false, REFUSED_HTTP},
        {"http://127.0.0.1.board.example", false, REFUSED_HTTP},
        {"http://127.0.0.256", false, REFUSED_HTTP},
        {"http://127.1", false, REFUSED_HTTP},
        {"http://[::2]", false, REFUSED_HTTP},
        // The host is what comes before the path, whatever follows it.
        {"http://board.example/127.0.0.1", false, REFUSED_HTTP},
        {"http://board.example#@127.0.0.1", false, REFUSED_HTTP},
        {"http://board.example", true, ""},
        // A user name in the address could hide the real host, and would
        // go with every request.
        {"http://127.0.0.1@board.example", false, NOT_AN_ADDRESS},
        {"https://user:secret@board.example", false, NOT_AN_ADDRESS},
        {"ftp://127.0.0.1", false, NOT_AN_ADDRESS},
        {"board.example", false, NOT_AN_ADDRESS},
        {"http://", false, NOT_AN_ADDRESS},
        {"http://[::1", false, NOT_AN_ADDRESS},
        {"http://[::1]x", false, NOT_AN_ADDRESS},
        {"http://127.0.0.1:84x", false, NOT_AN_ADDRESS},
        {"http://127.0.0.1/a b", false, NOT_AN_ADDRESS},
    };
    for (const UrlCase& c : cases)
        EXPECT_EQ(checkBoardUrl(c.url, c.allowPlainHttp), c.problem) << c.url;
}

TEST(BoardUrl, RefusedBeforeAnyConnection)
{
    const HttpAnswer answer = HttpClient().get("http://board.example/api/levels", 100);
    EXPECT_EQ(answer.failure, HttpFailure::refusedUrl);
    EXPECT_EQ(answer.problem, REFUSED_HTTP);
}

TEST(BoardUrl, EscapedValues)
{
    EXPECT_EQ(HttpClient::escape("Ada_1.x-~"), "Ada_1.x-~");
    EXPECT_EQ(HttpClient::escape("a/b?c&d e"), "a%2Fb%3Fc%26d%20e");
}

TEST(BoardAnswers, Joined)
{
    std::string token;
    std::string problem;
    EXPECT_TRUE(parseJoined(R"({"name": "ada", "token": "0a1b"})", token, problem));
    EXPECT_EQ(token, "0a1b");
    for (const char* body : {R"({"name": "ada"})", R"({"token": 5})", R"({"token": "a b\r\nX: y"})", "[]", "not json",
                             R"({"token": ""})"}) {
        problem.clear();
        EXPECT_FALSE(parseJoined(body, token, problem)) << body;
        EXPECT_FALSE(problem.empty()) << body;
    }
}

TEST(BoardAnswers, Submitted)
{
    BoardSubmitted submitted;
    std::string problem;
    ASSERT_TRUE(parseSubmitted(R"({"id": "12", "state": "pending"})", submitted, problem));
    EXPECT_EQ(submitted.id, "12");
    EXPECT_EQ(submitted.state, "pending");
    ASSERT_TRUE(parseSubmitted(R"({"id": 7, "state": "verified"})", submitted, problem));
    EXPECT_EQ(submitted.id, "7");
    // An id goes into the next request's path: only digits are taken.
    EXPECT_FALSE(parseSubmitted(R"({"id": "../players", "state": "pending"})", submitted, problem));
    EXPECT_FALSE(parseSubmitted(R"({"state": "pending"})", submitted, problem));
}

TEST(BoardAnswers, Run)
{
    BoardRun run;
    std::string problem;
    ASSERT_TRUE(parseRun(R"({"id": "3", "player": "ada", "level": "00ff", "state": "rejected", "time": "00:01.000",
                             "reason": "the replay did not reach the goal", "path": {}})",
                         run, problem));
    EXPECT_EQ(run.state, "rejected");
    EXPECT_EQ(run.reason, "the replay did not reach the goal");
    EXPECT_EQ(run.time, "00:01.000");
    EXPECT_FALSE(parseRun(R"({"id": "3"})", run, problem));
}

TEST(BoardAnswers, LevelsLiveOnly)
{
    std::vector<BoardLevel> levels;
    std::string problem;
    ASSERT_TRUE(parseLevels(R"([
        {"checksum": "00AA", "name": "Old", "record": null, "physics": 1, "retired": true},
        {"checksum": "00AA", "name": "First", "record": {"player": "ada", "time": "00:06.750", "run": "4"},
         "physics": 2, "retired": false},
        {"checksum": "00bb", "name": "Empty", "record": null, "physics": 2, "retired": false},
        {"checksum": "00cc", "name": "Odd", "record": {"player": "bob", "time": "00:01.000", "run": "x/1"}},
        {"name": "no checksum"}
    ])",
                            levels, problem));
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].checksum, "00aa");
    EXPECT_EQ(levels[0].name, "First");
    ASSERT_TRUE(levels[0].record);
    EXPECT_EQ(levels[0].record->player, "ada");
    EXPECT_EQ(levels[0].record->run, "4");
    EXPECT_FALSE(levels[1].record);
    EXPECT_FALSE(levels[2].record); // its run id is no id
    EXPECT_FALSE(parseLevels(R"({"checksum": "00aa"})", levels, problem));
}

TEST(BoardAnswers, Around)
{
    BoardAround around;
    std::string problem;
    ASSERT_TRUE(parseAround(R"({"total": 340, "runs": [
        {"rank": 11, "player": "bob", "time": "00:10.000", "run": "9"},
        {"rank": 12, "player": "ada", "time": "00:10.500", "run": "12"},
        {"player": "no rank"}]})",
                            around, problem));
    EXPECT_EQ(around.total, 340);
    ASSERT_EQ(around.runs.size(), 2u);
    EXPECT_EQ(around.runs[1].rank, 12);
    EXPECT_EQ(around.runs[1].run, "12");
    EXPECT_FALSE(parseAround(R"({"runs": []})", around, problem));
}

TEST(BoardAnswers, ErrorText)
{
    EXPECT_EQ(errorText(409, R"({"error": "that name is taken"})"), "that name is taken");
    EXPECT_EQ(errorText(502, "<html>Bad Gateway</html>"), "the board answered 502");
    EXPECT_EQ(errorText(404, R"({"error": 3})"), "the board answered 404");
}

TEST(BoardAnswers, WorldLines)
{
    WorldStatus status;
    EXPECT_EQ(worldText(status), "");
    status.kind = WorldStatus::Kind::checking;
    EXPECT_EQ(worldText(status), "World: checking...");
    status.kind = WorldStatus::Kind::ranked;
    status.rank = 12;
    status.total = 340;
    EXPECT_EQ(worldText(status), "World #12 of 340");
    status.kind = WorldStatus::Kind::rejected;
    status.reason = "the replay did not reach the goal";
    EXPECT_EQ(worldText(status), "World: rejected (the replay did not reach the goal)");
    status.kind = WorldStatus::Kind::offline;
    EXPECT_EQ(worldText(status), "World: offline, will send later");
}

} // namespace
} // namespace velorun
