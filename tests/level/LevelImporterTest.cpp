// The importer without the level's drawing (what the headless simulator uses): names,
// root name, centring and actors on small fixture levels; the failures that
// stop start-up, each with its one line; the asset-tree fence; the shipped
// level's objects and route.
#include "level/LevelImporter.h"

#include "LevelTestSupport.h"
#include "framework/AssetPath.h"
#include "framework/FileLimits.h"
#include "framework/ReadBudget.h"
#include "level/AssetTreeIOSystem.h"
#include "level/LevelTextures.h"
#include "level/ObjNameLimits.h"
#include "level/ObjectMetadata.h"
#include "level/TextureLookup.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "physics/PhysicsShape.h"
#include "physics/RigidActor.h"
#include "physics/TriangleMesh.h"

#include <assimp/IOStream.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

using namespace velorun;
using namespace velorun::test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

const LevelLoadOptions HEADLESS{};

const std::string TRIANGLE = "v 0 0 0\nv 3 0 0\nv 0 6 3\nf 1 2 3\n";

// Loads headless and returns the root; the test fails on any error line.
GameNode* loadQuietly(const std::string& path)
{
    CaptureStderr();
    GameNode* root = keepLevel(loadLevel(path, *levelWorld().engine, HEADLESS));
    EXPECT_EQ(GetCapturedStderr(), "");
    return root;
}

class LevelImporter : public testing::Test {
protected:
    void SetUp() override { levelWorld(); }

    TempFolder folder;
};

} // namespace

