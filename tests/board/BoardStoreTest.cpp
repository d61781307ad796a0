// The board's storage: names, tokens, submissions, boards with their ranks,
// moderation, and verification jobs with their leases; the same cases on
// every engine (an SQLite file here; PostgreSQL in the server's tests).
#include "BoardStoreTest.h"

#include "BoardFiles.h"
#include "BoardLevels.h"
#include "BoardTime.h"

#include "BoardTestSupport.h"
#include "RenderTestSupport.h"
#include "Tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <tuple>

namespace velorun::board {
namespace {

using testing::madeRunBytes;
using test::TempFolder;

// Equals the checksum text "0000000000001234" that the fixture registers, so the made run files
// name the level they are submitted to.
constexpr uint64_t LEVEL = 0x1234;

// Each test gets its own fixture, with a fresh database holding one level and no players. Tests
// fill it through player() and verifiedRun(), then read the board back, so ids and ranks never
// depend on another test.
class BoardStoreTest : public ::testing::TestWithParam<StoreEngine> {
protected:
    // Each initializer uses the member before it: the folder gives the engine its place, the URL
    // comes from the engine, and the store opens that URL.
    BoardStoreTest() : url(GetParam().newDatabase(folder.path)), store(url)
    {
        LevelRecord record;
        record.checksum = "0000000000001234";
        record.name = "Test Course";
        record.courseOrder = 1;
        record.physics = 1;
        record.model = "level.obj";
        store.addLevel(record);
        // The store assigns the id, so it is looked up by checksum rather than assumed.
        level = store.levelByChecksum(record.checksum)->id;
    }

    // Adds a player and returns the id, keeping the token for tests that need it. The name must be
    // valid and new to this database: for a refused name value() throws and the test ends there.
    int64_t player(const std::string& name)
    {
        std::string problem;
        tokens[name] = store.addPlayer(name, problem, 0).value();
        return store.playerByName(name)->id;
    }

    // A run submitted at `when` and verified; its clock started at tick `start`.
    int64_t verifiedRun(int64_t who, int64_t tick, float fraction, int64_t when, int64_t start = 0)
    {
        RunOutcome recorded;
        recorded.finishTick = tick;
        recorded.finishFraction = fraction;
        // `when` also sets the number of idle ticks, so runs with equal times are still different
        // files: tick 100 sent at 10 has 111 ticks, sent at 20 it has 121. Two calls with the same
        // tick, fraction and `when` would make the same file, and the second would not be
        // `created`.
        const Submission sent = store.submitRun(who, level, madeRunBytes(LEVEL, tick, fraction, static_cast<std::size_t>(tick + 1 + when)), recorded, start, when);
        EXPECT_EQ(sent.kind, Submission::Kind::created);
        // The verdict is given without takeJob first: a pending run can be decided though no
        // worker has leased it.
        EXPECT_TRUE(store.finishJob(sent.run, Verdict{true, "", "[]", "test"}));
        return sent.run;
    }

    // Reduces a board page to rank and name in the order the store lists them, so one comparison
    // checks both the ranking and the order within ties.
    std::vector<std::pair<int64_t, std::string>> ranks(int64_t offset = 0, int64_t limit = 100)
    {
        std::vector<std::pair<int64_t, std::string>> lines;
        for (const BoardEntry& entry : store.boardPage(level, offset, limit))
            lines.emplace_back(entry.rank, entry.player);
        return lines;
    }

