// The level checksum covers the model and the material libraries it names,
// and only files a level may name.
#include "run/LevelChecksum.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velorun {
namespace {

class LevelChecksumTest : public testing::Test {
protected:
    void SetUp() override
    {
        write("level.obj", "mtllib level.mtl\no Start\nv 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
        write("level.mtl", "newmtl start\nKd 1 1 1\n");
    }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    uint64_t checksum()
    {
        std::string error;
        const std::optional<uint64_t> value = levelChecksum((folder / "level.obj").string(), error);
        EXPECT_TRUE(value) << error;
        return value.value_or(0);
    }

    test::TempFolder temp;
    const std::filesystem::path& folder = temp.path;
};

TEST_F(LevelChecksumTest, ChangesWithTheModelAndItsMaterials)
{
    const uint64_t original = checksum();
    EXPECT_EQ(checksum(), original);
    write("level.mtl", "newmtl start\nKd 1 1 0\n");
    const uint64_t otherMaterial = checksum();
    EXPECT_NE(otherMaterial, original);
    write("level.obj", "mtllib level.mtl\no Start\nv 0 0 0\nv 1 0 0\nv 0 0 2\nf 1 2 3\n");
    EXPECT_NE(checksum(), otherMaterial);
}

// A library counts as the importer finds it, relative to the model: named
// through a folder or "./" like a plain name. One that leads out of the
// level's asset tree (through ".." or a link) is never read, as the
// importer never opens it.
TEST_F(LevelChecksumTest, ALibraryCountsWhereTheImporterFindsIt)
{
    std::filesystem::create_directories(folder / "assets/models/sub");
    write("outside.mtl", "newmtl start\n");
    std::filesystem::create_symlink(folder / "outside.mtl", folder / "assets/models/sub/link.mtl");
    const struct {
        const char* name;     // as the model names it
        const char* library;  // the file changed, below assets/models
        bool counted;
    } cases[] = {
        {"level.mtl", "level.mtl", true},
        {"sub/other.mtl", "sub/other.mtl", true},
        {"./level.mtl", "level.mtl", true},
        {".\\sub\\other.mtl", "sub/other.mtl", true},
        {"sub/../level.mtl", "level.mtl", true},
        {"../../outside.mtl", "../../outside.mtl", false},
        {"sub/link.mtl", "../../outside.mtl", false},
    };
    const std::string model = (folder / "assets/models/level.obj").string();
    const auto checksumOf = [&model] {
        std::string error;
        const std::optional<uint64_t> value = levelChecksum(model, error);
        EXPECT_TRUE(value) << error;
        return value.value_or(0);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("assets/models/level.obj", std::string("mtllib ") + c.name + "\no Start\n");
        write("assets/models/" + std::string(c.library), "newmtl start\nKd 1 1 1\n");
        const uint64_t before = checksumOf();
        write("assets/models/" + std::string(c.library), "newmtl start\nKd 1 0 1\n");
        EXPECT_EQ(checksumOf() != before, c.counted);
    }
}

TEST_F(LevelChecksumTest, AMaterialLibraryCountsOnlyAfterTheMtllibKeyword)
{
    struct Case {
        const char* model;
        bool counted; // whether changing level.mtl changes the checksum
    };
    const Case cases[] = {
        {"mtllib level.mtl\n", true},
        {"\t mtllib\tother.mtl  level.mtl\r\no Start\n", true},
        {"o Start\nmtllib level.mtl", true}, // the last line, with no newline
        {"mtllibs level.mtl\n", false},
        {"# mtllib level.mtl\n", false},
        {"mtllib\nlevel.mtl\n", false},
        {"\xEF\xBB\xBFmtllib level.mtl\no Start\n", true}, // the model reader reads past the mark
    };
    for (const Case& c : cases) {
        write("level.obj", c.model);
        write("level.mtl", "newmtl start\nKd 1 1 1\n");
        const uint64_t before = checksum();
        write("level.mtl", "newmtl start\nKd 1 1 0\n");
        EXPECT_EQ(checksum() != before, c.counted) << c.model;
    }
}

TEST_F(LevelChecksumTest, MissingModelIsReported)
{
    std::string error;
    EXPECT_FALSE(levelChecksum((folder / "none.obj").string(), error));
    EXPECT_EQ(error, "cannot read the level file");
}

// The importer's budget: a library counts each time the model names it.
TEST_F(LevelChecksumTest, ALibraryNamedPastTheLevelsBudgetIsRefused)
{
    constexpr std::size_t LIBRARY_BYTES = std::size_t(1) << 20;
    const std::size_t fits = LEVEL_FILES_MAX_BYTES / LIBRARY_BYTES;
    std::string model;
    for (std::size_t i = 0; i <= fits; ++i)
        model += "mtllib level.mtl\n";
    write("level.obj", model);
    write("level.mtl", "newmtl start\n#" + std::string(LIBRARY_BYTES - 15, 'x') + "\n");
    std::string error;
    EXPECT_FALSE(levelChecksum((folder / "level.obj").string(), error));
    EXPECT_EQ(error, "cannot read its material library level.mtl: it takes the level's files to "
                         + std::to_string(model.size() + LEVEL_FILES_MAX_BYTES) + " bytes, over their budget of "
                         + std::to_string(LEVEL_FILES_MAX_BYTES) + " bytes");
}

} // namespace
} // namespace velorun
