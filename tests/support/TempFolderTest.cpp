#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velorun::test {
namespace {

namespace fs = std::filesystem;

// A parameterised test is named "Case/0": its folder must still sit right in
// the temporary directory, so that nothing of it outlives the fixture.
class TempFolderTest : public testing::TestWithParam<int> {};

TEST_P(TempFolderTest, IsFreshAndLeavesNothingBehind)
{
    fs::path kept;
    {
        const TempFolder folder;
        kept = folder.path;
        EXPECT_EQ(kept.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(fs::is_empty(kept));
        const TempFolder second;
        EXPECT_NE(second.path, kept);
        fs::create_directories(folder.path / "sub");
        std::ofstream(folder.file("sub/file")) << "x";
    }
    EXPECT_FALSE(fs::exists(kept));
}

INSTANTIATE_TEST_SUITE_P(Once, TempFolderTest, testing::Values(0));

} // namespace
} // namespace velorun::test