    // The order of these members matters: they are built from top to bottom, each from the one
    // above, and destroyed in reverse, so the store is gone before its folder.
    TempFolder folder;
    std::string url;
    BoardStore store;
    int64_t level = 0;
    // Player name to plain token. addPlayer's result is kept here because the database holds only
    // the hash and could not give it back.
    std::map<std::string, std::string> tokens;
};

TEST_P(BoardStoreTest, PlayerNamesAreThreeToTwentyFourPlainCharactersUniqueIgnoringCase)
{
    // The cases share one store and run in order: "Ada" is taken because "ada" went in first. The
    // alphabet names have 24 and 25 letters, either side of the upper limit. The literal after
    // \xa4 is split because "da" would be read as more hex digits, and the name with a NUL is
    // given its length because a plain C string would end at "bo".
    const struct {
        std::string name;
        std::string problem; // "" when added
    } cases[] = {
        {"ada", ""},
        {"Ada", "taken"},
        {"ADA", "taken"},
        {"grace.h-o_p", ""},
        {"abcdefghijklmnopqrstuvwx", ""},
        {"abcdefghijklmnopqrstuvwxy", "invalid"},
        {"ab", "invalid"},
        {"<script>", "invalid"},
        {"a b", "invalid"},
        {"bob'; DROP TABLE players;--", "invalid"},
        {"\xc3\xa4" "da", "invalid"}, // a letter outside ASCII
        {std::string("bo\0b", 4), "invalid"},
        {"bob\n", "invalid"},
        {"\xff\xfe\xfd", "invalid"},
    };
    for (const auto& c : cases) {
        std::string problem;
        const std::optional<std::string> token = store.addPlayer(c.name, problem, 0);
        // A token comes back exactly when no problem is reported, so callers can test either one.
        EXPECT_EQ(token.has_value(), c.problem.empty()) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
    }
    // The lookup ignores case, but the name keeps the spelling it was added with.
    EXPECT_EQ(store.playerByName("ADA")->name, "ada");
}

TEST_P(BoardStoreTest, ATokenIsSixtyFourHexDigitsStoredOnlyAsItsHash)
{
    player("ada");
    const std::string& token = tokens["ada"];
    // Stops here on a wrong length, as the change to digit 10 below relies on it.
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(store.playerByToken(token)->name, "ada");
    std::string wrong = token;
    // Swaps a single digit for another hex digit, so the wrong token still has the right form and
    // can fail only on its value.
    wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(store.playerByToken(wrong));
    EXPECT_FALSE(store.playerByToken(""));
    EXPECT_FALSE(store.playerByToken(sha256Hex(token))); // the stored hash is no token

    // Nothing in the database holds the token itself.
    const std::unique_ptr<Database> db = openDatabase(url);
    // Both uses of ?1 take the one value bound below, and COUNT gives a row even when nothing
    // matches, so step() must succeed.
    Statement find(*db, "SELECT COUNT(*) FROM players WHERE token_sha256 = ?1 OR name = ?1");
    find.bind(1, token);
    ASSERT_TRUE(find.step());
    EXPECT_EQ(find.integer(0), 0);
}

TEST_P(BoardStoreTest, BearerTokensAreReadFromTheirHeaderOnly)
{
    // The scheme must be written exactly "Bearer " with its capital; another scheme or a missing
    // token gives an empty string, which playerByToken matches to nobody.
    EXPECT_EQ(bearerToken("Bearer abc"), "abc");
    EXPECT_EQ(bearerToken("bearer abc"), "");
    EXPECT_EQ(bearerToken("Bearer "), "");
    EXPECT_EQ(bearerToken("Basic abc"), "");
    EXPECT_TRUE(sameSecret("abc", "abc"));
    EXPECT_FALSE(sameSecret("abc", "abd"));
    EXPECT_FALSE(sameSecret("abc", "abcd"));
}

TEST_P(BoardStoreTest, TheSameFileIsOneRunOfWhoeverSentItFirst)
{
    const int64_t ada = player("ada");
    const int64_t bob = player("bob");
    // The three submissions below share these bytes, which are what identifies a run; the later
    // times and the other player do not make it a new one.
    const std::vector<uint8_t> bytes = madeRunBytes(LEVEL, 100, 0.5f);
    RunOutcome recorded;
    recorded.finishTick = 100;
    const Submission first = store.submitRun(ada, level, bytes, recorded, 0, 1);
    const Submission again = store.submitRun(ada, level, bytes, recorded, 0, 2);
    const Submission other = store.submitRun(bob, level, bytes, recorded, 0, 3);
    EXPECT_EQ(first.kind, Submission::Kind::created);
    EXPECT_EQ(again.kind, Submission::Kind::resent);
    // Resending gives back the first run's id, so a client that lost the answer can send again and
    // still find its run.
    EXPECT_EQ(again.run, first.run);
    EXPECT_EQ(other.kind, Submission::Kind::takenByAnother);
    EXPECT_EQ(store.run(first.run)->state, "pending");
    EXPECT_EQ(store.runBytes(first.run), bytes);
    // The refused submission leaves no trace in bob's list.
    EXPECT_EQ(store.playerRuns(bob).size(), 0u);
}

TEST_P(BoardStoreTest, EqualTimesShareARankTheEarlierListedFirstOnEveryPage)
{
    verifiedRun(player("ada"), 100, 0.5f, 10);
    verifiedRun(player("cyd"), 90, 0.25f, 30);
    verifiedRun(player("dee"), 100, 0.75f, 5);
    // bob's time equals ada's to the bit, sent later.
    const int64_t bob = player("bob");
    RunOutcome recorded;
    recorded.finishTick = 100;
    recorded.finishFraction = 0.5f;
    // Without a tick count this file has 101 ticks, while ada's has 100 + 1 + 10 = 111, so bob's
    // is a run of its own and not one taken by another.
    const Submission tie = store.submitRun(bob, level, madeRunBytes(LEVEL, 100, 0.5f), recorded, 0, 20);
    store.finishJob(tie.run, Verdict{true, "", "[]", "test"});

    using Lines = std::vector<std::pair<int64_t, std::string>>;
    // A rank is one more than the number of strictly faster players: ada and bob both have only
    // cyd ahead and are 2, dee has three ahead and is 4, so no one is 3.
    EXPECT_EQ(ranks(), (Lines{{1, "cyd"}, {2, "ada"}, {2, "bob"}, {4, "dee"}}));
    // A page that starts inside the tie still ranks it from the whole board.
    EXPECT_EQ(ranks(2, 2), (Lines{{2, "bob"}, {4, "dee"}}));
    EXPECT_EQ(store.boardSize(level), 4);
    EXPECT_EQ(store.record(level)->player, "cyd");
}

TEST_P(BoardStoreTest, TheBoardRanksByTheTicksFromTheFirstMoveThenTheFraction)
{
    const int64_t ada = player("ada");
    verifiedRun(ada, 200, 0.0f, 1);          // 200 ticks from the first
    verifiedRun(ada, 400, 0.5f, 2, 300);     // 100.5 from its first move: ada's best
    verifiedRun(player("bob"), 150, 0.0f, 3); // slower than ada, though it finished at an earlier tick
    verifiedRun(player("cyd"), 399, 0.25f, 4, 299);
    verifiedRun(player("dee"), 100, 0.5f, 5); // ada's time exactly, by another start
    using Lines = std::vector<std::pair<int64_t, std::string>>;
    // The times from the first move are 100.25 for cyd, 100.5 for ada and dee, and 150 for bob.
    // Ada is listed before dee because her run was sent at 2 and dee's at 5.
    EXPECT_EQ(ranks(), (Lines{{1, "cyd"}, {2, "ada"}, {2, "dee"}, {4, "bob"}}));
    const std::vector<BoardEntry> board = store.boardPage(level, 1, 1);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].start, 300);
    // `ticks` is the finish tick on the run's own clock, so the start has to go along with it:
    // 400.5 - 300 = 100.5 ticks, at 120 a second 0.8375 s.
    EXPECT_EQ(boardTimeText(board[0].start, board[0].ticks, board[0].fraction), "00:00.837");
    EXPECT_EQ(store.boardAround(level, ada)->at(1).player, "ada");
    // Only the distance between start and finish counts: 420 - 300 is the same 120 ticks.
    EXPECT_EQ(boardSeconds(300, 420, 0.0), boardSeconds(0, 120, 0.0));
}

