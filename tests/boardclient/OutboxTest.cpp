// The runs waiting for the board, and the joined account: on disk whole or
// not at all, one file per run however often it is put, a refused run kept
// aside with its reason, the token readable by its owner alone.
#include "boardclient/BoardAccount.h"
#include "boardclient/Outbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace velorun {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class OutboxTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
               / ("velorun_outbox_" + std::to_string(::getpid()) + "_"
                  + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(OutboxTest, ARunPutTwiceIsOneFile)
{
    const Outbox outbox((folder / "outbox").string());
    std::string problem;
    const std::string first = outbox.put({1, 2, 3}, problem);
    ASSERT_FALSE(first.empty()) << problem;
    EXPECT_EQ(outbox.put({1, 2, 3}, problem), first);
    const std::string second = outbox.put({4, 5}, problem);
    EXPECT_NE(second, first);
    EXPECT_EQ(readText(first), std::string("\x01\x02\x03"));
    // A write cut short leaves only its temporary file: never a run.
    std::ofstream(folder / "outbox" / "ab.vrun.tmp-123456") << "half";
    EXPECT_EQ(outbox.waiting().size(), 2u);
    outbox.remove(first);
    EXPECT_EQ(outbox.waiting(), std::vector<std::string>{second});
}

TEST_F(OutboxTest, ARefusedRunIsSetAsideWithItsReason)
{
    const Outbox outbox((folder / "outbox").string());
    std::string problem;
    const std::string path = outbox.put({7}, problem);
    outbox.setAside(path, "this player may not submit runs");
    EXPECT_TRUE(outbox.waiting().empty());
    const fs::path aside = fs::path(outbox.refusedFolder()) / fs::path(path).filename();
    EXPECT_EQ(readText(aside), std::string("\x07"));
    EXPECT_EQ(readText(aside.string() + ".reason"), "this player may not submit runs\n");
}

TEST_F(OutboxTest, AnEmptyOrMissingOutboxWaitsForNothing)
{
    EXPECT_TRUE(Outbox((folder / "none").string()).waiting().empty());
}

TEST_F(OutboxTest, TheAccountIsTheOwnersAlone)
{
    const std::string path = (folder / "velorun" / "board.json").string();
    std::string problem;
    EXPECT_FALSE(readAccount(path, problem));
    EXPECT_EQ(problem, "");
    ::umask(022);
    ASSERT_TRUE(writeAccount(path, {"http://127.0.0.1:8421", "ada", "00ff"}, problem)) << problem;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::optional<BoardAccount> read = readAccount(path, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->board, "http://127.0.0.1:8421");
    EXPECT_EQ(read->name, "ada");
    EXPECT_EQ(read->token, "00ff");
    // Joined again: replaced, still the owner's alone.
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(writeAccount(path, {"https://board.example", "bob", "11ee"}, problem));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(forgetAccount(path, problem));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(OutboxTest, ADamagedAccountSaysSo)
{
    fs::create_directories(folder);
    for (const char* text : {"not json", R"({"board": "x"})", R"({"board": "", "name": "a", "token": "t"})"}) {
        std::ofstream(folder / "board.json") << text;
        std::string problem;
        EXPECT_FALSE(readAccount((folder / "board.json").string(), problem)) << text;
        EXPECT_NE(problem.find("not a joined board"), std::string::npos) << text;
    }
}

} // namespace
} // namespace velorun
