// The answers of the board's requests, as the HTTP shell passes them on:
// statuses, their errors, and the limits on how often.
#include "BoardService.h"

#include "BoardTestSupport.h"
#include "RenderTestSupport.h"

#include "run/LevelChecksum.h"

#include <gtest/gtest.h>

namespace velorun::board {
namespace {

using namespace testing;

// The limiter is set to a burst of 2 and one try back per 10 seconds. tryTake answers 0 when it
// grants the try, otherwise the seconds to wait.
TEST(RateLimiterTest, ABurstThenOneTryPerRefillForEachKey)
{
    RateLimiter limiter({2.0, std::chrono::seconds(10)});
    // Time is passed in by hand, so the waits come out exact and nothing sleeps.
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    EXPECT_EQ(limiter.tryTake("a", start), 0);
    EXPECT_EQ(limiter.tryTake("a", start), 0);
    EXPECT_EQ(limiter.tryTake("a", start), 10);
    EXPECT_EQ(limiter.tryTake("b", start), 0); // keys are apart
    // After 4 of the 10 seconds 0.4 of a try is back, so 6 seconds remain. The refused tries cost
    // nothing: the next one is granted at 10 seconds, counted from the start.
    EXPECT_EQ(limiter.tryTake("a", start + std::chrono::seconds(4)), 6);
    EXPECT_EQ(limiter.tryTake("a", start + std::chrono::seconds(10)), 0);
    EXPECT_EQ(limiter.tryTake("a", start + std::chrono::seconds(10)), 10);
    // A long rest fills the bucket to its burst, no further.
    EXPECT_EQ(limiter.tryTake("a", start + std::chrono::hours(5)), 0);
    EXPECT_EQ(limiter.tryTake("a", start + std::chrono::hours(5)), 0);
    // Without the cap, the five hours would have earned nearly 1800 tries; only the two of the
    // burst are there.
    EXPECT_GT(limiter.tryTake("a", start + std::chrono::hours(5)), 0);
}

// Each test gets a fresh database with one level, the one the reference run was made on, and a
// service whose limits are low enough to reach in a few calls.
class BoardServiceTest : public ::testing::Test {
protected:
    BoardServiceTest() : store((folder.path / "board.db").string()), service(store, tightLimits())
    {
        reference = readBytes(sourceRoot() / "assets/runs/level.vrun");
        RunFile run;
        std::string problem;
        decodeRunFile(reference, run, problem);
        LevelRecord level;
        // The level is stored under the checksum the run file carries. Under another one,
        // submitting the reference would answer 422, as for an unknown level.
        level.checksum = checksumText(run.levelChecksum);
        level.name = "Molten Crossing";
        level.model = "level.obj";
        store.addLevel(level);
    }

    static BoardLimits tightLimits()
    {
        BoardLimits limits;
        limits.registrationsPerAddress = {3.0, std::chrono::minutes(2)};
        limits.submissionsPerPlayer = {3.0, std::chrono::seconds(30)};
        // Kept far above the player's limit, so that tests submitting from the one address "a"
        // meet only the limit per player.
        limits.submissionsPerAddress = {100.0, std::chrono::seconds(1)};
        return limits;
    }

    // Returns the whole authorization value, "Bearer " included, as submitRun takes it. Each call
    // spends one of the three registrations of its address, so a test that needs more names must
    // pass other addresses.
    std::string registered(const std::string& name, const std::string& address = "10.0.0.1")
    {
        const Answer answer = service.registerPlayer("{\"name\": \"" + name + "\"}", address);
        EXPECT_EQ(answer.status, 201) << answer.body.dump();
        return "Bearer " + answer.body.value("token", std::string());
    }