TEST_P(BoardStoreTest, APlayersBestCountsAndAllTheirRunsStayListed)
{
    const int64_t ada = player("ada");
    verifiedRun(ada, 200, 0.0f, 1);
    verifiedRun(ada, 150, 0.0f, 2);
    verifiedRun(ada, 300, 0.0f, 3);
    const std::vector<BoardEntry> board = store.boardPage(level, 0, 10);
    // One line for the player, not one for each run: 150 replaced 200, and the slower 300 sent
    // afterwards did not replace 150.
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].ticks, 150);
    EXPECT_EQ(store.playerRuns(ada).size(), 3u);
    EXPECT_EQ(store.playerRuns(ada).front().submitted, 3); // newest first
}

TEST_P(BoardStoreTest, AroundAPlayerIsFiveAboveAndFiveBelow)
{
    // Racer i finishes at tick 100 + i, so the number in a name is also its place counted from 0,
    // and its rank is i + 1.
    for (int i = 0; i < 20; ++i)
        verifiedRun(player("racer" + std::to_string(i)), 100 + i, 0.0f, i);
    const std::optional<std::vector<BoardEntry>> around = store.boardAround(level, store.playerByName("racer10")->id);
    ASSERT_TRUE(around);
    ASSERT_EQ(around->size(), 11u);
    EXPECT_EQ(around->front().player, "racer5");
    EXPECT_EQ(around->at(5).player, "racer10");
    EXPECT_EQ(around->at(5).rank, 11);
    EXPECT_EQ(around->back().player, "racer15");
    // Near the top there is less above.
    EXPECT_EQ(store.boardAround(level, store.playerByName("racer1")->id)->size(), 7u);
    // A player without a run on the board gets no list at all, which differs from an empty one.
    EXPECT_FALSE(store.boardAround(level, player("nobody")));
}

