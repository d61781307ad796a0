// Which embedded texture a path names, and which texture paths may be
// resolved at all: nothing absolute, nothing that climbs out of assets/, by
// its text or through a symbolic link.
#include "level/TextureLookup.h"

#include "LevelTestSupport.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace velorun;

TEST(TextureLookup, EmbeddedTexturesByNumberOrFileName)
{
    aiScene scene;
    const char* names[] = {"a.png", "art/b.png", "C:\\art\\c.png"};
    scene.mNumTextures = 3;
    // The scene's destructor deletes the array and the textures in it, so both are allocated with
    // new and nothing is freed here.
    scene.mTextures = new aiTexture*[3];
    for (unsigned i = 0; i < 3; ++i) {
        scene.mTextures[i] = new aiTexture();
        scene.mTextures[i]->mFilename = aiString(names[i]);
    }
    // "*" and a whole number picks by index, so "*3" is past the three textures. Other names are
    // compared by what follows the last slash or backslash, case included: "x/y/b.png" finds
    // "art/b.png", "b.PNG" finds nothing.
    const std::pair<std::string, int> cases[] = {
        {"*0", 0},   {"*2", 2},         {"*3", -1},  {"*7", -1}, {"*99999999999", -1}, {"*", -1},
        {"*1x", -1}, {"a.png", 0},      {"x/y/b.png", 1}, {"dir\\c.png", 2}, {"b.PNG", -1}, {"d.png", -1},
    };
    for (const auto& [path, index] : cases)
        EXPECT_EQ(findEmbeddedTexture(scene, path), index) << path;
}

TEST(TextureLookup, CandidatesMustStayInsideAssets)
{
    // The path is judged step by step and not by where it ends:
    // "assets/../assets/textures/crate.png" is refused for leaving assets/ on the way, while
    // "assets/textures/../models/crate.png" stays below it throughout. Backslashes count as
    // separators too.
    const std::pair<const char*, bool> cases[] = {
        {"assets/textures/crate.png", true},
        {"assets/textures/../models/crate.png", true},
        {"assets/textures//crate.png", true},
        {"assets/textures/../../crate.png", false},
        {"assets/textures/../../../etc/passwd", false},
        {"assets/models/textures/..\\..\\..\\x.png", false},
        {"assets/../assets/textures/crate.png", false},
        {"/etc/passwd", false},
        {"C:\\windows\\x.png", false},
        {"textures/crate.png", false},
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ(staysInsideAssets(path), inside) << path;
}

TEST(TextureLookup, EscapingNamesAreNeverResolved)
{
    for (const char* name : {"../../../etc/passwd", "/etc/passwd", "../../CMakeLists.txt", "../../../CMakeLists.txt"})
        EXPECT_EQ(findLevelTextureFile(name), "") << name;
    // Shows that the lookup does find files here; otherwise finding nothing at all would pass the
    // loop above.
    EXPECT_NE(findLevelTextureFile("crate.png"), "");
}

// The text of a name may stay inside assets/ while a link there leads out.
TEST(TextureLookup, FilesReachedThroughLinksMustStayInsideAssets)
{
    namespace fs = std::filesystem;
    const test::TempFolder folder;
    test::writeFixture(folder, "CMakeLists.txt", ""); // the top of the search
    test::writeFixture(folder, "secret.png", "outside");
    test::writeFixture(folder, "assets/models/textures/wood.png", "inside");
    test::writeFixture(folder, "assets/textures/crate.png", "inside");
    fs::create_symlink(folder.path / "secret.png", folder.path / "assets/textures/out.png");
    // A relative target counts from the folder the link is in, so three steps up lead to the top
    // of the temporary tree.
    fs::create_symlink("../../../secret.png", folder.path / "assets/models/textures/rel.png");
    fs::create_symlink(folder.path, folder.path / "assets/textures/up");
    fs::create_symlink(folder.path / "assets/models/textures/wood.png", folder.path / "assets/textures/in.png");
    // Points the search at the temporary tree and hands back its first candidate, or an empty path
    // when there is none.
    const AssetFinder finder = [&](const std::string& relativePath) {
        const std::vector<std::string> found = findAssetCandidates(folder.path.string(), relativePath);
        return found.empty() ? std::string() : found.front();
    };
    // What counts is where the file really lies: "up" leads out of assets/, but
    // "up/assets/textures/crate.png" comes back in and is accepted. An accepted name gives the
    // path through the link, not the link's target.
    const std::pair<const char*, std::string> cases[] = {
        {"crate.png", (folder.path / "assets/textures/crate.png").string()},
        {"wood.png", (folder.path / "assets/models/textures/wood.png").string()},
        {"in.png", (folder.path / "assets/textures/in.png").string()},
        {"out.png", ""},
        {"rel.png", ""},
        {"up/secret.png", ""},
        {"up/assets/textures/crate.png", (folder.path / "assets/textures/up/assets/textures/crate.png").string()},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(findLevelTextureFile(name, finder), file) << name;
}
