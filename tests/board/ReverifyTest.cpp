// After a physics change: a board's runs that still end as recorded move to
// the new physics' board; the others stay on the old board, retired and kept.
#include "Reverify.h"

#include "BoardLevels.h"
#include "BoardPages.h"
#include "BoardService.h"
#include "BoardTestSupport.h"
#include "RenderTestSupport.h"

#include "run/RunClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velorun::board {
namespace {

using namespace testing;
using ::testing::HasSubstr;
using ::testing::Not;

// Two runs verified under the old physics; under the new one only the
// reference run still ends as its file says. reverify has run.
class ReverifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string problem;
        level = addLevel(store, storeFolder, (sourceRoot() / "assets/models/level.obj").string(), "Molten Crossing", problem);
        ASSERT_TRUE(level) << problem;
        const auto player = [&](const std::string& name) {
            store.addPlayer(name, problem, 0);
            return store.playerByName(name)->id;
        };
        const std::vector<uint8_t> reference = readBytes(sourceRoot() / "assets/runs/level.vrun");
        ASSERT_TRUE(decodeRunFile(reference, referenceRun, problem)) << problem;
        kept = store.submitRun(player("ada"), level->id, reference, referenceRun.recorded, firstMoveTick(referenceRun), 1);
        forged = madeRun(std::stoull(level->checksum, nullptr, 16), 50, 0.25f);
        stale = store.submitRun(player("bob"), level->id, encodeRunFile(forged), forged.recorded, firstMoveTick(forged), 2);
        store.finishJob(kept.run, Verdict{true, "", "[]", "old"});
        store.finishJob(stale.run, Verdict{true, "", "[]", "old"});
        ASSERT_EQ(store.boardSize(level->id), 2);
        done = reverifyBoard(store, storeFolder, *level, newPhysics(), ReplayLimits{}, problem);
        ASSERT_TRUE(done) << problem;
    }
    int64_t newPhysics() const { return level->physics + 1; }

    test::TempFolder folder;
    BoardStore store{folder.file("board.db")};
    const std::string storeFolder = folder.file("store");
    std::optional<LevelRecord> level;
    RunFile referenceRun;
    RunFile forged;
    Submission kept;
    Submission stale;
    std::optional<Reverified> done;
};

TEST_F(ReverifyTest, RunsStillAsRecordedMoveToTheNewBoardTheRestStayOnTheRetiredOne)
{
    const int64_t newPhysics = this->newPhysics();
    EXPECT_EQ(done->kept, 1);
    EXPECT_EQ(done->stale, 1);

    // The level's board is the new physics' and holds ada's run alone.
    const LevelRecord live = *store.levelByChecksum(level->checksum);
    EXPECT_EQ(live.id, level->id);
    EXPECT_EQ(live.physics, newPhysics);
    EXPECT_FALSE(live.retired);
    const std::vector<BoardEntry> board = store.boardPage(live.id, 0, 10);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].player, "ada");
    EXPECT_EQ(board[0].start, firstMoveTick(referenceRun)); // its clock moves with it
    // The old board is kept beside it, retired, with bob's run still verified.
    const std::vector<LevelRecord> boards = store.levels();
    ASSERT_EQ(boards.size(), 2u);
    const LevelRecord& retired = boards[0].id == live.id ? boards[1] : boards[0];
    EXPECT_EQ(retired.id, done->retiredBoard);
    EXPECT_TRUE(retired.retired);
    EXPECT_EQ(retired.physics, level->physics);
    EXPECT_EQ(retired.checksum, level->checksum);
    const std::vector<BoardEntry> old = store.boardPage(retired.id, 0, 10);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].player, "bob");
    EXPECT_EQ(old[0].start, firstMoveTick(forged));
    EXPECT_EQ(store.run(stale.run)->state, "verified");
    EXPECT_EQ(store.run(stale.run)->level, level->checksum);
}

// The retired board is still served: listed and marked on the courses' page,
// its board by its physics in the API and on its page, and its runs link to
// it; without a physics, the level's board is the live one.
TEST_F(ReverifyTest, TheRetiredBoardIsListedMarkedAndServed)
{
    BoardService service(store);
    BoardPages pages(service);
    const std::string oldPhysics = std::to_string(level->physics);

    const Answer levels = service.levels();
    ASSERT_EQ(levels.body.size(), 2u);
    int retiredListed = 0;
    for (const nlohmann::json& listed : levels.body)
        if (listed["retired"].get<bool>()) {
            ++retiredListed;
            EXPECT_EQ(listed["physics"], level->physics);
            EXPECT_EQ(listed["record"]["player"], "bob");
        }
    EXPECT_EQ(retiredListed, 1);
    const Page home = pages.home();
    EXPECT_THAT(home.html, HasSubstr("href=\"/levels/" + level->checksum + "?physics=" + oldPhysics + "\""));
    EXPECT_THAT(home.html, HasSubstr("(retired board, physics " + oldPhysics + ")"));

    const Answer live = service.levelRuns(level->checksum, "", "", "");
    ASSERT_EQ(live.status, 200);
    EXPECT_EQ(live.body["retired"], false);
    EXPECT_EQ(live.body["physics"], newPhysics());
    ASSERT_EQ(live.body["runs"].size(), 1u);
    EXPECT_EQ(live.body["runs"][0]["player"], "ada");
    const Answer old = service.levelRuns(level->checksum, "", "", "", oldPhysics);
    ASSERT_EQ(old.status, 200);
    EXPECT_EQ(old.body["retired"], true);
    ASSERT_EQ(old.body["runs"].size(), 1u);
    EXPECT_EQ(old.body["runs"][0]["player"], "bob");
    EXPECT_EQ(old.body["runs"][0]["rank"], 1);
    EXPECT_EQ(service.levelRuns(level->checksum, "", "", "bob", oldPhysics).body["runs"].size(), 1u);
    EXPECT_EQ(service.levelRuns(level->checksum, "", "", "", "7").status, 404);
    EXPECT_EQ(service.levelRuns(level->checksum, "", "", "", "one").status, 400);

    const Page oldPage = pages.level(level->checksum, "", oldPhysics);
    EXPECT_EQ(oldPage.status, 200);
    EXPECT_THAT(oldPage.html, HasSubstr("A retired board"));
    EXPECT_THAT(oldPage.html, HasSubstr(">bob</a>"));
    EXPECT_THAT(oldPage.html, Not(HasSubstr(">ada</a>")));
    const Page livePage = pages.level(level->checksum, "");
    EXPECT_THAT(livePage.html, Not(HasSubstr("A retired board")));
    EXPECT_THAT(livePage.html, HasSubstr(">ada</a>"));

    const Answer bobs = service.run(std::to_string(stale.run));
    EXPECT_EQ(bobs.body["state"], "verified");
    EXPECT_EQ(bobs.body["retired"], true);
    EXPECT_EQ(service.run(std::to_string(kept.run)).body["retired"], false);
    EXPECT_THAT(pages.run(std::to_string(stale.run)).html, HasSubstr("?physics=" + oldPhysics + "\""));
    EXPECT_EQ(service.player("bob").body["runs"][0]["retired"], true);
    EXPECT_THAT(pages.player("bob").html, HasSubstr("(retired)"));
}

} // namespace
} // namespace velorun::board