// Ranks are counted from per-tick counts at four scales and a scan of the
// board's index: on a board of random times with many ties (equal times from
// different first moves too), across the counts' bucket edges, every page,
// every neighbourhood and the total match a ranking made by hand, after
// better runs, hidden runs and a ban changed the bests.
TEST_P(BoardStoreTest, RanksMatchABruteForceRankingOfARandomBoardWithTies)
{
    // The spans lie on both sides of 64, 4096 and 262144 ticks, for instance 63, 64 and 65, where
    // a count kept in the wrong bucket would shift a rank.
    const int64_t spans[] = {0, 1, 3, 63, 64, 65, 127, 4095, 4096, 4160, (1 << 18) - 1, 1 << 18, (1 << 18) + 64, 3 << 20};
    const float fractions[] = {0.0f, 0.25f, 0.5f};
    const int64_t starts[] = {0, 7, 300};
    // The test's own record of a run, from which the expected board is computed without asking the
    // store. `shown` starts true and is cleared when the run is hidden or its player banned.
    struct Sent {
        int64_t id, player, span, submitted;
        float fraction;
        bool shown = true;
    };
    // The fixed seed and the plain remainders, in place of a library distribution, give the same
    // board on every run and platform, so a failure can be repeated.
    std::mt19937 random(20270102);
    const auto pick = [&random](const auto& values) { return values[random() % std::size(values)]; };
    std::vector<int64_t> players;
    for (int i = 0; i < 40; ++i)
        players.push_back(player("racer" + std::to_string(i)));
    std::vector<Sent> sent;
    // Ninety runs over forty players leave many with several runs, so the choice of a best is
    // tested along with the ranks.
    for (int i = 0; i < 90; ++i) {
        const int64_t who = players[random() % players.size()];
        const int64_t span = pick(spans);
        const float fraction = pick(fractions);
        const int64_t start = pick(starts);
        RunOutcome recorded;
        // The start is added because the board takes it off again: span 63 from start 300 is
        // recorded as tick 363 and must tie with span 63 from start 0.
        recorded.finishTick = start + span;
        recorded.finishFraction = fraction;
        const int64_t when = 1000 + static_cast<int64_t>(random() % 50); // equal submission times too
        // Small files of their own: the store takes the outcome as given.
        const Submission run = store.submitRun(who, level, madeRunBytes(LEVEL, i, 0.0f), recorded, start, when);
        ASSERT_EQ(run.kind, Submission::Kind::created);
        ASSERT_TRUE(store.finishJob(run.run, Verdict{true, "", "[]", "test"}));
        sent.push_back({run.run, who, span, when, fraction});
    }
    for (int i = 0; i < 10; ++i) {
        // A reference, so that clearing `shown` changes the list itself. The same run may be drawn
        // twice, so up to ten are hidden.
        Sent& hidden = sent[random() % sent.size()];
        store.hideRun(hidden.id);
        hidden.shown = false;
    }
    ASSERT_TRUE(store.banPlayer("racer3"));
    // A ban takes away all of the player's runs, so none of them may become a best below.
    for (Sent& run : sent)
        if (run.player == players[3])
            run.shown = false;

    // Span and fraction decide the time; submission time and then id only order equal times. As
    // ids are unique, no two runs compare equal and the expected order is fully fixed.
    const auto key = [](const Sent& run) { return std::tuple(run.span, run.fraction, run.submitted, run.id); };
    std::map<int64_t, Sent> bests;
    // Bests are worked out from scratch after the hiding and the ban, while the store had to keep
    // its own up to date through each change. The count comes first because at() would throw for a
    // player not yet seen.
    for (const Sent& run : sent)
        if (run.shown && (!bests.count(run.player) || key(run) < key(bests.at(run.player))))
            bests[run.player] = run;
    std::vector<Sent> board;
    for (const auto& [who, run] : bests)
        board.push_back(run);
    std::sort(board.begin(), board.end(), [&](const Sent& a, const Sent& b) { return key(a) < key(b); });
    // Leaves out the submission time and id, unlike the sort: times of 10, 20, 20 and 30 rank 1,
    // 2, 2 and 4.
    const auto expectedRank = [&](const Sent& run) {
        return 1 + std::count_if(board.begin(), board.end(), [&](const Sent& other) {
                   return std::pair(other.span, other.fraction) < std::pair(run.span, run.fraction);
               });
    };
    const auto expectLines = [&](const std::vector<BoardEntry>& got, std::size_t from, std::size_t count, const std::string& what) {
        // A wrong size leaves only this lambda, before the loop could index past the end of `got`;
        // the test then goes on with the next page.
        ASSERT_EQ(got.size(), count) << what;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(got[i].run, board[from + i].id) << what << ", line " << i;
            EXPECT_EQ(got[i].rank, expectedRank(board[from + i])) << what << ", line " << i;
        }
    };

    EXPECT_EQ(store.boardSize(level), static_cast<int64_t>(board.size()));
    const std::optional<BoardEntry> record = store.record(level);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->run, board.front().id);
    EXPECT_EQ(record->rank, 1);
    // Goes one past the last line on purpose: an offset equal to the board's size must give an
    // empty page. The last pages are short, so a board of 30 gives 3 lines at offset 27.
    for (std::size_t offset = 0; offset <= board.size(); ++offset) {
        const std::size_t count = std::min<std::size_t>(7, board.size() - offset);
        expectLines(store.boardPage(level, static_cast<int64_t>(offset), 7), offset, count, "offset " + std::to_string(offset));
    }
    for (std::size_t place = 0; place < board.size(); ++place) {
        const std::optional<std::vector<BoardEntry>> around = store.boardAround(level, board[place].player);
        ASSERT_TRUE(around);
        // Subtracting at most `place` keeps the unsigned value from wrapping near the top: place 3
        // starts at 0, place 8 at 3. The end is exclusive, so place + 6 covers the player and five
        // below.
        const std::size_t from = place - std::min<std::size_t>(place, 5);
        const std::size_t to = std::min(board.size(), place + 6);
        expectLines(*around, from, to - from, "around place " + std::to_string(place));
    }
}

