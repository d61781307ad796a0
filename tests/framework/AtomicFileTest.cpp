// A file replaced whole or not at all: until the commit the old file is as
// it was, and a writer that never commits leaves nothing behind.
#include "framework/AtomicFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace velorun {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so every expected text here is non-empty.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "sub");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(folder / "old.txt") << "old";
    }

    // Counts direct children only, with {} as the end iterator. SetUp leaves 2, so a leftover
    // temporary file shows up as one too many.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

    test::TempFolder temp;
    // Bound to a member of temp, so temp must stay declared above it.
    const fs::path& folder = temp.path;
};

TEST_F(AtomicFileTest, TheTargetChangesOnlyAtTheCommit)
{
    const std::string target = (folder / "old.txt").string();
    std::string reason;
    {
        // The inner scope destroys this writer without a commit; the checks after the brace look
        // at what that leaves.
        AtomicFileWriter dropped;
        ASSERT_EQ(dropped.open(target).status, FileWriteStatus::written);
        EXPECT_TRUE(dropped.write("never committed"));
        EXPECT_EQ(entries(), 3u); // old.txt, sub and the temporary file
    }
    EXPECT_EQ(readText(target), "old");
    EXPECT_EQ(entries(), 2u);

    AtomicFileWriter writer;
    ASSERT_EQ(writer.open(target).status, FileWriteStatus::written);
    EXPECT_TRUE(writer.write("new, "));
    EXPECT_TRUE(writer.write("in pieces"));
    EXPECT_EQ(readText(target), "old");
    ASSERT_TRUE(writer.commit(reason)) << reason;
    EXPECT_EQ(readText(target), "new, in pieces");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(AtomicFileTest, OnlyARegularFileIsReplaced)
{
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const struct {
        fs::path path;
        std::string problem;
    } cases[] = {
        {folder / "new.txt", ""},
        {folder / "old.txt", ""},
        {folder / "sub", "cannot write the note: it is a folder, not a regular file"},
        {folder / "pipe", "cannot write the note: it is a named pipe, not a regular file"},
        {"/dev/null", "cannot write the note: it is a device, not a regular file"},
        {folder / "none/new.txt", "cannot write the note"},
    };
    for (const auto& c : cases) {
        // An empty return means success; otherwise the third argument is worked into the message,
        // as in "cannot write the note".
        EXPECT_EQ(replaceRegularFile(c.path.string(), "note", "the note"), c.problem) << c.path;
        if (c.problem.empty()) {
            EXPECT_EQ(readText(c.path), "note");
        }
    }
    // SetUp's two entries plus pipe and new.txt; the refused cases add nothing.
    EXPECT_EQ(entries(), 4u); // old.txt, new.txt, sub, pipe: no temporary file left
}

} // namespace
} // namespace velorun
