// Files named by a user or a level may be anything a path names: only a
// regular file is read, never past its limit, and nothing blocks.
#include "framework/RegularFile.h"

#include "framework/ReadBudget.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace velorun {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A reader that waited on the named pipe would hang for ever: the test
        // process ends in 30 s instead (SIGALRM), a failure.
        ::alarm(30);
        fs::create_directories(folder / "sub");
        std::ofstream(folder / "ten", std::ios::binary) << "0123456789";
        ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
        // A gigabyte that costs nothing to make: it must cost nothing to refuse.
        std::ofstream(folder / "sparse", std::ios::binary).put('x');
        fs::resize_file(folder / "sparse", std::uintmax_t(1) << 30);
        fs::create_symlink("/dev/zero", folder / "zero");
    }
    void TearDown() override { ::alarm(0); }

    test::TempFolder temp;
    const fs::path& folder = temp.path;
};

TEST_F(RegularFileTest, ReadsOnlyRegularFilesWithinTheLimit)
{
    const struct {
        fs::path path;
        std::size_t maxBytes;
        FileReadStatus status;
        const char* kind;
    } cases[] = {
        {folder / "ten", 10, FileReadStatus::read, ""},
        {folder / "ten", 9, FileReadStatus::tooLarge, ""},
        {folder / "none", 10, FileReadStatus::cannotOpen, ""},
        {folder / "sub", 10, FileReadStatus::notAFile, "a folder"},
        // Would block until a writer came, without the type check first.
        {folder / "pipe", 10, FileReadStatus::notAFile, "a named pipe"},
        // Would never end: a device reports no size.
        {"/dev/zero", 10, FileReadStatus::notAFile, "a device"},
        {"/dev/urandom", 10, FileReadStatus::notAFile, "a device"},
        {folder / "zero", 10, FileReadStatus::notAFile, "a device"},
        {folder / "sparse", std::size_t(1) << 20, FileReadStatus::tooLarge, ""},
    };
    for (const auto& c : cases) {
        const FileRead file = readRegularFile(c.path.string(), c.maxBytes);
        EXPECT_EQ(file.status, c.status) << c.path;
        EXPECT_EQ(file.kind, c.kind) << c.path;
        EXPECT_EQ(file.bytes, c.status == FileReadStatus::read ? "0123456789" : "") << c.path;
    }
}

// What the asset search takes as found, and the line a failed read gives.
TEST_F(RegularFileTest, FoundMeansOpensWithoutBlockingAndProblemsSayWhy)
{
    const struct {
        fs::path path;
        bool found;
        const char* problem; // with a limit of 9 bytes
    } cases[] = {
        {folder / "ten", true, "it is larger than 9 bytes"},
        {folder / "sparse", true, "it is larger than 9 bytes"},
        {folder / "pipe", true, "it is a named pipe, not a regular file"},
        {folder / "zero", true, "it is a device, not a regular file"},
        {folder / "sub", false, "it is a folder, not a regular file"},
        {folder / "none", false, "it cannot be opened"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canOpenForReading(c.path.string()), c.found) << c.path;
        EXPECT_EQ(readProblem(readRegularFile(c.path.string(), 9), 9), c.problem) << c.path;
    }
    EXPECT_EQ(readProblem(readRegularFile((folder / "ten").string(), 10), 10), "");
}

// Several reads share one total; the read that would go over is refused
// and named, and the total stays as it was.
TEST(ReadBudgetTest, RefusesTheReadThatGoesOver)
{
    ReadBudget budget(100, "the level's files");
    EXPECT_TRUE(budget.charge("a.obj", 60));
    EXPECT_TRUE(budget.charge("a.mtl", 40));
    EXPECT_EQ(budget.problem(), "");
    EXPECT_FALSE(budget.charge("b.mtl", 1));
    EXPECT_FALSE(budget.charge("c.mtl", 5));
    EXPECT_EQ(budget.used(), 100u);
    EXPECT_EQ(budget.problem(), "b.mtl takes the level's files to 101 bytes, over their budget of 100 bytes");
}

TEST_F(RegularFileTest, WritesOnlyRegularFiles)
{
    EXPECT_EQ(writeRegularFile((folder / "ten").string(), "abc").status, FileWriteStatus::written);
    EXPECT_EQ(readRegularFile((folder / "ten").string(), 10).bytes, "abc"); // replaced, not overwritten in place
    const FileWrite toFolder = writeRegularFile((folder / "sub").string(), "abc");
    EXPECT_EQ(toFolder.status, FileWriteStatus::cannotOpen);
    // Nobody reads the pipe: refused at once instead of waiting for a reader.
    EXPECT_EQ(writeRegularFile((folder / "pipe").string(), "abc").status, FileWriteStatus::cannotOpen);
    const FileWrite toDevice = writeRegularFile("/dev/null", "abc");
    EXPECT_EQ(toDevice.status, FileWriteStatus::notAFile);
    EXPECT_EQ(toDevice.kind, "a device");
}

} // namespace
} // namespace velorun