TEST_P(BoardStoreTest, HiddenRunsAndBannedPlayersLeaveTheBoard)
{
    const int64_t ada = player("ada");
    const int64_t fast = verifiedRun(ada, 100, 0.0f, 1);
    verifiedRun(ada, 120, 0.0f, 2);
    verifiedRun(player("bob"), 110, 0.0f, 3);
    ASSERT_TRUE(store.hideRun(fast));
    using Lines = std::vector<std::pair<int64_t, std::string>>;
    EXPECT_EQ(ranks(), (Lines{{1, "bob"}, {2, "ada"}})); // ada's next best counts
    // The ban finds bob in another case, and the ranks close up behind him: ada moves from 2 to 1.
    ASSERT_TRUE(store.banPlayer("BOB"));
    EXPECT_EQ(ranks(), (Lines{{1, "ada"}}));
    // A banned player's token still finds the player, now marked; it is for the caller to look at
    // `banned`.
    EXPECT_TRUE(store.playerByToken(tokens["bob"])->banned);
    // An unknown run or player is reported as false, not thrown.
    EXPECT_FALSE(store.hideRun(999));
    EXPECT_FALSE(store.banPlayer("nobody"));
}

TEST_P(BoardStoreTest, AJobWhoseLeaseRanOutIsTakenAgainAndDecidedOnce)
{
    const int64_t ada = player("ada");
    RunOutcome recorded;
    recorded.finishTick = 10;
    const Submission sent = store.submitRun(ada, level, madeRunBytes(LEVEL, 10, 0.0f), recorded, 0, 1);
    // The lease is 500 from time 1000, so it ends at 1500: 1499 finds no job, and 1500 itself
    // already does.
    const std::optional<Job> first = store.takeJob(1000, 0, 500, 0.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->run, sent.run);
    EXPECT_EQ(first->bytes, *store.runBytes(sent.run));
    EXPECT_FALSE(store.takeJob(1499, 0, 500, 0.0)); // still leased
    // The first worker died: after its lease, another takes the job.
    const std::optional<Job> second = store.takeJob(1500, 0, 500, 0.0);
    ASSERT_TRUE(second);
    // Attempts count how often the job was handed out, the lapsed lease included.
    EXPECT_EQ(second->attempts, 2);
    // finishJob is given the run, not the worker, so whichever verdict arrives first is the one
    // that stands.
    EXPECT_TRUE(store.finishJob(sent.run, Verdict{true, "", "[1.5]", "test"}));
    // The first worker was only slow: its verdict comes too late to count.
    EXPECT_FALSE(store.finishJob(sent.run, Verdict{false, "late", "[]", "test"}));
    EXPECT_EQ(store.run(sent.run)->state, "verified");
    // Long after any lease the job does not come back, because its run is decided.
    EXPECT_FALSE(store.takeJob(1'000'000, 0, 500, 0.0));
}

