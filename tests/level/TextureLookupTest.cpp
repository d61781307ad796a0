// Which embedded texture a path names, and which texture paths may be
// resolved at all: nothing absolute, nothing that climbs out of assets/.
#include "level/TextureLookup.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <string>

using namespace velorun;

TEST(TextureLookup, EmbeddedTexturesByNumberOrFileName)
{
    aiScene scene;
    const char* names[] = {"a.png", "art/b.png", "C:\\art\\c.png"};
    scene.mNumTextures = 3;
    scene.mTextures = new aiTexture*[3];
    for (unsigned i = 0; i < 3; ++i) {
        scene.mTextures[i] = new aiTexture();
        scene.mTextures[i]->mFilename = aiString(names[i]);
    }
    const std::pair<std::string, int> cases[] = {
        {"*0", 0},   {"*2", 2},         {"*3", -1},  {"*7", -1}, {"*99999999999", -1}, {"*", -1},
        {"*1x", -1}, {"a.png", 0},      {"x/y/b.png", 1}, {"dir\\c.png", 2}, {"b.PNG", -1}, {"d.png", -1},
    };
    for (const auto& [path, index] : cases)
        EXPECT_EQ(findEmbeddedTexture(scene, path), index) << path;
}

TEST(TextureLookup, CandidatesMustStayInsideAssets)
{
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
    EXPECT_NE(findLevelTextureFile("crate.png"), "");
}
