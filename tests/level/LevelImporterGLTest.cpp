// The importer with the level's drawing: what each object is drawn with (material
// values, shader variants, textures and their lookup) on small fixture
// levels, and the shipped level drawn from the spawn.
#include "level/LevelImporter.h"

#include "level/AssetTreeIOSystem.h"
#include "leveldraw/LevelDraw.h"

#include "GLContext.h"
#include "LevelTestSupport.h"
#include "framework/AssetPath.h"
#include "physics/PhysicsNode.h"
#include "physics/RigidActor.h"
#include "render/CTexture.h"
#include "render/DirectionalLight.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/MonoShader.h"
#include "render/PointLight.h"
#include "render/PostProcessingShaderPipeline.h"
#include "render/TextureMaterial.h"
#include "scene/FPCamera.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace velorun;
using namespace velorun::test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// These tests write small OBJ levels into a temporary folder, import them with drawLevel as the
// drawing, and inspect the Geometry child hung under each physics object: its buffers, material,
// shader and texture. SetUp must have a GL context and the level world ready before a level is
// loaded. Most tests go through load, which leaves the captured error lines in errors; those that
// destroy the level themselves or expect an exception call loadLevel directly. The last test
// renders the shipped level and reads a pixel back.
const std::string TRIANGLE = "v 0 0 0\nv 3 0 0\nv 0 6 3\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";

class LevelImporterGL : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test issues GL calls
        // without a context.
        ASSERT_NE(glContext(), nullptr);
        levelWorld();
    }

    // Loads drawn; the error lines written meanwhile go to errors.
    GameNode* load(const std::string& path, LevelLoadOptions options = {})
    {
        // Replaces whatever drawing the caller set. The options are a copy, so the caller's own
        // stay as they were.
        options.drawing = drawLevel;
        CaptureStderr();
        GameNode* root = keepLevel(loadLevel(path, *levelWorld().engine, options));
        errors = GetCapturedStderr();
        return root;
    }

    // Expects the drawn object to have the Geometry as its one child. The checks are EXPECT
    // because gtest's ASSERT macros return void and cannot stand in a function with a result;
    // at(0) throws if there is no child.
    static Geometry& geometryOf(GameNode& object)
    {
        EXPECT_EQ(object.children.size(), 1u);
        auto* geometry = dynamic_cast<Geometry*>(object.children.at(0));
        EXPECT_NE(geometry, nullptr);
        return *geometry;
    }

    TempFolder folder;
    std::string errors;
};

// Copies the first count positions back from GL memory, taking them as tightly packed vec3 from
// offset 0: 3 vertices are 36 bytes. The count must not exceed what the buffer holds, or GL raises
// an error and the vector keeps its initial values. Leaves GL_ARRAY_BUFFER unbound.
std::vector<glm::vec3> readPositions(const Geometry& geometry, std::size_t count)
{
    std::vector<glm::vec3> positions(count);
    glBindBuffer(GL_ARRAY_BUFFER, geometry.positionBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(glm::vec3)), positions.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return positions;
}

} // namespace

