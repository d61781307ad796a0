#include "framework/AssetPath.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace velorun;

namespace {

// A throw-away tree: root/CMakeLists.txt marks the project root, the
// "executable" sits in root/build/bin.
class AssetTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = top / "root";
        bin = root / "build" / "bin";
        fs::create_directories(bin);
        touch(root / "CMakeLists.txt");
    }
    static void touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    test::TempFolder temp;
    const fs::path& top = temp.path;
    fs::path root, bin;
};

} // namespace

TEST_F(AssetTree, FindsNearestAndRootCopies)
{
    touch(root / "assets/a.txt");
    EXPECT_EQ(findAssetCandidates(bin.string(), "assets/a.txt"),
              std::vector<std::string>{(root / "assets/a.txt").string()});

    touch(bin / "assets/b.txt");
    EXPECT_EQ(findAssetCandidates(bin.string(), "assets/b.txt"),
              std::vector<std::string>{(bin / "assets/b.txt").string()});
}

TEST_F(AssetTree, TwoCopiesAreListedNearestFirst)
{
    touch(root / "assets/a.txt");
    touch(bin / "assets/a.txt");
    const auto candidates = findAssetCandidates(bin.string(), "assets/a.txt");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], (bin / "assets/a.txt").string());
    EXPECT_EQ(candidates[1], (root / "assets/a.txt").string());
    EXPECT_EQ(ambiguousAssetMessage("assets/a.txt", candidates),
              "Ambiguous asset file path: 'assets/a.txt'Found this path at multiple locations. Don't know which "
              "one shall be used. Candidates are:\n  - "
                  + candidates[0] + "\n  - " + candidates[1] + "\nRemove all duplicates to fix this!");
}

TEST_F(AssetTree, StopsAtTheMarkerAndSkipsFolders)
{
    touch(top / "assets/above.txt");
    EXPECT_TRUE(findAssetCandidates(bin.string(), "assets/above.txt").empty());
    fs::create_directories(root / "assets/folder");
    EXPECT_TRUE(findAssetCandidates(bin.string(), "assets/folder").empty());
}

TEST_F(AssetTree, WithoutMarkerClimbsToTheFileSystemRoot)
{
    fs::remove(root / "CMakeLists.txt");
    touch(top / "assets/above.txt");
    EXPECT_EQ(findAssetCandidates(bin.string(), "assets/above.txt").size(), 1u);
}

// An installed game: prefix/bin/velorun and prefix/share/velorun/assets/,
// with no project root anywhere above.
TEST_F(AssetTree, InstalledGameFindsItsDataFolder)
{
    const fs::path prefix = top / "prefix";
    const fs::path installedBin = prefix / "bin";
    fs::create_directories(installedBin);
    touch(prefix / "share/velorun/assets/a.txt");
    EXPECT_EQ(findAssetCandidates(installedBin.string(), "assets/a.txt"),
              std::vector<std::string>{(prefix / "share/velorun/assets/a.txt").string()});

    // A copy on the climb as well: two candidates, the climb's first.
    touch(prefix / "assets/a.txt");
    EXPECT_EQ(findAssetCandidates(installedBin.string(), "assets/a.txt"),
              (std::vector<std::string>{(prefix / "assets/a.txt").string(),
                                        (prefix / "share/velorun/assets/a.txt").string()}));
}

// Inside a build tree the project root's copy is the only one: a data
// folder beside the binary is not looked in.
TEST_F(AssetTree, BuildTreeIgnoresADataFolder)
{
    touch(root / "assets/a.txt");
    touch(root / "build/share/velorun/assets/a.txt");
    EXPECT_EQ(findAssetCandidates(bin.string(), "assets/a.txt"),
              std::vector<std::string>{(root / "assets/a.txt").string()});
}

TEST_F(AssetTree, AbsolutePathResolvesToItselfOnce)
{
    touch(top / "abs.txt");
    EXPECT_EQ(findAssetCandidates(bin.string(), (top / "abs.txt").string()),
              std::vector<std::string>{(top / "abs.txt").string()});
}

// An installed game that cannot find its files says where it looked: the
// folders of the climb, a stray project marker that ended it, an "assets"
// that is not a folder.
TEST_F(AssetTree, AMissingFileNamesTheFoldersSearched)
{
    const fs::path home = top / "home";
    const fs::path prefix = home / ".local";
    touch(prefix / "share/velorun/assets/a.txt");
    touch(home / "CMakeLists.txt"); // a stray marker above the prefix
    fs::create_directories(prefix / "bin");
    EXPECT_TRUE(findAssetCandidates((prefix / "bin").string(), "assets/a.txt").empty());
    EXPECT_EQ(missingAssetMessage((prefix / "bin").string(), "assets/a.txt"),
              "Could not find the game's files: assets/a.txt is below none of the folders searched (" +
                  (prefix / "bin").string() + ", " + prefix.string() + ", " + home.string() +
                  "); the search stopped at " + home.string() +
                  ", which holds a CMakeLists.txt: a folder with one is taken for a project's root, and nothing "
                  "above it or beside the game's own folder is searched");

    // Without the marker: the whole climb, then the data folder, whose
    // assets/ is a file.
    fs::remove(home / "CMakeLists.txt");
    fs::remove_all(prefix / "share/velorun/assets");
    touch(prefix / "share/velorun/assets");
    const std::string message = missingAssetMessage((prefix / "bin").string(), "assets/a.txt");
    EXPECT_EQ(message.rfind("Could not find the game's files: assets/a.txt is below none of the folders searched (" +
                                (prefix / "bin").string() + ", " + prefix.string() + ", " + home.string() + ", ",
                            0),
              0u)
        << message;
    const std::string end = ", /, " + (prefix / "share/velorun").string() + "); " +
                            (prefix / "share/velorun/assets").string() + " is not a folder";
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), end.size())), end) << message;
}

TEST(AssetPathDeath, MissingTextureIsFatal)
{
    EXPECT_EXIT(findTextureFile("assets/textures/nowhere-at-all.png"), ::testing::ExitedWithCode(1),
                "");
}
