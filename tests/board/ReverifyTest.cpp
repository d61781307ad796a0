// After a physics change: a board's runs that still end as recorded move to
// the new physics' board; the others stay on the old board, retired and kept.
#include "Reverify.h"

#include "BoardLevels.h"
#include "BoardTestSupport.h"
#include "RenderTestSupport.h"

#include "run/RunClock.h"

#include <gtest/gtest.h>

namespace velorun::board {
namespace {

using namespace testing;

TEST(ReverifyTest, RunsStillAsRecordedMoveToTheNewBoardTheRestStayOnTheRetiredOne)
{
    test::TempFolder folder;
    BoardStore store(folder.file("board.db"));
    const std::string storeFolder = folder.file("store");
    std::string problem;
    const std::optional<LevelRecord> level =
        addLevel(store, storeFolder, (sourceRoot() / "assets/models/level.obj").string(), "Molten Crossing", problem);
    ASSERT_TRUE(level) << problem;
    const auto player = [&](const std::string& name) {
        store.addPlayer(name, problem, 0);
        return store.playerByName(name)->id;
    };
    // Both verified under the old physics; under the new one only the
    // reference run still ends as its file says.
    const std::vector<uint8_t> reference = readBytes(sourceRoot() / "assets/runs/level.vrun");
    RunFile referenceRun;
    ASSERT_TRUE(decodeRunFile(reference, referenceRun, problem)) << problem;
    const Submission kept = store.submitRun(player("ada"), level->id, reference, referenceRun.recorded,
                                              firstMoveTick(referenceRun), 1);
    const RunFile forged = madeRun(std::stoull(level->checksum, nullptr, 16), 50, 0.25f);
    const Submission stale =
        store.submitRun(player("bob"), level->id, encodeRunFile(forged), forged.recorded, firstMoveTick(forged), 2);
    store.finishJob(kept.run, Verdict{true, "", "[]", "old"});
    store.finishJob(stale.run, Verdict{true, "", "[]", "old"});
    ASSERT_EQ(store.boardSize(level->id), 2);

    const int64_t newPhysics = level->physics + 1;
    const std::optional<Reverified> done = reverifyBoard(store, storeFolder, *level, newPhysics, ReplayLimits{}, problem);
    ASSERT_TRUE(done) << problem;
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

} // namespace
} // namespace velorun::board