TEST_P(BoardStoreTest, AJobThatKeepsKillingItsWorkersIsRejected)
{
    RunOutcome recorded;
    recorded.finishTick = 10;
    const Submission sent = store.submitRun(player("ada"), level, madeRunBytes(LEVEL, 10, 0.0f), recorded, 0, 1);
    int64_t now = 0;
    // Each turn moves the clock by one whole lease of 10, so the job is free again at the next
    // call. No verdict is ever given: takeJob itself must reject the run and return nothing, or
    // this loop would not end.
    while (store.takeJob(now, 0, 10, 0.0))
        now += 10;
    EXPECT_EQ(store.run(sent.run)->state, "rejected");
    EXPECT_EQ(*store.run(sent.run)->reason, "its replay stopped the verifier 5 times");
}

TEST_P(BoardStoreTest, OpeningAgainKeepsEverythingAndAppliesNoMigrationTwice)
{
    const int64_t ada = player("ada");
    verifiedRun(ada, 100, 0.0f, 1);
    // A second store on the same database while the first is still open; its constructor meets a
    // schema that is already up to date.
    BoardStore again(url);
    EXPECT_EQ(again.boardSize(level), 1);
    EXPECT_EQ(again.levels().size(), 1u);
}

TEST_P(BoardStoreTest, ABoardOfTheFirstSchemaKeepsItsRunsTimedFromTheirFirstTick)
{
    // A folder of its own, because an engine may name its database by folder alone: sqliteFile
    // would return the fixture's own board.db here. It must exist before the database is made.
    const std::filesystem::path oldFolder = folder.path / "old";
    std::filesystem::create_directories(oldFolder);
    const std::string path = GetParam().newDatabase(oldFolder);
    {
        const std::unique_ptr<Database> old = openDatabase(path);
        std::vector<Migration> first;
        // Only the first migration is applied, which leaves the database as a board of that
        // schema; the later ones are left for the BoardStore below.
        for (const Migration& migration : boardMigrations())
            if (migration.number == 1)
                first.push_back(migration);
        old->migrate(first);
        // Rows are written directly with fixed ids because BoardStore would upgrade the schema on
        // opening. Players, levels and the file go in before the run that refers to them.
        old->exec("INSERT INTO players (id, name, name_key, token_sha256, created) VALUES (1, 'ada', 'ada', 'ff', 0);"
                  "INSERT INTO levels (id, checksum, name, course_order, physics, model) "
                  "VALUES (1, '0000000000001234', 'Old', 1, 1, 'level.obj');");
        Statement file(*old, "INSERT INTO run_files (sha256, bytes) VALUES ('aa', ?1)");
        file.bindBlob(1, std::vector<uint8_t>{0}).run();
        // This schema's run has no start. `best` is set by hand, since no store code ran to choose
        // it. The block then ends and closes the connection before the upgrade.
        old->exec("INSERT INTO runs (player, level, sha256, state, ticks, fraction, deaths, top_speed, submitted, best) "
                  "VALUES (1, 1, 'aa', 'verified', 120, 0.5, 0, 0, 1, 1);");
    }
    BoardStore upgraded(path);
    const std::vector<BoardEntry> board = upgraded.boardPage(1, 0, 10);
    ASSERT_EQ(board.size(), 1u);
    // The upgrade gives the old run a start of 0, so its time is unchanged: 120.5 ticks at 120 a
    // second is 1.00417 s.
    EXPECT_EQ(board[0].start, 0);
    EXPECT_EQ(boardTimeText(board[0].start, board[0].ticks, board[0].fraction), "00:01.004");
}

