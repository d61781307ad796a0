// Kept runs and personal bests on disk: names, never losing an earlier file,
// the best replaced only by a faster run, and clear reasons when the folder
// cannot be used.
#include "run/RunStore.h"
#include "run/LevelChecksum.h"
#include "run/RunWatch.h"
#include "framework/FileLimits.h"
#include "text/TimerText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velorun {
namespace {

namespace fs = std::filesystem;

// The 16 hex digits begin with a zero on purpose: the file names expected below start with
// "0123456789abcdef", so a store that dropped leading zeros would fail them.
constexpr uint64_t LEVEL = 0x0123456789abcdefULL;

// A finished version 1 run of `frames` frames of dt each, reaching the goal
// on the last.
RunFile frameRun(int frames, float dt)
{
    RunFile run;
    run.version = RUN_FILE_VERSION_FRAMES;
    run.levelChecksum = LEVEL;
    run.frames.assign(static_cast<std::size_t>(frames), RunFrame{dt, 0.0f, 3.14f, 0});
    // finishTick is a zero-based index, so 4 frames finish on index 3. Passing 0 frames would give
    // -1, the value the tests use for a run that never finished.
    run.recorded.finishTick = frames - 1;
    return run;
}

// A finished run of `ticks` ticks, touching the goal halfway through the last.
RunFile finishedRun(int ticks)
{
    RunFile run;
    run.levelChecksum = LEVEL;
    run.ticks.assign(static_cast<std::size_t>(ticks), RunTick{0.0f, 3.14f, 0});
    run.recorded.finishTick = ticks - 1;
    // The time of the run is (ticks - 1 + 0.5) ticks: finishedRun(8) takes 7.5 ticks and
    // finishedRun(10) takes 9.5. A larger argument therefore means a slower run, which the tests
    // on the best rely on.
    run.recorded.finishFraction = 0.5f;
    return run;
}

std::vector<uint8_t> bytesOf(const fs::path& path)
{
    // Stream buffer iterators copy every byte; formatted reading with >> would skip whitespace
    // bytes. A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed and flushed at the end of this statement, so the bytes can
    // be read or the file resized as soon as the call returns. An existing file is truncated
    // first.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

class RunStoreTest : public testing::Test {
protected:
    // Lists names, not full paths, of everything directly in the folder. The folder must exist by
    // then: this form of directory_iterator throws when it cannot open it.
    std::vector<fs::path> files() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename());
        // Directory iteration has no specified order, so the names are sorted to make the result
        // repeatable.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Must stay declared before folder, which is initialised from temp.path; members are
    // initialised in the order of their declaration.
    test::TempFolder temp;
    const fs::path folder = temp.path / "runs"; // made by the store
};

TEST(RunTimeTest, SumsFrameTimesThroughTheFinishFrameOnly)
{
    // 0.25 is exact in binary, so four frames sum to exactly 1.0 and the check can use plain
    // equality. Counting the extra 10 second frame would give 11.
    RunFile run = frameRun(4, 0.25f);
    run.frames.push_back(RunFrame{10.0f, 0.0f, 3.14f, 0}); // after the goal: not counted
    run.recorded.finishTick = 3;
    EXPECT_EQ(runTime(run), 1.0);
    run.recorded.finishTick = -1;
    EXPECT_FALSE(runTime(run));
    run.recorded.finishTick = 9; // beyond the frames: a damaged outcome, not a time
    EXPECT_FALSE(runTime(run));
}

TEST(RunTimeTest, DifferencesShowTheSignAndWholeMilliseconds)
{
    // The row for -1 matters most: its whole seconds are 0, and integer zero has no sign, so the
    // minus must come from the full value. Zero itself takes a plus, and 75000 stays in seconds
    // with no minutes split off.
    const struct {
        int64_t milliseconds;
        const char* text;
    } cases[] = {{412, "+0.412"}, {-1250, "-1.250"}, {0, "+0.000"}, {-1, "-0.001"}, {75000, "+75.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatTimeDifference(c.milliseconds), c.text) << c.milliseconds;
}

TEST(RunTimeTest, EveryPlaceShowsTheSameWholeMilliseconds)
{
    // Truncated as the timer always was, but not below a time that binary
    // fractions only nearly hold: 1920 ticks of 1/120 s are 16 s, not 15.999.
    const struct {
        // The rows fence in the rounding from both sides: 15.99999999 must rise to 16000, while
        // 15.9839 is 15983.9 ms and must stay 15983, which ordinary rounding would turn into
        // 15984.
        double seconds;
        int64_t milliseconds;
        const char* text;
    } cases[] = {
        {1920.0 * static_cast<double>(TICK_LENGTH), 16000, "00:16.000"},
        {15.99999999, 16000, "00:16.000"},
        {15.9839, 15983, "00:15.983"},
        {61.5, 61500, "01:01.500"},
        {0.0, 0, "00:00.000"},
    };
    for (const auto& c : cases) {
        // The number and the text are checked from the same input, so a list that compares
        // milliseconds cannot disagree with the time shown to the player.
        EXPECT_EQ(runMilliseconds(c.seconds), c.milliseconds) << c.seconds;
        EXPECT_EQ(formatRunTime(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(RunStoreTest, KeepsEveryRunUnderItsOwnNameAndNeverReplacesOne)
{
    const RunStore store(folder.string());
    // Both runs are kept with this same time and the same level, so a name built from those two
    // alone would collide. The second keep has to find another one.
    const std::time_t when = 1'800'000'000;
    std::string first;
    std::string second;
    std::string error;
    ASSERT_TRUE(store.keep(finishedRun(3), when, first, error)) << error;
    ASSERT_TRUE(store.keep(finishedRun(5), when, second, error)) << error;
    EXPECT_NE(first, second);
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts with"
    // the level's checksum and a dash.
    EXPECT_EQ(fs::path(first).filename().string().rfind("0123456789abcdef-", 0), 0u) << first;
    EXPECT_EQ(files().size(), 2u); // no temporary file left behind

    // Both files are read only after the second keep. The first still holding 3 ticks shows that
    // the later run of 5 was not written over it.
    RunFile read;
    ASSERT_TRUE(readRunFile(first, read, error)) << error;
    EXPECT_EQ(read.ticks.size(), 3u);
    ASSERT_TRUE(readRunFile(second, read, error)) << error;
    EXPECT_EQ(read.ticks.size(), 5u);
}

TEST_F(RunStoreTest, BestIsReplacedOnlyByAFasterRun)
{
    const RunStore store(folder.string());
    std::string error;
    // One offer is reused for all four calls, so improved has to be set afresh by each: it goes
    // true, false, false, true for times of 9.5, 11.5, 9.5 and 7.5 ticks.
    BestOffer offer;
    ASSERT_TRUE(store.offerBest(finishedRun(10), offer, error)) << error;
    EXPECT_TRUE(offer.improved);
    ASSERT_TRUE(store.offerBest(finishedRun(12), offer, error)) << error;
    EXPECT_FALSE(offer.improved);
    ASSERT_TRUE(store.offerBest(finishedRun(10), offer, error)) << error;
    EXPECT_FALSE(offer.improved) << "a tie keeps the older best";
    ASSERT_TRUE(store.offerBest(finishedRun(8), offer, error)) << error;
    EXPECT_TRUE(offer.improved);

    const std::optional<RunFile> best = store.best(LEVEL, error);
    ASSERT_TRUE(best) << error;
    EXPECT_EQ(runTime(*best), runTime(finishedRun(8)));
    EXPECT_FALSE(store.best(LEVEL + 1, error)) << "another level has no best";
}

TEST_F(RunStoreTest, TheBestIsChosenByTheTimeFromTheFirstMove)
{
    // Kept before the clock started with the first move: 10 ticks from the
    // first, but it stood still for 4 of them.
    RunFile earlier = finishedRun(10);
    // The first key is down at index 4, so ticks 0 to 3 are standing still. The goal is at 9.5
    // ticks from the start, which leaves 9.5 - 4 = 5.5 from the first move.
    earlier.ticks[4].keys = RUN_KEY_D;
    RunFile faster = finishedRun(8); // 7.5 ticks from its first, moving from the first
    faster.ticks[0].keys = RUN_KEY_A;
    const RunStore store(folder.string());
    std::string error;
    BestOffer offer;
    ASSERT_TRUE(store.offerBest(earlier, offer, error)) << error;
    // Counted from the first tick, this run would win with 7.5 against 9.5. Only counting from the
    // first move makes it lose to 5.5, so the two ways of timing give opposite answers here.
    ASSERT_TRUE(store.offerBest(faster, offer, error)) << error;
    EXPECT_FALSE(offer.improved) << "5.5 ticks from its first move beat 7.5";
    // Compares the whole run, not just its time, so the file on disk must still hold the earlier
    // run's ticks and keys.
    EXPECT_EQ(store.best(LEVEL, error), earlier);
    std::string path;
    ASSERT_TRUE(store.keep(earlier, 0, path, error)) << error;
    const std::vector<KeptRun> kept = store.listKept(error);
    // The same run now lies in the folder twice, as the best and as a kept run, but the listing
    // counts only the kept one.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].time, 5.5 * static_cast<double>(TICK_LENGTH)) << "listed by the same time";
}

TEST_F(RunStoreTest, ABestOfTheVariableStepStaysOnDiskButIsNoLongerThePersonalBest)
{
    const RunStore store(folder.string());
    // The old best is written straight to its path below, without going through keep or offerBest,
    // so the folder has to be made here.
    fs::create_directories(folder);
    // Two frames of 0.5 s make 1 s, while 500 ticks finish at 499.5/120, about 4.16 s. If the
    // store compared the two times, the new run would be turned down.
    const RunFile old = frameRun(2, 0.5f); // faster than any run below
    std::string error;
    ASSERT_TRUE(writeRunFile(store.bestPath(LEVEL), old, error)) << error;
    EXPECT_FALSE(store.best(LEVEL, error));
    EXPECT_NE(error.find("variable frame step"), std::string::npos) << error;

    BestOffer offer;
    ASSERT_TRUE(store.offerBest(finishedRun(500), offer, error)) << error;
    EXPECT_TRUE(offer.improved) << "times of another step are not compared";
    // The caller learns the full path the old file was moved to, and the name tells this case
    // ("best-v1") from unreadable and rejected bests.
    EXPECT_EQ(offer.setAside, (folder / "0123456789abcdef.best-v1.vrun").string());
    const std::optional<RunFile> best = store.best(LEVEL, error);
    ASSERT_TRUE(best) << error;
    EXPECT_TRUE(best->fixedTick());
    RunFile aside;
    ASSERT_TRUE(readRunFile((folder / "0123456789abcdef.best-v1.vrun").string(), aside, error)) << error;
    EXPECT_EQ(aside.frames, old.frames);
}

TEST_F(RunStoreTest, AFailedWriteLeavesTheOldBestAndSaysWhy)
{
    const RunStore store(folder.string());
    std::string error;
    BestOffer offer;
    ASSERT_TRUE(store.offerBest(finishedRun(10), offer, error)) << error;

    // A disk that takes no more than 100 bytes of a file, even from root.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG instead of ending the
    // process. The old limits are saved because they apply to the whole process, and so to the
    // tests that run after this one.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without
    // privileges may raise the soft one again afterwards.
    tiny.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // Faster than the best, and longer than 100 bytes.
    const bool written = store.offerBest(finishedRun(5), offer, error);
    std::string path;
    const bool kept = store.keep(finishedRun(5), 0, path, error);
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_FALSE(offer.improved);
    EXPECT_FALSE(kept);
    EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
    EXPECT_EQ(runTime(*store.best(LEVEL, error)), runTime(finishedRun(10))) << "the old best is whole";
    // The one file is the best of 10 ticks. A temporary file left by either failed write would
    // make it two or three.
    EXPECT_EQ(files().size(), 1u) << "nothing half-written is left behind";
}

TEST_F(RunStoreTest, UnusableFoldersAndDamagedBestsAreReportedNotFatal)
{
    // A file where the folder should be.
    fs::create_directories(folder);
    // A regular file as a parent makes creating the folder fail for every user. Taking away
    // permissions would not do, since root passes over them.
    std::ofstream(folder / "blocker") << "x";
    const RunStore blocked((folder / "blocker" / "runs").string());
    std::string path;
    std::string error;
    EXPECT_FALSE(blocked.keep(finishedRun(2), 0, path, error));
    EXPECT_NE(error.find("blocker"), std::string::npos) << error;

    const RunStore store(folder.string());
    std::ofstream(store.bestPath(LEVEL), std::ios::binary) << "not a run";
    EXPECT_FALSE(store.best(LEVEL, error));
    EXPECT_NE(error.find(".best.vrun"), std::string::npos) << error;
    BestOffer offer;
    ASSERT_TRUE(store.offerBest(finishedRun(10), offer, error)) << error;
    EXPECT_TRUE(offer.improved) << "a damaged best is replaced by any finished run";
}

TEST_F(RunStoreTest, ABestTheGameCannotReadIsMovedAsideUnchangedBeforeTheNewBestTakesItsPlace)
{
    std::vector<uint8_t> newer = encodeRunFile(finishedRun(10));
    // The bytes are otherwise a good run. The expected reason names the version, so that must be
    // what is reported even though the content was changed after encoding.
    newer[8] = 3; // the format version
    std::vector<uint8_t> flipped = encodeRunFile(finishedRun(10));
    // The exclusive or changes exactly one bit and leaves the length alone, so the damage has to
    // be caught by the checksum and not by the size.
    flipped[30] ^= 0x04; // in the first tick's view
    RunFile otherLevel = finishedRun(10);
    // This file and the unfinished one below are encoded whole and undamaged. What rules them out
    // is their content: the wrong level, or no finish to take a time from.
    otherLevel.levelChecksum = LEVEL + 1;
    RunFile unfinished = finishedRun(10);
    unfinished.recorded.finishTick = -1;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"a newer format", newer, "version 3 is not supported"},
        {"one flipped bit", flipped, "checksum does not match"},
        {"another level's best", encodeRunFile(otherLevel), "not a finished run of this level"},
        {"a best that never finished", encodeRunFile(unfinished), "not a finished run of this level"},
    };
    const RunStore store(folder.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder. Files set aside by the case before would hold the
        // first free names and spoil the count of three at the end.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Twice: the second one set aside takes the next free name.
        const char* asides[] = {"0123456789abcdef.best-unreadable.vrun", "0123456789abcdef.best-unreadable-2.vrun"};
        for (int round = 0; round < 2; ++round) {
            // In the second round this overwrites the best that the first round has just
            // installed, so the store meets the same unusable file again with the first name
            // already taken.
            writeBytes(store.bestPath(LEVEL), c.bytes);
            BestOffer offer;
            std::string error;
            // At 499.5 ticks or more this is far slower than the 9.5 in the unusable files, yet it
            // must become the best, because a file that cannot be used sets no time to beat.
            ASSERT_TRUE(store.offerBest(finishedRun(500 + round), offer, error)) << error;
            EXPECT_TRUE(offer.improved);
            EXPECT_FALSE(offer.previous);
            EXPECT_EQ(offer.setAside, (folder / asides[round]).string());
            // The reason must begin with the path where the file was found, not the one it was
            // moved to; that one is given by setAside.
            EXPECT_EQ(offer.setAsideReason.rfind(store.bestPath(LEVEL) + ": ", 0), 0u) << offer.setAsideReason;
            EXPECT_NE(offer.setAsideReason.find(c.reason), std::string::npos) << offer.setAsideReason;
            EXPECT_EQ(runTime(*store.best(LEVEL, error)), runTime(finishedRun(500 + round)));
        }
        // Checked after both rounds, so it also shows that setting the second file aside left the
        // first untouched, byte for byte.
        EXPECT_EQ(bytesOf(folder / asides[0]), c.bytes);
        EXPECT_EQ(bytesOf(folder / asides[1]), c.bytes);
        EXPECT_EQ(files().size(), 3u);
    }
}

// What this process has read so far, as Linux counts it; none where the
// system does not say.
std::optional<long long> bytesReadSoFar()
{
    // Where this file does not exist the stream fails to open, the loop never runs and the caller
    // gets nullopt. Otherwise each line is a name, a colon and a number; >> splits at the space,
    // so the colon stays in the key.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        // rchar counts bytes handed over by read calls, even when they come from the page cache.
        // That is what is needed here, since reading the hole of a sparse file may touch no disk
        // at all.
        if (key == "rchar:")
            return value;
    }
    return std::nullopt;
}

TEST_F(RunStoreTest, ListingReadsOnlyTheHeaderOfAFileThatIsNoRunOfItsLength)
{
    fs::create_directories(folder);
    // Sparse, as large as a run file may be: costless to make.
    const auto sparse = [&](const std::string& name, const std::vector<uint8_t>& head) {
        // The head is written first, then the file is stretched to its full size. The added part
        // reads as zeros but normally takes up no disk space.
        writeBytes(folder / name, head);
        fs::resize_file(folder / name, RUN_FILE_MAX_BYTES);
    };
    // No head at all, so the file is zeros from the first byte and lacks the signature. Its name
    // is one second later than the next file's, which puts it first in the list.
    sparse("0123456789abcdef-20270101-000001.vrun", {});
    // A good run followed by zeros up to the largest size. The header is sound, so the fault shows
    // only when the length it implies is set against the size of the file.
    sparse("0123456789abcdef-20270101-000000.vrun", encodeRunFile(finishedRun(10)));
    const RunStore store(folder.string());
    std::string error;
    const std::optional<long long> before = bytesReadSoFar();
    if (!before)
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    const std::vector<KeptRun> runs = store.listKept(error);
    // The difference also takes in the small reads of the counter itself, so the limit below is a
    // generous 64 KiB for both files together and not an exact header size.
    const long long read = *bytesReadSoFar() - *before;
    ASSERT_EQ(runs.size(), 2u) << error;
    EXPECT_EQ(runs[0].problem, "not a run file (it does not start with the run file signature)");
    EXPECT_EQ(runs[1].problem, "corrupt run file: " + std::to_string(RUN_FILE_MAX_BYTES - encodeRunFile(finishedRun(10)).size()) +
                                   " bytes after the end of the run");
    EXPECT_LT(read, 64 * 1024) << "two files of " << RUN_FILE_MAX_BYTES << " bytes each";
}

// Runs a function in a child process; its exit code (-1 when it did not
// exit of its own accord, e.g. killed by a signal).
template <typename F>
int inChild(F&& body)
{
    // The child leaves with _exit, which skips exit handlers and does not flush stdio buffers
    // copied from the parent; a normal exit could print the parent's pending output twice. Checks
    // recorded in the child never reach the parent, so the body must report through its return
    // value.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit status carries only 8 bits, so a body should return 0 to 255. That also keeps -1
    // free to mean that the child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RunStoreTest, TwoGamesOfferingAtOnceNeverLeaveTheSlowerBest)
{
    // Each game offers ever faster runs, the two interleaved in time. After
    // its own offer returns, a game's run or a faster one must be the best:
    // a game that read the old best before the other's rename and then put
    // its own slower run over it breaks that.
    const RunStore store(folder.string());
    constexpr int OFFERS = 150;
    std::vector<pid_t> games;
    // Both children are started before either is waited for, so that their offers overlap. After
    // the fork each has its own copy of the store object, so they can affect each other only
    // through the files.
    for (int game = 0; game < 2; ++game) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < OFFERS; ++i) {
                // Game 0 offers 301, 299, down to 3 ticks, and game 1 offers 302, 300, down to 4.
                // The times interleave without a tie, and the fastest of all is game 0's last.
                const RunFile run = finishedRun(2 * (OFFERS - i) + 1 + game);
                BestOffer offer;
                std::string error;
                if (!store.offerBest(run, offer, error))
                    ::_exit(2);
                const std::optional<RunFile> best = store.best(LEVEL, error);
                // The best may be faster than this game's run, because the other game may have got
                // ahead, but never slower. Exit code 1 stands for a slower or absent best, 2 for
                // an offer that failed.
                if (!best || *runTime(*best) > *runTime(run))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        games.push_back(child);
    }
    for (const pid_t game : games) {
        int status = 0;
        ::waitpid(game, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a slower best replaced a faster one";
    }
    std::string error;
    EXPECT_EQ(runTime(*store.best(LEVEL, error)), runTime(finishedRun(3)));
}

TEST_F(RunStoreTest, EachWayOfTakingANameNeverReplacesAFile)
{
    // Hard links are missing on FAT and exFAT; the other ways must hold the
    // same promise.
    fs::create_directories(folder);
    const NoReplaceMove ways[] = {NoReplaceMove::hardLink, NoReplaceMove::renameNoReplace, NoReplaceMove::placeholder};
    for (const NoReplaceMove way : ways) {
        // The number of the enum value goes into the names, so each way gets its own source and
        // target, and a target left by one cannot block the next.
        const std::string name = std::to_string(static_cast<int>(way));
        const fs::path source = folder / ("source" + name);
        const fs::path target = folder / ("target" + name);
        std::ofstream(source) << "new";
        EXPECT_EQ(moveWithoutReplacing(source, target, way), 0) << name;
        EXPECT_FALSE(fs::exists(source)) << name;
        // The source was moved away by the first call, so it is made again with different text. If
        // the target were replaced now, it would read "newer" instead of "new".
        std::ofstream(source) << "newer";
        EXPECT_EQ(moveWithoutReplacing(source, target, way), EEXIST) << name;
        EXPECT_TRUE(fs::exists(source)) << name << ": the source stays when the name is taken";
        std::string kept;
        std::ifstream(target) >> kept;
        EXPECT_EQ(kept, "new") << name;
        fs::remove(source);
    }
}

TEST_F(RunStoreTest, LeftoversOfACrashOlderThanADayAreRemovedAndNothingElse)
{
    fs::create_directories(folder);
    // The time is passed in, so the ages below are exact and do not depend on the system clock.
    const std::time_t now = 1'800'000'000;
    // The second row is exactly 86400 seconds old and must go, so the day's limit is inclusive.
    // Both the part before ".tmp-" and the end of the name matter: the old notes file and the
    // ".bak" file stay.
    const struct {
        const char* name;
        std::time_t age;
        bool removed;
    } cases[] = {
        {"0123456789abcdef-20270101-120000.vrun.tmp-a1B2c3", 2 * 86400, true},
        {"0123456789abcdef.best.vrun.tmp-Zz09Yx", 86400, true},
        {"0123456789abcdef.best.vrun.tmp-Zz09Yy", 3600, false},   // a game may be writing it now
        {"0123456789abcdef-20270101-120000.vrun", 9 * 86400, false}, // a kept run
        {"notes.txt.tmp-a1B2c3", 9 * 86400, false},                // not the game's
        {"x.vrun.tmp-a1B2c3.bak", 9 * 86400, false},
        {"levels.index.tmp-Qw12Er", 2 * 86400, true},
        {"levels.index", 9 * 86400, false},
    };
    for (const auto& c : cases) {
        std::ofstream(folder / c.name) << "x";
        // The two entries are the access time and the modification time. Both are set back, since
        // a file just written would otherwise look new.
        const timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / c.name).c_str(), times, 0), 0);
    }
    EXPECT_EQ(removeLeftovers(folder.string(), now), 3);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_EQ(removeLeftovers((folder / "missing").string(), now), 0);
}

TEST_F(RunStoreTest, TheFileSizeLimitFailsTheWriteInsteadOfKillingTheGame)
{
    const RunStore store(folder.string());
    // Run in a child because the limit and the signal handling belong to the whole process, and
    // because a SIGXFSZ that is not dealt with would kill the test program itself.
    const int code = inChild([&] {
        // Has to come before the limit is lowered and the run is kept, so that the first write
        // beyond 100 bytes already meets the changed handling.
        reportFileSizeLimitAsWriteError();
        rlimit tiny{};
        ::getrlimit(RLIMIT_FSIZE, &tiny);
        tiny.rlim_cur = 100;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        std::string path;
        std::string error;
        const bool kept = store.keep(finishedRun(50), 0, path, error);
        // The condition is the whole conjunction: 0 only if keep failed and its reason holds the
        // system's text for EFBIG. A failure for some other cause gives 1.
        return !kept && error.find(std::strerror(EFBIG)) != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "-1: killed by SIGXFSZ";
    EXPECT_TRUE(files().empty()) << "no temporary file left";
}

TEST_F(RunStoreTest, ARejectedBestIsSetAsideAndReplacedByAnySlowerRun)
{
    const RunStore store(folder.string());
    BestOffer offer;
    std::string error;
    ASSERT_TRUE(store.offerBest(finishedRun(10), offer, error)) << error;
    // An ordinary best, taken back from disk. It counts as rejected only because the function
    // below picks out this very run by comparing it whole.
    const RunFile forged = *store.best(LEVEL, error);
    const auto rejected = [&](const RunFile& run) { return run == forged; };
    ASSERT_TRUE(store.offerBest(finishedRun(900), offer, error, rejected)) << error;
    EXPECT_TRUE(offer.improved);
    EXPECT_FALSE(offer.previous) << "a rejected best is no measure";
    EXPECT_EQ(runTime(*store.best(LEVEL, error)), runTime(finishedRun(900)));
    RunFile aside;
    ASSERT_TRUE(readRunFile((folder / "0123456789abcdef.best-rejected.vrun").string(), aside, error)) << error;
    EXPECT_EQ(aside, forged);

    // The best is now the run of 900 ticks, which the same function does not reject. So normal
    // comparison applies again: 950 is slower, and the run it lost to comes back in previous.
    ASSERT_TRUE(store.offerBest(finishedRun(950), offer, error, rejected)) << error;
    EXPECT_FALSE(offer.improved);
    ASSERT_TRUE(offer.previous);
    EXPECT_EQ(runTime(*offer.previous), runTime(finishedRun(900)));
}

TEST_F(RunStoreTest, KeptRunsAreListedNewestFirstWithTheBestMarked)
{
    const RunStore store(folder.string());
    std::string path;
    std::string error;
    const std::time_t day = 1'800'000'000;
    ASSERT_TRUE(store.keep(finishedRun(30), day, path, error)) << error;
    ASSERT_TRUE(store.keep(finishedRun(20), day + 60, path, error)) << error;
    ASSERT_TRUE(store.keep(finishedRun(40), day + 60, path, error)) << error; // the same second: "-2"
    // Written last but dated a day earlier, and expected last in the list: the order follows the
    // time given to keep, not the moment the file was written.
    ASSERT_TRUE(store.keep(finishedRun(25), day - 86400, path, error)) << error;
    BestOffer offer;
    ASSERT_TRUE(store.offerBest(finishedRun(20), offer, error)) << error;
    std::ofstream(folder / "notes.txt") << "not a run";
    // Its name puts it in 2099, ahead of the real runs. It must still be listed, with its fault in
    // problem, while error stays empty because the listing itself worked.
    std::ofstream(folder / "0123456789abcdef-20990101-000000.vrun") << "damaged";

    const std::vector<KeptRun> runs = store.listKept(error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(runs.size(), 5u) << "the best's copy and other files are not kept runs";
    EXPECT_EQ(runs[0].name, "0123456789abcdef-20990101-000000.vrun");
    EXPECT_FALSE(runs[0].problem.empty());
    // These are the entries from index 1 on, after the damaged one. Of the two kept in the same
    // second, the later one (40 ticks, named with "-2") counts as newer and comes first.
    const struct {
        int ticks;
        bool best;
    } expected[] = {{40, false}, {20, true}, {30, false}, {25, false}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(runs[i + 1].time, runTime(finishedRun(expected[i].ticks))) << i;
        EXPECT_EQ(runs[i + 1].best, expected[i].best) << i;
    }
    EXPECT_TRUE(RunStore((folder / "none").string()).listKept(error).empty());
    EXPECT_EQ(error, "") << "a folder not made yet has nothing in it";
}

TEST_F(RunStoreTest, LevelsPlayedAreRememberedNewestFirstOnePathOnce)
{
    const RunStore store(folder.string());
    std::string error;
    EXPECT_TRUE(store.rememberedLevels(error).empty()); // no index yet: nothing, and no complaint
    EXPECT_EQ(error, "");
    ASSERT_TRUE(store.rememberLevel(1, "/levels/a.obj", error)) << error;
    ASSERT_TRUE(store.rememberLevel(2, "/levels/b.obj", error)) << error;
    // a.obj edited and played again: its new checksum replaces the old one.
    ASSERT_TRUE(store.rememberLevel(3, "/levels/a.obj", error)) << error;
    EXPECT_EQ(error, "");
    // Three calls leave two entries: the path is the key, so the second visit to a.obj drops
    // checksum 1 and moves the path to the front with checksum 3.
    const std::vector<RememberedLevel> want = {{3, "/levels/a.obj"}, {2, "/levels/b.obj"}};
    EXPECT_EQ(store.rememberedLevels(error), want);
    EXPECT_EQ(error, "");
    // As given, made absolute from the working folder.
    ASSERT_TRUE(store.rememberLevel(4, "mine/./c.obj", error)) << error;
    // The "./" is still there, so the path is only joined to the working folder and not tidied up.
    EXPECT_EQ(store.rememberedLevels(error).front().path, (fs::current_path() / "mine/./c.obj").string());
    // A path that cannot be one line is not remembered.
    EXPECT_FALSE(store.rememberLevel(5, "/levels/two\nlines.obj", error));
    // Still a.obj, b.obj and c.obj: the refused path left the index as it was.
    EXPECT_EQ(store.rememberedLevels(error).size(), 3u);
    EXPECT_FALSE(RunStore("").rememberLevel(1, "/levels/a.obj", error));
}

TEST_F(RunStoreTest, ADamagedLevelIndexIsReportedInOneLineThenMadeAnew)
{
    const RunStore store(folder.string());
    const fs::path index = folder / LEVEL_INDEX_FILE;
    const struct {
        const char* bytes;
        const char* problem;
    } cases[] = {
        {"0000000000000001 /a.obj", "line 1 does not end"},
        {"0000000000000001 /a.obj\nnonsense\n", "line 2 is not \"<checksum> <absolute path>\""},
        {"0000000000000001 a.obj\n", "line 1 is not \"<checksum> <absolute path>\""},
        {"000000000000000G /a.obj\n", "line 1 is not \"<checksum> <absolute path>\""},
    };
    for (const auto& c : cases) {
        fs::create_directories(folder);
        std::ofstream(index, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_TRUE(store.rememberedLevels(error).empty()) << c.bytes;
        EXPECT_EQ(error, index.string() + ": " + c.problem + "; the levels it remembered are forgotten");
        // The next level played makes it anew, and says so once.
        ASSERT_TRUE(store.rememberLevel(7, "/b.obj", error));
        EXPECT_EQ(error, index.string() + ": " + c.problem + "; the levels it remembered are forgotten");
        EXPECT_EQ(store.rememberedLevels(error), (std::vector<RememberedLevel>{{7, "/b.obj"}}));
        EXPECT_EQ(error, "");
        fs::remove_all(folder);
    }
    // A folder where the index should be: said, and not replaced.
    fs::create_directories(index);
    std::string error;
    EXPECT_TRUE(store.rememberedLevels(error).empty());
    EXPECT_NE(error.find("it is a folder"), std::string::npos) << error;
}

TEST_F(RunStoreTest, ARunsLevelIsFoundAmongCoursesThenRememberedFilesThatStillMatch)
{
    fs::create_directories(folder);
    // Returns the checksum of the file just written, so the expected values come from the same
    // function the runs are matched by and need no fixed numbers.
    const auto write = [this](const char* name, const char* text) {
        std::ofstream(folder / name) << text;
        std::string error;
        return *levelChecksum((folder / name).string(), error);
    };
    const uint64_t course = write("course.obj", "o Course\n");
    const uint64_t mine = write("mine.obj", "o Mine\n");
    const uint64_t copy = write("copy.obj", "o Mine\n"); // the same bytes, remembered later
    ASSERT_EQ(mine, copy);
    const uint64_t edited = write("edited.obj", "o Edited\n");
    // The order is newest first and it matters: for mine the finder must pass over gone.obj, which
    // is not there, and then take mine.obj ahead of the identical copy.obj.
    const std::vector<RememberedLevel> remembered = {
        {mine, (folder / "gone.obj").string()},        // newest, but no longer there
        {mine, (folder / "mine.obj").string()},
        {mine, (folder / "copy.obj").string()},
        {course, (folder / "course-copy.obj").string()},
    };
    LevelFinder finder({{"The Course", (folder / "course.obj").string()}}, remembered);
    std::optional<KnownLevel> found = finder.find(course);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "The Course");
    EXPECT_TRUE(found->shipped);
    found = finder.find(mine);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, (folder / "mine.obj").string());
    EXPECT_EQ(found->name, "mine.obj");
    EXPECT_FALSE(found->shipped);
    // Remembered under its old checksum, the file changed since: not used.
    write("mine.obj", "o Mine, edited\n");
    // Both files have to change. With copy.obj left alone, its bytes would still match and the
    // lookup below would rightly find it.
    write("copy.obj", "o Copy, edited\n");
    EXPECT_FALSE(LevelFinder({}, remembered).find(mine));
    // edited.obj lies in the folder with exactly this checksum, but neither the courses nor the
    // remembered paths name it: the finder tries listed files and does not search folders.
    EXPECT_FALSE(finder.find(edited));
}

TEST(RunsFolderTest, FollowsXdgDataHomeThenHome)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. From here on the
    // two pointers serve only to tell whether a variable was set.
    const std::string keepData = savedData ? savedData : "";
    const std::string keepHome = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/data", 1);
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(defaultRunsFolder(), "/data/velorun/runs");
    ::setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    EXPECT_EQ(defaultRunsFolder(), "/home/p/.local/share/velorun/runs");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultRunsFolder(), "/home/p/.local/share/velorun/runs");
    ::unsetenv("HOME");
    EXPECT_EQ(defaultRunsFolder(), "");

    // A variable that was not set is removed again and not set to an empty value, so later tests
    // in this process see the environment they started with.
    savedData ? ::setenv("XDG_DATA_HOME", keepData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    savedHome ? ::setenv("HOME", keepHome.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace velorun