TEST_F(LevelImporter, ObjectsKeepTheFileOrderAndTheRootTakesTheStem)
{
    GameNode* root = loadQuietly(writeFixture(folder, "assets/models/level.obj",
                                              "o C\n" + TRIANGLE + "o A\nf 1 2 3\no B\nf 1 2 3\n"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "level");
    ASSERT_EQ(root->children.size(), 3u);
    const char* names[] = {"C", "A", "B"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(root->children[i]->name, names[i]);
        EXPECT_NE(dynamic_cast<PhysicsNode*>(root->children[i]), nullptr);
        EXPECT_TRUE(root->children[i]->children.empty()) << "nothing drawn without the drawing";
    }
}

// Levels are OBJ files. Another format is refused by its name before
// anything is read, with a reason (a glTF's own reader would follow its
// buffer to /dev/zero and fail without one); another format's bytes under
// an OBJ name reach the OBJ reader alone.
TEST_F(LevelImporter, OtherModelFormatsAreRefusedWithAReason)
{
    const std::string gltf = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"/dev/zero","byteLength":1000000000}]})";
    const std::string solid = "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                              "endloop\nendfacet\nendsolid\n";
    const struct {
        const char* file;
        std::string text;
        bool byName; // refused for its name, before the model reader
    } cases[] = {
        {"level.gltf", gltf, true},
        {"level.stl", solid, true},
        {"level.ply", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n", true},
        {"level", "o A\n" + TRIANGLE, true},
        {"level.obj.glb", "glTF", true},
        {"gltf.obj", gltf, false},
        {"stl.obj", solid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = writeFixture(folder, std::string("assets/models/") + c.file, c.text);
        std::string problem;
        LevelLoadOptions options = HEADLESS;
        options.problem = &problem;
        EXPECT_EQ(keepLevel(loadLevel(path, *levelWorld().engine, options)), nullptr);
        if (c.byName)
            EXPECT_EQ(problem, "ERROR::FORMAT::" + path + ": a level is an OBJ model (a file ending in .obj)");
        else
            EXPECT_TRUE(problem.starts_with("ERROR::ASSIMP::") && problem.size() > 15) << problem;
    }
    // Upper case is still OBJ.
    EXPECT_NE(loadQuietly(writeFixture(folder, "assets/models/UPPER.OBJ", "o A\n" + TRIANGLE)), nullptr);
}

TEST_F(LevelImporter, OneTriangleSitsAtItsCentroidWithCentredVertices)
{
    GameNode* root = loadQuietly(writeFixture(folder, "assets/models/tri.obj", "o Tri\n" + TRIANGLE));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 1u);
    auto* node = dynamic_cast<PhysicsNode*>(root->children[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "Tri");
    EXPECT_EQ(node->position, glm::vec3(1.0f, 2.0f, 1.0f));
    EXPECT_EQ(node->getActor()->getGlobalPose().p, glm::vec3(1.0f, 2.0f, 1.0f));
    EXPECT_EQ(node->getActor()->userData, node);
    EXPECT_EQ(node->getActor()->getScene(), nullptr);
    const auto& geometry = std::get<TriangleMeshGeometry>(node->getActor()->getShapes()[0]->getGeometry());
    const std::vector<glm::vec3> centred{{-1, -2, -1}, {2, -2, -1}, {-1, 4, 2}};
    EXPECT_EQ(geometry.mesh->getVertices(), centred);
}

// The model reader's errors name no line; the line the scan finds first
// that it fails on is named in front of them. Lines it reads past (indented,
// comments) are counted but not read.
TEST_F(LevelImporter, ObjErrorsNameTheirLine)
{
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"; // lines 2 to 4 after "o A"
    const std::pair<std::string, std::string> cases[] = {
        {"f 1 2 9\n", "line 5: vertex index 9 is beyond the file's 3 vertices (OBJ: vertex index out of range)"},
        // The first line past them, not the highest index.
        {"f 1 2 3\nf 1 2 5\nf 1 2 8\n",
         "line 6: vertex index 5 is beyond the file's 3 vertices (OBJ: vertex index out of range)"},
        {"f 1 2 -4\n",
         "line 5: vertex index -4 reaches back past the 3 vertices before it (OBJ: vertex index out of "
         "range)"},
        {"f 0 1 2\n", "line 5: vertex index 0: indices count from 1 (OBJ: Invalid face index.)"},
        {"f 1 2 x/1\n", "line 5: \"x/1\" is not a vertex index (OBJ: Invalid face index.)"},
        {"# a comment\n  v 1 1 1\nfoo bar\n",
         "line 7: \"foo\" is not an OBJ statement: the model reader reads a line starting with 'f' as a face (OBJ: "
         "Invalid face index.)"},
        // A vertex it cannot read is not one: the faces after it are beyond.
        {"v 1 zz 0\nf 1 2 4\n", "line 5: \"zz\" is not a number (OBJ: vertex index out of range)"},
        {"v 1 0\nf 1 2 4\n", "line 5: a vertex of 2 coordinates; vertices have 3 (OBJ: vertex index out of range)"},
        {"vt 0 zz\n", "line 5: \"zz\" is not a number (OBJ: Invalid number of components)"},
    };
    for (const auto& [faces, reason] : cases) {
        SCOPED_TRACE(faces);
        const std::string path = writeFixture(folder, "assets/models/lines.obj", "o A\n" + tri + faces);
        std::string problem;
        LevelLoadOptions options = HEADLESS;
        options.problem = &problem;
        EXPECT_EQ(keepLevel(loadLevel(path, *levelWorld().engine, options)), nullptr);
        EXPECT_EQ(problem, "ERROR::ASSIMP::lines.obj: " + reason);
    }
    // What the model reader reads past names nothing.
    EXPECT_NE(loadQuietly(writeFixture(folder, "assets/models/fine.obj", "o A\n" + tri + "  v 1 zz\nf 1 2 3\n")), nullptr);
}

// Each failure of the table stops start-up: a file Assimp cannot read gives
// null and Assimp's two lines; anything else throws one line naming the file
// and the object.
TEST_F(LevelImporter, FailuresReportTheFileAndTheObject)
{
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::string object; // "" when the file cannot be imported at all
        std::string reason;
        std::string materials = ""; // written as level.mtl beside the file
    };
    // Assimp empties names of 1024 bytes or more: a deadly object would load
    // as a harmless unnamed one, a texture as none.
    const std::string longName = "Lava||{\"ft\":[\"DEATH\"],\"pad\":\"" + std::string(1000, 'x') + "\"}";
    const std::string longTexture = std::string(1030, 't') + ".png";
    const Case cases[] = {
        {"not importable", "level.obj", "f 1 2 3\n# long enough for Assimp to look\n", "",
         "ERROR::ASSIMP::level.obj: line 1: vertex index 1 is beyond the file's 0 vertices (OBJ: vertex index out "
         "of range)\n"},
        {"metadata element not a string", "level.obj", "o Crate||{\"ft\":[1]}\n" + TRIANGLE,
         "Crate||{\"ft\":[1]}", "[json.exception.type_error.302] type must be string, but is number"},
        {"flat dynamic mesh", "level.obj", "o Flat||{\"ft\":[\"IS_DYNAMIC\"]}\n" + TRIANGLE,
         "Flat||{\"ft\":[\"IS_DYNAMIC\"]}", "Could not cook convex mesh."},
        {"static triangles over the size limit", "level.obj",
         "o Floor\nv -500000 0 -500000\nv 500000 0 -500000\nv 500000 0 500000\nv -500000 0 500000\nf 1 2 3 4\n",
         "Floor", "a triangle side is 1414214 units long; the triangles of a static object may be at most 1000 units a "
                  "side, or the player sinks through them (split it into smaller ones)"},
        {"line faces", "level.obj", "o Wire\nv 0 0 0\nv 1 0 0\nl 1 2\n", "Wire",
         "the mesh has point or line faces; only triangles are supported"},
        {"point faces", "level.obj", "o Dot\nv 0 0 0\nv 1 0 0\np 1\n# padding for the size check\n", "Dot",
         "the mesh has point or line faces; only triangles are supported"},
        {"object name over the limit", "level.obj", "o A\n" + TRIANGLE + "o " + longName + "\nf 1 2 3\n",
         longName.substr(0, 40) + "...", "the name is 1031 bytes long; names must be at most 1023 bytes"},
        {"group name over the limit", "level.obj", "g " + std::string(1024, 'g') + "\n" + TRIANGLE,
         std::string(40, 'g') + "...", "the name is 1024 bytes long; names must be at most 1023 bytes"},
        {"texture name over the limit", "level.obj", "mtllib level.mtl\no Crate\nusemtl wood\n" + TRIANGLE, "Crate",
         "the texture of its material wood: the name is 1034 bytes long; names must be at most 1023 bytes",
         "newmtl wood\nmap_Kd " + longTexture + "\n"},
        // The model reader writes through a material that does not exist yet.
        {"material statement before any material", "level.obj", "mtllib level.mtl\no Crate\n" + TRIANGLE, "",
         "ERROR::MATERIAL::level.mtl: line 2: 'map_Kd' comes before any 'newmtl'\n",
         "# comments come first\nmap_Kd wood.png\nnewmtl wood\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFixture(folder, "assets/models/" + c.file, c.text);
        writeFixture(folder, "assets/models/level.mtl", c.materials);
        CaptureStderr();
        if (c.object.empty()) {
            EXPECT_EQ(keepLevel(loadLevel(path, *levelWorld().engine, HEADLESS)), nullptr);
            EXPECT_EQ(GetCapturedStderr(), c.reason + "\t Path: " + path + "\n");
            continue;
        }
        try {
            keepLevel(loadLevel(path, *levelWorld().engine, HEADLESS));
            ADD_FAILURE() << "no error";
        } catch (const LevelLoadError& error) {
            EXPECT_EQ(std::string(error.what()), "Could not load object '" + c.object + "' of level " + path + ": "
                                                     + c.reason);
        }
        EXPECT_EQ(GetCapturedStderr(), "") << "the caller prints the one line";
    }
}

// A level is shared between players: what it names may be a named pipe, a
// sparse gigabyte, or one library named far more often than any level needs
// (a link to a device leads out of the asset tree, which the fence refuses). Each is refused with one line before the model reader sees it,
// which would wait on the pipe for ever or read without end.
TEST_F(LevelImporter, LevelFilesTheReaderCannotUseAreRefusedWithOneLine)
{
    constexpr std::size_t LIBRARY_BYTES = std::size_t(1) << 20;
    std::string namedOften;
    for (std::size_t i = 0; i <= LEVEL_FILES_MAX_BYTES / LIBRARY_BYTES; ++i)
        namedOften += "mtllib often.mtl\n";
    namedOften += "o A\n" + TRIANGLE;
    // A reader that waited on the named pipe would hang for ever: the test
    // process ends in 30 s instead (SIGALRM), a failure.
    ::alarm(30);
    const std::string models = (folder.path / "assets/models").string();
    std::filesystem::create_directories(models + "/sub");
    ASSERT_EQ(::mkfifo((models + "/sub/pipe.mtl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((models + "/pipe.mtl").c_str(), 0600), 0);
    std::ofstream(models + "/huge.mtl").put('#');
    std::filesystem::resize_file(models + "/huge.mtl", std::uintmax_t(1) << 30);
    writeFixture(folder, "assets/models/often.mtl", "newmtl a\n#" + std::string(LIBRARY_BYTES - 11, 'x') + "\n");
    ASSERT_EQ(::mkfifo((models + "/level_pipe.obj").c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string file; // written with text unless it is there already
        std::string text;
        std::string reason;
    } cases[] = {
        {"library below the model's folder", "level.obj", "mtllib sub/pipe.mtl\no A\n" + TRIANGLE,
         models + "/sub/pipe.mtl: it is a named pipe, not a regular file"},
        {"library named with ./", "level.obj", "mtllib ./pipe.mtl\no A\n" + TRIANGLE,
         models + "/./pipe.mtl: it is a named pipe, not a regular file"},
        {"sparse gigabyte library", "level.obj", "mtllib huge.mtl\no A\n" + TRIANGLE,
         models + "/huge.mtl: it is larger than " + std::to_string(LEVEL_FILE_MAX_BYTES) + " bytes"},
        // Each mention is read again by the model reader: the 384th takes the
        // level over, model included.
        {"library named past the budget", "level.obj", namedOften,
         models + "/often.mtl takes the level's files to " + std::to_string(namedOften.size() + LEVEL_FILES_MAX_BYTES)
             + " bytes, over their budget of " + std::to_string(LEVEL_FILES_MAX_BYTES) + " bytes"},
        {"the model itself", "level_pipe.obj", "", models + "/level_pipe.obj: it is a named pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = models + "/" + c.file;
        if (!c.text.empty())
            writeFixture(folder, "assets/models/" + c.file, c.text);
        CaptureStderr();
        EXPECT_EQ(keepLevel(loadLevel(path, *levelWorld().engine, HEADLESS)), nullptr);
        EXPECT_EQ(GetCapturedStderr(), "ERROR::FILE::" + c.reason + "\n\t Path: " + path + "\n");
    }
    ::alarm(0);
}

// Texture files count in the same budget, DDS files too, each file once
// however many objects name it.
TEST_F(LevelImporter, TextureFilesCountInTheLevelsBudget)
{
    const std::string dds = writeFixture(folder, "assets/textures/a.dds", "DDS " + std::string(200, 'd'));
    const std::string png = (folder.path / "assets/textures/b.png").string();
    writePng(png, 2, 2, 4, std::vector<std::uint8_t>(16, 9));
    const std::size_t pngBytes = std::filesystem::file_size(png);
    ReadBudget budget(204 + pngBytes - 1, "the level's files");
    LevelTextures textures(&budget);
    EXPECT_EQ(textures.check(dds), "is not a DXT1, DXT3 or DXT5 DDS file the game can read");
    EXPECT_EQ(textures.check(dds), "is not a DXT1, DXT3 or DXT5 DDS file the game can read");
    EXPECT_EQ(budget.used(), 204u);
    EXPECT_EQ(textures.check(png), "its texture " + png + " takes the level's files to " + std::to_string(204 + pngBytes)
                                       + " bytes, over their budget of " + std::to_string(204 + pngBytes - 1) + " bytes");
}

// The model reader triangulates a face in time that grows with the square
// of its corners: a face over the limit is refused by its line, before the
// reader starts; a face at the limit loads.
TEST_F(LevelImporter, FacesOverTheCornerLimitAreRefusedByTheirLine)
{
    constexpr int HUGE_FACE = 32767;
    std::string text = "o Disc\n";
    for (int i = 0; i < HUGE_FACE; ++i)
        text += "v " + std::to_string(std::cos(i * 6.2831853 / HUGE_FACE)) + " 0 "
            + std::to_string(std::sin(i * 6.2831853 / HUGE_FACE)) + "\n";
    const int firstFaceLine = HUGE_FACE + 2;
    std::string face = "f";
    for (int i = 1; i <= HUGE_FACE; ++i)
        face += " " + std::to_string(i);
    for (int f = 0; f < 10; ++f)
        text += face + "\n";
    const std::string path = writeFixture(folder, "assets/models/discs.obj", text);
    CaptureStderr();
    EXPECT_EQ(keepLevel(loadLevel(path, *levelWorld().engine, HEADLESS)), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "ERROR::FACE::discs.obj: line " + std::to_string(firstFaceLine) + ": a face of "
                                       + std::to_string(HUGE_FACE) + " vertices; faces may have at most "
                                       + std::to_string(LEVEL_FACE_VERTEX_LIMIT) + "\n\t Path: " + path + "\n");

    // A polygon of exactly the limit's corners becomes corners - 2 triangles.
    std::string atLimit = "o Disc\n";
    std::string corners = "f";
    for (std::size_t i = 0; i < LEVEL_FACE_VERTEX_LIMIT; ++i) {
        const double angle = double(i) * 6.2831853 / double(LEVEL_FACE_VERTEX_LIMIT);
        atLimit += "v " + std::to_string(std::cos(angle)) + " 0 " + std::to_string(std::sin(angle)) + "\n";
        corners += " " + std::to_string(i + 1);
    }
    GameNode* root = loadQuietly(writeFixture(folder, "assets/models/disc.obj", atLimit + corners + "\n"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 1u);
    auto* node = dynamic_cast<PhysicsNode*>(root->children[0]);
    ASSERT_NE(node, nullptr);
    const auto& geometry = std::get<TriangleMeshGeometry>(node->getActor()->getShapes()[0]->getGeometry());
    EXPECT_EQ(geometry.mesh->getTriangleCount(), LEVEL_FACE_VERTEX_LIMIT - 2);
}

// Up to the limit a name keeps its metadata, and a texture name its texture.
TEST_F(LevelImporter, NamesAtTheLimitKeepTheirMetadata)
{
    std::string name = "Lava||{\"ft\":[\"DEATH\"],\"pad\":\"\"}";
    name.insert(name.size() - 2, LEVEL_NAME_LIMIT - name.size(), 'x');
    writeFixture(folder, "assets/models/level.mtl", "newmtl wood\nmap_Kd " + std::string(LEVEL_NAME_LIMIT, 't') + "\n");
    GameNode* root = loadQuietly(writeFixture(folder, "assets/models/level.obj",
                                              "mtllib level.mtl\no " + name + "\nusemtl wood\n" + TRIANGLE));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->name, name);
    auto* node = dynamic_cast<PhysicsNode*>(root->children[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getActor()->getShapes()[0]->getQueryFilterData().word0, CAT_DEATH);
}

// Assimp reads through the fence: a material library outside the asset tree
// is never opened, not even by a path that climbs back out of it.
TEST_F(LevelImporter, AssetTreeIOSystemOpensOnlyInsideTheTree)
{
    const std::string level = writeFixture(folder, "assets/models/level.obj", "o A\n" + TRIANGLE);
    writeFixture(folder, "assets/models/level.mtl", "newmtl inside\n");
    writeFixture(folder, "outside.mtl", "newmtl outside\n");
    std::filesystem::create_directories(folder.path / "assets/textures");
    std::filesystem::create_symlink(folder.path / "outside.mtl", folder.path / "assets/textures/link.mtl");

    const std::filesystem::path root = AssetTreeIOSystem::rootFor(level);
    EXPECT_EQ(root, std::filesystem::weakly_canonical(folder.path / "assets"));
    AssetTreeIOSystem io(root);
    struct Case {
        std::string path;
        const char* mode;
        bool inside;
        bool opens;
    };
    const std::string models = (folder.path / "assets/models/").string();
    const Case cases[] = {
        {models + "level.mtl", "rb", true, true},
        {models + "../models/level.mtl", "rb", true, true},
        {models + "../../outside.mtl", "rb", false, false},
        {(folder.path / "outside.mtl").string(), "rb", false, false},
        {(folder.path / "assets/textures/link.mtl").string(), "rb", false, false},
        {models + "level.mtl", "wb", true, false},
        {models + "level.mtl", "r+", true, false},
        {"/etc/passwd", "rb", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(io.Exists(c.path.c_str()), c.inside) << c.path;
        Assimp::IOStream* stream = io.Open(c.path.c_str(), c.mode);
        EXPECT_EQ(stream != nullptr, c.opens) << c.path << " " << c.mode;
        if (stream != nullptr)
            io.Close(stream);
    }
}

TEST_F(LevelImporter, ALevelOutsideAnyAssetFolderReadsOnlyItsOwnFolder)
{
    const std::string level = writeFixture(folder, "levels/mine/level.obj", "o A\n" + TRIANGLE);
    EXPECT_EQ(AssetTreeIOSystem::rootFor(level), std::filesystem::weakly_canonical(folder.path / "levels/mine"));
}

TEST_F(LevelImporter, ShippedLevelLoadsHeadlessWithItsRouteOverSafeGround)
{
    const std::string path = findAssetPath("assets/models/level.obj");
    GameNode* root = loadQuietly(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "level");

    std::ifstream file(path);
    std::vector<std::string> objectNames;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("o ", 0) == 0)
            objectNames.push_back(line.substr(2));
    }
    ASSERT_EQ(root->children.size(), objectNames.size());
    nlohmann::json route;
    for (std::size_t i = 0; i < objectNames.size(); ++i) {
        EXPECT_EQ(root->children[i]->name, objectNames[i]);
        const std::size_t separator = objectNames[i].find("||");
        if (separator != std::string::npos) {
            const nlohmann::json metadata = nlohmann::json::parse(objectNames[i].substr(separator + 2));
            if (metadata.is_object() && metadata.contains("route"))
                route = metadata["route"];
        }
    }
    ASSERT_TRUE(route.is_array());

    // The first thing under each route point's feet is a static, harmless
    // body, right where the feet are.
    PhysicsEngine& engine = *levelWorld().engine;
    engine.addPhysicsNodes(root);
    constexpr float FEET_BELOW_CENTRE = 0.9f; // units
    for (const nlohmann::json& point : route) {
        const glm::vec3 centre(point[0].get<float>(), point[1].get<float>(), point[2].get<float>());
        RaycastHit hit;
        ASSERT_TRUE(engine.scene->raycast(centre, glm::vec3(0.0f, 1.0f, 0.0f), FEET_BELOW_CENTRE + 0.1f, hit))
            << point.dump();
        EXPECT_EQ(hit.actor->getType(), ActorType::RigidStatic) << point.dump();
        EXPECT_EQ(hit.shape->getQueryFilterData().word0 & CAT_DEATH, 0u) << point.dump();
        EXPECT_NEAR(hit.distance, FEET_BELOW_CENTRE, 1e-3f) << point.dump();
    }
}

// A model exported on Windows names its material library and its textures
// with '\' and a leading ".\": both mean what they mean there, and the fence
// around assets/ holds for them as for any other name.
TEST_F(LevelImporter, WindowsStyleNamesFindTheirFilesInsideTheTree)
{
    writeFixture(folder, "CMakeLists.txt", ""); // the top of the asset search
    const std::string level = writeFixture(folder, "assets/models/win.obj",
                                           "mtllib .\\lib\\win.mtl\nusemtl dot\no A\n" + TRIANGLE
                                               + "usemtl sub\no B\n" + TRIANGLE + "usemtl out\no C\n" + TRIANGLE);
    writeFixture(folder, "assets/models/lib/win.mtl",
                 "newmtl dot\nmap_Kd .\\tex.png\nnewmtl sub\nmap_Kd sub\\tex.png\n"
                 "newmtl out\nmap_Kd ..\\..\\..\\secret.png\n");
    // The same-named library the model reader falls back on must not be what is read.
    writeFixture(folder, "assets/models/win.mtl", "newmtl fallback\n");
    writeFixture(folder, "assets/textures/tex.png", "top");
    writeFixture(folder, "assets/textures/sub/tex.png", "sub");
    writeFixture(folder, "secret.png", "outside");

    Assimp::Importer importer;
    importer.SetIOHandler(new AssetTreeIOSystem(AssetTreeIOSystem::rootFor(level)));
    const aiScene* scene = importer.ReadFile(level, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const AssetFinder finder = [&](const std::string& relativePath) {
        const std::vector<std::string> found = findAssetCandidates(folder.path.string(), relativePath);
        return found.empty() ? std::string() : found.front();
    };
    std::map<std::string, std::string> resolved; // material -> file
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        aiString name;
        aiString texture;
        scene->mMaterials[m]->Get(AI_MATKEY_NAME, name);
        if (scene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
            resolved[name.C_Str()] = findLevelTextureFile(texture.C_Str(), finder);
    }
    const std::map<std::string, std::string> expected{
        {"dot", (folder.path / "assets/textures/tex.png").string()},
        {"sub", (folder.path / "assets/textures/sub/tex.png").string()},
        {"out", ""},
    };
    EXPECT_EQ(resolved, expected);
    EXPECT_EQ(portableLevelPath(".\\.\\a\\b.png"), "a/b.png");
    EXPECT_EQ(portableLevelPath("..\\..\\etc\\passwd"), "../../etc/passwd");
    EXPECT_EQ(findLevelTextureFile("..\\..\\..\\secret.png", finder), "");
    EXPECT_EQ(findLevelTextureFile("C:\\art\\tex.png", finder), "");
    EXPECT_EQ(findLevelTextureFile("\\\\server\\tex.png", finder), "");
}