// A level's model and the libraries it names, also below it, are stored as
// the checksum read them; one the model reaches above its folder cannot be
// stored fenced, and the level is refused rather than registered wrongly.
TEST_P(BoardStoreTest, AnAddedLevelIsStoredWithTheLibrariesItsChecksumCovers)
{
    // This path hides the fixture's level id of the same name for the rest of the test.
    const std::filesystem::path level = folder.path / "maker/assets/models";
    std::filesystem::create_directories(level / "sub");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before addLevel reads it.
    const auto write = [](const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; };
    write(level / "sub/look.mtl", "newmtl start\nKd 1 0 0\n");
    write(level / "top.mtl", "newmtl top\nKd 0 1 0\n");
    // One mtllib line names two libraries, one in a subfolder and one with a leading "./", so both
    // spellings must lead to a stored file.
    write(level / "course.obj", "mtllib sub/look.mtl ./top.mtl\no Start||{\"ft\":[\"GOAL\"]}\nv 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
    std::string problem;
    const std::optional<LevelRecord> added =
        addLevel(store, (folder.path / "store").string(), (level / "course.obj").string(), "Course", problem);
    ASSERT_TRUE(added) << problem;
    // The stored folder is named by the checksum, and the libraries keep their paths relative to
    // the model, so its mtllib line still finds them.
    const std::filesystem::path stored = folder.path / "store/levels" / added->checksum;
    EXPECT_TRUE(std::filesystem::is_regular_file(stored / "sub/look.mtl"));
    EXPECT_TRUE(std::filesystem::is_regular_file(stored / "top.mtl"));

    // The library does exist, so the refusal comes from where it lies and not from a file that
    // cannot be found.
    std::filesystem::create_directories(folder.path / "maker/assets/shared");
    write(folder.path / "maker/assets/shared/far.mtl", "newmtl far\n");
    write(level / "far.obj", "mtllib ../shared/far.mtl\no Start\nv 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
    EXPECT_FALSE(addLevel(store, (folder.path / "store").string(), (level / "far.obj").string(), "Far", problem));
    EXPECT_NE(problem.find("does not have the level's checksum"), std::string::npos) << problem;
}

// Runs every case above once for each engine the program's storeEngines() returns. The engine's
// name ends the test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Engines, BoardStoreTest, ::testing::ValuesIn(storeEngines()),
                         [](const ::testing::TestParamInfo<StoreEngine>& info) { return info.param.name; });

} // namespace

// Only builds the path and creates nothing; the same folder gives the same file each time.
std::string sqliteFile(const std::filesystem::path& folder) { return (folder / "board.db").string(); }

} // namespace velorun::board