TEST_F(LevelImporterGL, GeometryChildHoldsTheCentredVertices)
{
    GameNode* root = load(writeFixture(folder, "assets/models/tri.obj", "o Tri\n" + TRIANGLE));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(errors, "");
    GameNode& object = *root->children.at(0);
    // The object sits at the mean of its vertices: x (0+3+0)/3 = 1, y (0+0+6)/3 = 2, z (0+0+3)/3 =
    // 1.
    EXPECT_EQ(object.position, glm::vec3(1.0f, 2.0f, 1.0f));
    Geometry& geometry = geometryOf(object);
    EXPECT_EQ(geometry.name, "Tri geometry");
    EXPECT_EQ(geometry.position, glm::vec3(0.0f));
    EXPECT_EQ(geometry.scale, glm::vec3(1.0f));
    EXPECT_EQ(geometry.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(geometry.indexCount, 3);
    // Each file vertex less the object's position (1, 2, 1): (3, 0, 0) becomes (2, -2, -1), and
    // (0, 6, 3) becomes (-1, 4, 2). Position and vertices together give the file's coordinates
    // again.
    const std::vector<glm::vec3> centred{{-1, -2, -1}, {2, -2, -1}, {-1, 4, 2}};
    EXPECT_EQ(readPositions(geometry, 3), centred);
}

// Headless and drawn, the same objects in the same places.
TEST_F(LevelImporterGL, HeadlessBuildsTheSameObjects)
{
    // OBJ indices count through the whole file, so B's vertices start at 4 after A's three. B is a
    // closed tetrahedron because a dynamic object needs a convex mesh, which cannot be cooked from
    // a flat triangle.
    const std::string path = writeFixture(folder, "assets/models/two.obj",
                                          "o A\n" + TRIANGLE + "o B||{\"ft\":[\"IS_DYNAMIC\"]}\nv 5 5 5\nv 6 5 5\n"
                                          "v 5 6 5\nv 5 5 6\nf 4 5 6\nf 4 6 7\nf 4 7 5\nf 5 7 6\n");
    GameNode* drawn = load(path);
    // Calls loadLevel itself, since load would put the drawing back into the options.
    GameNode* headless = keepLevel(loadLevel(path, *levelWorld().engine, LevelLoadOptions{}));
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(headless, nullptr);
    EXPECT_EQ(headless->name, drawn->name);
    ASSERT_EQ(headless->children.size(), drawn->children.size());
    for (std::size_t i = 0; i < drawn->children.size(); ++i) {
        auto* a = dynamic_cast<PhysicsNode*>(drawn->children[i]);
        auto* b = dynamic_cast<PhysicsNode*>(headless->children[i]);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->name, a->name);
        EXPECT_EQ(b->position, a->position);
        EXPECT_EQ(b->getActor()->getType(), a->getActor()->getType());
        // Two loads of one file share no actors; each level owns its own bodies.
        EXPECT_NE(b->getActor(), a->getActor());
        EXPECT_EQ(geometryOf(*a).name, a->name + " geometry");
        EXPECT_TRUE(b->children.empty());
    }
}

// A level left for another (the course list, F5) gives its GL objects back.
TEST_F(LevelImporterGL, ADestroyedLevelFreesWhatItDrew)
{
    std::string tga(18, '\0'); // 1x1, uncompressed true colour
    tga[2] = 2;
    tga[12] = tga[14] = 1;
    tga[16] = 24;
    // The three bytes after the header are the single 24-bit pixel. The header was built by
    // length, because a string literal would end at its first zero byte.
    writeFixture(folder, "assets/textures/dot.tga", tga + "\x40\x40\x40");
    writeFixture(folder, "assets/models/level.mtl", "newmtl red\nmap_Kd dot.tga\n");
    const std::string path
        = writeFixture(folder, "assets/models/level.obj", "mtllib level.mtl\no A\nusemtl red\n" + TRIANGLE);
    // The root is not handed to keepLevel here, as load would do, because this test ends the level
    // itself with destroyLevel.
    CaptureStderr();
    // Found in the level's own tree, as a level played with --level is.
    GameNode* root = loadLevel(path, *levelWorld().engine, LevelLoadOptions{drawLevel, AssetTreeIOSystem::finderFor(path)});
    errors = GetCapturedStderr();
    ASSERT_NE(root, nullptr) << errors;
    const Geometry& geometry = geometryOf(*root->children.at(0));
    // A plain pointer takes no share in the material. A shared_ptr kept here would hold the
    // material alive past destroyLevel.
    const auto* material = dynamic_cast<const TextureMaterial*>(geometry.material.get());
    ASSERT_TRUE(material && material->texture) << errors;
    // The GL names are copied out now, because geometry and material point into the level and must
    // not be used once it is destroyed.
    const GLuint texture = material->texture->id;
    const GLuint buffers[] = {geometry.positionBuffer, geometry.normalBuffer, geometry.indexBuffer};
    const GLuint vao = geometry.vao;
    // Shows the name is a live texture first; otherwise the false after destroyLevel would prove
    // nothing.
    ASSERT_TRUE(glIsTexture(texture));
    destroyLevel(root);
    EXPECT_FALSE(glIsTexture(texture));
    for (GLuint buffer : buffers)
        EXPECT_FALSE(glIsBuffer(buffer)) << buffer;
    EXPECT_FALSE(glIsVertexArray(vao));
}