    // The order of these members matters: the store opens its file in the folder and the service
    // uses the store, so each is built after what it needs and destroyed before it.
    test::TempFolder folder;
    BoardStore store;
    BoardService service;
    std::vector<uint8_t> reference;
};

TEST_F(BoardServiceTest, RegistrationAnswers)
{
    const Answer made = service.registerPlayer(R"({"name": "ada"})", "10.0.0.1");
    EXPECT_EQ(made.status, 201);
    EXPECT_EQ(made.body["name"], "ada");
    const struct {
        const char* body;
        int status;
        const char* error;
    } cases[] = {
        {R"({"name": "ADA"})", 409, "that name is taken"},
        {R"({"name": "a<b>c"})", 400, "a name is 3 to 24 letters, digits, '-', '_' or '.'"},
        {R"({"name": 12})", 400, "the body must be JSON: {\"name\": \"...\"}"},
        {R"(["ada"])", 400, "the body must be JSON: {\"name\": \"...\"}"},
        {"", 400, "the body must be JSON: {\"name\": \"...\"}"},
    };
    int address = 0;
    for (const auto& c : cases) {
        // A new address for each case, or the fourth would be answered 429 instead of its own
        // error.
        const Answer answer = service.registerPlayer(c.body, "10.0.1." + std::to_string(++address));
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_EQ(answer.body["error"], c.error) << c.body;
    }
}

TEST_F(BoardServiceTest, RegistrationsPerAddressAreLimited)
{
    registered("one");
    registered("two");
    registered("three");
    const Answer refused = service.registerPlayer(R"({"name": "four"})", "10.0.0.1");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.retryAfter, 120);
    // The refused try did not take the name, and another address has its own burst.
    EXPECT_EQ(service.registerPlayer(R"({"name": "four"})", "10.0.0.9").status, 201);
}

TEST_F(BoardServiceTest, SubmissionAnswers)
{
    const std::string ada = registered("ada");
    const std::string bob = registered("bob");
    EXPECT_EQ(service.submitRun("", reference, "a").status, 401);
    EXPECT_EQ(service.submitRun("Bearer 00", reference, "a").status, 401);
    // Cuts the 7 characters of "Bearer " and leaves the bare token.
    EXPECT_EQ(service.submitRun(ada.substr(7), reference, "a").status, 401); // no "Bearer "
    const Answer first = service.submitRun(ada, reference, "a");
    ASSERT_EQ(first.status, 202) << first.body.dump();
    EXPECT_EQ(first.body["state"], "pending");
    const Answer again = service.submitRun(ada, reference, "a");
    EXPECT_EQ(again.status, 202);
    // The same bytes from the same player lead back to the run already stored, not to a second
    // one.
    EXPECT_EQ(again.body["id"], first.body["id"]);
    const Answer other = service.submitRun(bob, reference, "a");
    EXPECT_EQ(other.status, 409);
    EXPECT_EQ(other.body["error"], "this run was submitted by another player");

    const Answer shown = service.run(first.body["id"]);
    EXPECT_EQ(shown.body["player"], "ada");
    EXPECT_EQ(shown.body["time"], "00:14.214") << "from its first move, at tick 81";
    EXPECT_EQ(shown.body["start"], 81);
    EXPECT_FALSE(shown.body.contains("reason"));
    EXPECT_EQ(service.run("0").status, 404);
    EXPECT_EQ(service.run("1x").status, 404);
    // Too large for 64 bits; it is answered like an unknown run.
    EXPECT_EQ(service.run("99999999999999999999").status, 404);

    ASSERT_TRUE(store.banPlayer("bob"));
    // The token is still recognised, so this is 403 and not 401. The run names an unknown level,
    // which would give 422, so the ban is checked before the level.
    EXPECT_EQ(service.submitRun(bob, madeRunBytes(1, 1, 0.0f), "a").status, 403);
}

TEST_F(BoardServiceTest, SubmissionsPerPlayerAreLimited)
{
    const std::string ada = registered("ada");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service.submitRun(ada, madeRunBytes(1, i, 0.0f), "a").status, 422); // an unknown level still counts
    const Answer refused = service.submitRun(ada, reference, "a");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.retryAfter, 30);
    // Bob can submit the same bytes: ada's refused try stored nothing, or this would be 409.
    EXPECT_EQ(service.submitRun(registered("bob"), reference, "a").status, 202);
}

TEST_F(BoardServiceTest, BoardQueriesRefuseBadPagesAndUnknownNames)
{
    const std::string checksum = store.levels().front().checksum;
    // Empty text means the default. A limit may be 1 to 100, and an offset must be plain digits
    // that fit the number type.
    const struct {
        const char* offset;
        const char* limit;
        const char* around;
        int status;
    } cases[] = {
        {"", "", "", 200},      {"0", "100", "", 200},  {"", "101", "", 400}, {"", "0", "", 400},
        {"-1", "", "", 400},    {"x", "", "", 400},     {"1e3", "", "", 400}, {"", "", "nobody", 404},
        {"99999999999999999999", "", "", 400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service.levelRuns(checksum, c.offset, c.limit, c.around).status, c.status)
            << c.offset << " " << c.limit << " " << c.around;
    EXPECT_EQ(service.levelRuns("0000000000000000", "", "", "").status, 404);
    EXPECT_EQ(service.levelRuns(checksum, "", "", "").body["total"], 0);
    EXPECT_EQ(service.player("nobody").body["error"], "no player named nobody");
}

} // namespace
} // namespace velorun::board