TEST_F(LevelImporterGL, MaterialsTexturesAndShaderVariants)
{
    // No crate.png is written to the folder and no finder is passed, so it has to come from the
    // loader's default lookup. The other names with a map_Kd must fail that lookup.
    writeFixture(folder, "assets/models/level.mtl",
                 "newmtl red\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0.4 0.5 0.6\nNs 7\nmap_Kd crate.png\n"
                 "newmtl plain\nKa 0.5 0.5 0.5\n"
                 "newmtl star\nmap_Kd *7\n"
                 "newmtl climb\nmap_Kd ../../../etc/passwd\n"
                 "newmtl absolute\nmap_Kd /etc/passwd\n"
                 "newmtl detour\nmap_Kd ../textures/crate.png\n");
    const std::string objects[][2] = {
        {"A", "red"}, {"B", "red"}, {"C||{\"sft\":[\"NO_TEXTURE\"]}", "plain"}, {"D||{\"sft\":[]}", "star"},
        {"E", "climb"}, {"F", "absolute"}, {"G", "detour"},
    };
    std::string obj = "mtllib level.mtl\nv 0 0 0\nv 3 0 0\nv 0 6 3\n";
    for (const auto& [name, material] : objects)
        obj += "o " + name + "\nusemtl " + material + "\nf 1 2 3\n";
    GameNode* root = load(writeFixture(folder, "assets/models/level.obj", obj));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 7u);
    // The lines follow the order of objects D, E and F. Assimp uses a name like *7 for an image
    // embedded in the model; here it is expected to be reported like any missing file. C prints
    // nothing, as its material names no texture.
    EXPECT_EQ(errors, "Could not find texture file: *7\n"
                      "Could not find texture file: ../../../etc/passwd\n"
                      "Could not find texture file: /etc/passwd\n");

    std::vector<std::shared_ptr<Material>> materials;
    for (GameNode* object : root->children)
        materials.push_back(geometryOf(*object).material);
    for (const auto& material : materials)
        EXPECT_EQ(material->diffuseColor, glm::vec3(1.0f)) << "the file's red diffuse is not used";

    auto* a = dynamic_cast<TextureMaterial*>(materials[0].get());
    auto* b = dynamic_cast<TextureMaterial*>(materials[1].get());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ambientColor, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(a->specularColor, glm::vec3(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(a->specularAlpha, 7.0f);
    // Objects using one library entry still get a Material each; what they share is the texture
    // and the shader.
    EXPECT_NE(materials[0], materials[1]);
    // One file, however it is spelled, is decoded once per level.
    EXPECT_EQ(a->texture, b->texture);
    // G reaches crate.png through ../textures/, a path that leaves the models folder but stays
    // inside the asset tree.
    auto* g = dynamic_cast<TextureMaterial*>(materials[6].get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->texture, a->texture);

    // Equal symbol sets share a variant; the empty set written out or left
    // away is the same set.
    EXPECT_EQ(materials[0]->shader, materials[1]->shader);
    // D has no texture, yet draws with the same variant as the textured A: the variant follows the
    // symbols in the object's metadata, not whether a texture was found.
    EXPECT_EQ(materials[0]->shader, materials[3]->shader);
    EXPECT_EQ(materials[0]->shader, getShader({}));
    EXPECT_EQ(materials[2]->shader, getShader({"NO_TEXTURE"}));
    EXPECT_NE(materials[2]->shader, materials[0]->shader);

    EXPECT_EQ(materials[2]->ambientColor, glm::vec3(0.5f));
    for (std::size_t i : {2u, 3u, 4u, 5u})
        EXPECT_EQ(dynamic_cast<TextureMaterial*>(materials[i].get()), nullptr) << "object " << i << " is untextured";
}

// Images declare their size in a few header bytes (an 18-byte TGA may say
// 8192x8192, 256 MB decoded): a level's images are weighed against its budget
// before any is decoded, and an image named by many objects counts once.
TEST_F(LevelImporterGL, TexturesAreHeldToTheLevelsPixelBudget)
{
    // Builds only the 18 header bytes, with each size stored low byte first: 8192 is 0x2000, so
    // byte 12 is 0 and byte 13 is 0x20. Sizes must fit in 16 bits.
    const auto tgaHeader = [](int width, int height) {
        std::string bytes(18, '\0');
        bytes[2] = 2; // uncompressed true colour
        bytes[12] = char(width & 0xFF);
        bytes[13] = char(width >> 8);
        bytes[14] = char(height & 0xFF);
        bytes[15] = char(height >> 8);
        bytes[16] = 24;
        return bytes;
    };
    writeFixture(folder, "CMakeLists.txt", ""); // the top of the texture search
    // The one image here with its pixels: 2 x 2 at 3 bytes each is 12. The other files are bare
    // headers, enough for their size to be read.
    writeFixture(folder, "assets/textures/small.tga", tgaHeader(2, 2) + std::string(12, '\x40'));
    writeFixture(folder, "assets/textures/huge.tga", tgaHeader(8192, 8192));
    // 8192 x 4096 is 33554432 pixels, exactly the budget, so half.tga goes over it only through
    // the 4 pixels of small.tga before it.
    writeFixture(folder, "assets/textures/half.tga", tgaHeader(8192, 4096));
    // One such image is 1048576 pixels. Counted for each of forty objects it would be 41943040,
    // over the budget; counted once it fits easily.
    writeFixture(folder, "assets/textures/shared.tga", tgaHeader(1024, 1024));
    LevelLoadOptions options;
    options.drawing = drawLevel;
    // An empty string tells the loader that nothing was found. The lambda refers to folder, so the
    // options must not outlive the test.
    options.findAsset = [&](const std::string& relativePath) {
        const std::vector<std::string> found = findAssetCandidates(folder.path.string(), relativePath);
        return found.empty() ? std::string() : found.front();
    };
    // Gives every texture its own material and object, numbered from 0, so an error on the second
    // image names O1. Each call overwrites the previous case's two files and returns the model's
    // path.
    const auto level = [&](const std::vector<std::string>& textures) {
        std::string materials;
        std::string obj = "mtllib level.mtl\nv 0 0 0\nv 3 0 0\nv 0 6 3\n";
        for (std::size_t i = 0; i < textures.size(); ++i) {
            materials += "newmtl m" + std::to_string(i) + "\nmap_Kd " + textures[i] + "\n";
            obj += "o O" + std::to_string(i) + "\nusemtl m" + std::to_string(i) + "\nf 1 2 3\n";
        }
        writeFixture(folder, "assets/models/level.mtl", materials);
        return writeFixture(folder, "assets/models/level.obj", obj);
    };
    const std::string textures = (folder.path / "assets/textures/").string();
    struct Case {
        const char* what;
        std::vector<std::string> textures;
        std::string error; // "" when the level loads
    };
    const Case cases[] = {
        {"one image over the budget", {"small.tga", "huge.tga"},
         "Could not load object 'O1' of level %: its texture " + textures
             + "huge.tga (8192x8192) takes the level's textures to 67108868 pixels, over the budget of 33554432"},
        {"images together over the budget", {"small.tga", "half.tga"},
         "Could not load object 'O1' of level %: its texture " + textures
             + "half.tga (8192x4096) takes the level's textures to 33554436 pixels, over the budget of 33554432"},
        {"forty objects naming one image", std::vector<std::string>(40, "shared.tga"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = level(c.textures);
        // Stays empty when nothing is thrown, so one comparison below serves both the loading and
        // the refused cases.
        std::string error;
        GameNode* root = nullptr;
        CaptureStderr();
        try {
            root = keepLevel(loadLevel(path, *levelWorld().engine, options));
        } catch (const LevelLoadError& thrown) {
            error = thrown.what();
        }
        // Read on both paths, since gtest allows one stderr capture at a time and the next case
        // starts another. Being empty also shows that the reason travels in the exception alone.
        EXPECT_EQ(GetCapturedStderr(), "");
        std::string expected = c.error;
        // The % in the table stands for the level's path, known only once level has written the
        // files. It comes before the texture path in the text, so the first match is the right
        // one.
        if (const std::size_t at = expected.find('%'); at != std::string::npos)
            expected.replace(at, 1, path);
        EXPECT_EQ(error, expected);
        if (expected.empty()) {
            ASSERT_NE(root, nullptr);
            // The cast to a reference throws if an object was left untextured, so a missing
            // texture cannot pass as an equal one.
            const auto& first = dynamic_cast<TextureMaterial&>(*geometryOf(*root->children.at(0)).material);
            for (GameNode* object : root->children)
                EXPECT_EQ(dynamic_cast<TextureMaterial&>(*geometryOf(*object).material).texture, first.texture);
        }
    }
}

// A level the player chose (--level, F5, the course list, a restart after
// an edit) is not ended by a texture that cannot be used: one line naming
// the file and why, once per file, and its objects drawn without it, as for
// a missing one. The others keep theirs.
TEST_F(LevelImporterGL, UnusableTexturesOfAChosenLevelAreLeftOutWithALine)
{
    const std::string textures = (folder.path / "assets/textures/").string();
    std::filesystem::create_directories(textures);
    writePng(textures + "good.png", 2, 2, 4, std::vector<std::uint8_t>(16, 200));
    writePng(textures + "greyalpha.png", 2, 2, 2, std::vector<std::uint8_t>(8, 128));
    writePng(textures + "whole.png", 64, 64, 3, std::vector<std::uint8_t>(64 * 64 * 3, 7));
    std::ifstream whole(textures + "whole.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // Half of a valid PNG fails inside the decoder, whose wording is not fixed here; hence the
    // empty reason in the table.
    writeFixture(folder, "assets/textures/truncated.png", png.substr(0, png.size() / 2));
    writeFixture(folder, "assets/textures/empty.png", "");
    // Opening a pipe for reading waits until something writes to it, and nothing does here. The
    // file's type has to be checked before it is opened, or the test would hang.
    ASSERT_EQ(::mkfifo((textures + "pipe.png").c_str(), 0600), 0);
    const struct {
        const char* file;
        std::string reason; // "" for the decoder's own
    } cases[] = {
        {"empty.png", "the file is empty"},
        {"truncated.png", ""},
        {"greyalpha.png", "the image has 2 channels; textures have 1, 3 or 4"},
        {"pipe.png", "the file is a named pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFixture(folder, "assets/models/level.mtl",
                     std::string("newmtl bad\nmap_Kd ") + c.file + "\nnewmtl good\nmap_Kd good.png\n");
        // Bad and Again share the unusable material, which tests that the file is reported once,
        // not per object. Good stands between them to show that a failure does not spill over to
        // its neighbours.
        const std::string path = writeFixture(folder, "assets/models/level.obj",
                                              "mtllib level.mtl\no Bad\nusemtl bad\n" + TRIANGLE
                                                  + "o Good\nusemtl good\nf 1/1 2/2 3/3\no Again\nusemtl bad\nf 1/1 2/2 3/3\n");
        LevelLoadOptions options{drawLevel, AssetTreeIOSystem::finderFor(path)};
        std::vector<std::string> problems;
        // With this vector set the lines go to the caller, so errors is expected to stay empty.
        // The vector is new for each case, which lets the count below be exactly 1.
        options.problems = &problems;
        GameNode* root = load(path, options);
        ASSERT_NE(root, nullptr) << errors;
        EXPECT_EQ(errors, "");
        ASSERT_EQ(problems.size(), 1u);
        const std::string line = "Could not load texture file: " + textures + c.file + ": ";
        // The length check matters for the truncated file, whose expected reason is empty: some
        // text must still follow the prefix.
        EXPECT_TRUE(problems[0].starts_with(line + c.reason) && problems[0].size() > line.size()) << problems[0];
        EXPECT_EQ(problems[0].find('\n'), std::string::npos);
        ASSERT_EQ(root->children.size(), 3u);
        for (std::size_t drawnWithout : {0u, 2u})
            EXPECT_EQ(dynamic_cast<const TextureMaterial*>(geometryOf(*root->children[drawnWithout]).material.get()),
                      nullptr);
        const auto* good = dynamic_cast<const TextureMaterial*>(geometryOf(*root->children[1]).material.get());
        EXPECT_TRUE(good && good->texture);
    }
}

// A material library named from outside the asset tree is not read: the
// object keeps Assimp's default material instead of the outside one.
TEST_F(LevelImporterGL, MaterialLibraryOutsideTheAssetTreeIsNotRead)
{
    // From assets/models, ../../ leads to this file beside assets. Its unusual ambient colour
    // would show in the object's material if the library had been read; the refusal itself prints
    // no line.
    writeFixture(folder, "outside.mtl", "newmtl outside\nKa 0.9 0.8 0.7\nmap_Kd crate.png\n");
    GameNode* root = load(writeFixture(folder, "assets/models/level.obj",
                                       "mtllib ../../outside.mtl\no A\nusemtl outside\n" + TRIANGLE));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(errors, "");
    const Material& material = *geometryOf(*root->children.at(0)).material;
    EXPECT_NE(material.ambientColor, glm::vec3(0.9f, 0.8f, 0.7f));
    EXPECT_EQ(dynamic_cast<const TextureMaterial*>(&material), nullptr);
}

// Under the spawn, looking down as the first frame does, the start platform
// fills the middle of the picture.
TEST_F(LevelImporterGL, ShippedLevelIsDrawnUnderTheSpawn)
{
    GameNode* root = load(findAssetPath("assets/models/level.obj"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(errors, "");

    constexpr int WIDTH = 320;
    constexpr int HEIGHT = 192;
    // The background doubles as the reference below: a centre pixel still close to it means that
    // nothing was drawn there.
    const glm::vec3 clear(0.85f, 0.9f, 1.0f);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, WIDTH, HEIGHT);
    PostProcessingShaderPipeline pipeline(WIDTH, HEIGHT);
    FPCamera camera;
    // Y grows downwards in the level, so a negative y is above the origin.
    camera.position = {0.0f, -0.75f, 0.0f}; // the eyes of a player standing on the start platform
    // Divided as double: 320 / 192 is about 1.67, where integer division would give 1 and distort
    // the picture.
    camera.setAspectRatio(double(WIDTH) / HEIGHT);
    camera.setYawPitch(0.0f, 1.5807964f);
    const DirectionalLight sun{glm::vec3(0.8f), glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f))};
    const PointLight lamp{glm::vec3(1.0f), glm::vec3(0.0f, -3.0f, 0.0f), glm::vec3(1.0f, 0.4f, 0.1f)};

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The camera and light values must reach the shaders before root->draw uses them.
    setAllFrameUniforms(camera, sun, lamp);
    pipeline.begin();
    root->draw();
    pipeline.end();
    const std::vector<std::uint8_t> pixels = readPixelsRgba(WIDTH, HEIGHT);
    // Four bytes a pixel, row by row: (96 * 320 + 160) * 4 = 123520 is the red byte of the middle
    // pixel, followed by green and blue.
    const std::size_t centre = (std::size_t(HEIGHT / 2) * WIDTH + WIDTH / 2) * 4;
    const glm::vec3 seen(pixels[centre] / 255.0f, pixels[centre + 1] / 255.0f, pixels[centre + 2] / 255.0f);
    // The margin of 0.1 is far above the rounding of 8-bit channels, at most about 0.002 each, so
    // rounding alone cannot pass for a drawn platform.
    EXPECT_GT(glm::length(seen - clear), 0.1f) << seen.r << " " << seen.g << " " << seen.b;
}
