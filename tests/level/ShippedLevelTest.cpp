// The shipped level, read the way the game reads it (Assimp with the game's
// import flags): every object kind the game has is in it, its metadata parses
// without a message, its textures are where the game looks, and the route the
// autopilot follows runs over solid ground from the respawn point to the goal.
#include "framework/AssetPath.h"
#include "level/ObjectMetadata.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace velorun;

namespace {

// Triangulate splits larger polygons but leaves points and lines as they are; those are what
// LevelObject::otherFaces counts.
constexpr unsigned IMPORT_FLAGS = aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_FlipUVs;
constexpr unsigned MAX_TRIANGLES = 60000;
// Route points and the spawn give the player's centre. As +y is down, the feet are at centre y
// plus 0.9.
constexpr float PLAYER_CENTRE_ABOVE_FEET = 0.9f;

// Starts inside out, the low corner at the largest float and the high one at the lowest, so the
// first vertex sets both corners and a box without vertices contains no point.
struct Bounds {
    aiVector3D lo{std::numeric_limits<float>::max()};
    aiVector3D hi{std::numeric_limits<float>::lowest()};

    bool containsXZ(float x, float z) const { return x >= lo.x && x <= hi.x && z >= lo.z && z <= hi.z; }
};

struct LevelObject {
    std::string name;
    ObjectMetadata metadata;
    std::string texture; // diffuse texture 0, "" when none
    Bounds bounds;
    // Positions as text with six decimals, which merges the copies of a corner that the import
    // makes for the faces around it.
    std::set<std::string> uniquePositions;
    unsigned triangles = 0;
    unsigned otherFaces = 0;

    bool has(const char* flag) const { return metadata.flags.contains(flag); }
    bool hasSymbol(const char* symbol) const { return metadata.shaderDefines.contains(symbol); }
};

// Loaded once: the import is the slow part.
class ShippedLevel : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        path = findAssetPath("assets/models/level.obj");
        ASSERT_FALSE(path.empty());
        // The importer owns the scene and frees it when this function returns, so what the tests
        // need is copied into LevelObject.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, IMPORT_FLAGS);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE, 0u);

        // Starts after the import, so that the captured text holds what reading the metadata
        // writes and not what Assimp might.
        testing::internal::CaptureStderr();
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[m];
            LevelObject object;
            object.name = mesh->mName.C_Str();
            object.metadata = readObjectMetadata(object.name);
            aiString texture;
            if (scene->mMaterials[mesh->mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) {
                object.texture = texture.C_Str();
            }
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const aiVector3D& p = mesh->mVertices[v];
                object.bounds.lo = {std::min(object.bounds.lo.x, p.x), std::min(object.bounds.lo.y, p.y),
                                    std::min(object.bounds.lo.z, p.z)};
                object.bounds.hi = {std::max(object.bounds.hi.x, p.x), std::max(object.bounds.hi.y, p.y),
                                    std::max(object.bounds.hi.z, p.z)};
                object.uniquePositions.insert(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
            }
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                (mesh->mFaces[f].mNumIndices == 3 ? object.triangles : object.otherFaces) += 1;
            }
            objects.push_back(object);
        }
        metadataErrors = testing::internal::GetCapturedStderr();
    }

    // The pointers stay valid because objects is filled once, before the first test, and not
    // changed after. The predicate is a plain function pointer, so a lambda passed here cannot
    // capture.
    static std::vector<const LevelObject*> where(bool (*predicate)(const LevelObject&))
    {
        std::vector<const LevelObject*> found;
        for (const LevelObject& object : objects) {
            if (predicate(object)) {
                found.push_back(&object);
            }
        }
        return found;
    }

    // Static, because GoogleTest makes a new fixture object for each test while the import runs
    // once.
    static inline std::string path;
    static inline std::vector<LevelObject> objects;
    static inline std::string metadataErrors;
};

} // namespace

// One material per object keeps Assimp from splitting an object in two.
TEST_F(ShippedLevel, EveryObjectIsOneMesh)
{
    std::ifstream file(path);
    std::size_t objectLines = 0;
    for (std::string line; std::getline(file, line);) {
        objectLines += line.rfind("o ", 0) == 0;
    }
    // Without this an unreadable file with no objects would compare 0 to 0 and pass.
    EXPECT_GT(objectLines, 0u);
    EXPECT_EQ(objects.size(), objectLines);
}

TEST_F(ShippedLevel, MetadataParsesAndNamesHaveNoSpaces)
{
    EXPECT_EQ(metadataErrors, "");
    for (const LevelObject& object : objects) {
        EXPECT_EQ(object.name.find(' '), std::string::npos) << object.name;
        EXPECT_NE(object.name.rfind("Node ", 0), 0u) << "every object is named";
    }
}

TEST_F(ShippedLevel, HasEveryObjectKind)
{
    EXPECT_FALSE(where([](const LevelObject& o) { return o.has(FLAG_DEATH) && o.hasSymbol("ANIM"); }).empty())
        << "animated deadly floor";
    EXPECT_FALSE(where([](const LevelObject& o) { return o.has(FLAG_DEATH) && o.has(FLAG_IS_DYNAMIC); }).empty())
        << "moving deadly object";
    // Deadly objects are left out, so the moving deadly object asked for above cannot be counted
    // as a crate.
    EXPECT_GE(where([](const LevelObject& o) {
                  return o.has(FLAG_IS_DYNAMIC) && o.has(FLAG_IS_VULN) && !o.has(FLAG_DEATH);
              }).size(),
              2u)
        << "vulnerable crates";
    EXPECT_EQ(where([](const LevelObject& o) { return o.has(FLAG_GOAL); }).size(), 1u) << "one goal";
    // The three symbols may sit on different objects. any_of is used in place of where() because
    // the lambda captures the symbol.
    for (const char* symbol : {"NO_TEXTURE", "BLOBBY", "PROC"}) {
        EXPECT_TRUE(std::any_of(objects.begin(), objects.end(), [&](const LevelObject& o) { return o.hasSymbol(symbol); }))
            << symbol;
    }
}

TEST_F(ShippedLevel, StaysWithinTheTriangleBudgetWithTrianglesOnly)
{
    unsigned triangles = 0;
    for (const LevelObject& object : objects) {
        EXPECT_GT(object.triangles, 0u) << object.name;
        EXPECT_EQ(object.otherFaces, 0u) << object.name;
        triangles += object.triangles;
    }
    EXPECT_LT(triangles, MAX_TRIANGLES);
}

// The game turns a dynamic object into the hull of its vertices around their
// centroid; a closed box keeps both honest.
TEST_F(ShippedLevel, DynamicObjectsAreBoxes)
{
    // Six sides of two triangles make 12, and a box has 8 distinct corners whatever number of
    // vertices the import made of them.
    for (const LevelObject* object : where([](const LevelObject& o) { return o.has(FLAG_IS_DYNAMIC); })) {
        EXPECT_EQ(object->uniquePositions.size(), 8u) << object->name;
        EXPECT_EQ(object->triangles, 12u) << object->name;
    }
}

TEST_F(ShippedLevel, TexturesAreFoundWhereTheGameLooks)
{
    std::set<std::string> kinds;
    for (const LevelObject& object : objects) {
        if (object.hasSymbol("NO_TEXTURE")) {
            EXPECT_EQ(object.texture, "") << object.name;
            continue;
        }
        ASSERT_NE(object.texture, "") << object.name;
        EXPECT_NE(findAssetPath("assets/textures/" + object.texture), "") << object.texture;
        // Keeps the extension from the last dot on, so "crate.png" adds ".png"; the level has to
        // use both formats.
        kinds.insert(object.texture.substr(object.texture.rfind('.')));
    }
    EXPECT_TRUE(kinds.contains(".png"));
    EXPECT_TRUE(kinds.contains(".dds"));
}

TEST_F(ShippedLevel, StartPlatformCatchesSpawnAndRespawn)
{
    // Bounds are aligned with the axes, so holding the corners (-4, -4) and (4, 4) means holding
    // the whole 8 by 8 square around the origin.
    const auto under = where([](const LevelObject& o) {
        return !o.has(FLAG_DEATH) && !o.has(FLAG_IS_DYNAMIC) && o.bounds.containsXZ(-4, -4)
               && o.bounds.containsXZ(4, 4);
    });
    ASSERT_EQ(under.size(), 1u);
    // Top (least y, as +y is down) just under the respawned capsule's feet.
    EXPECT_GE(under[0]->bounds.lo.y, PLAYER_CENTRE_ABOVE_FEET);
    // With the line above, the top lies between 0.9 and 1.0: at most 0.1 below the feet of a
    // player centred at y 0.
    EXPECT_LE(under[0]->bounds.lo.y, 1.0f);
}

TEST_F(ShippedLevel, RouteRunsOverSolidGroundFromRespawnToGoal)
{
    std::vector<const LevelObject*> carriers;
    nlohmann::json route;
    for (const LevelObject& object : objects) {
        const std::size_t separator = object.name.find("||");
        if (separator == std::string::npos) {
            continue;
        }
        // The route is read from the raw JSON, because the flags and shader symbols of
        // ObjectMetadata do not carry it. All the text after the first "||" has to be one JSON
        // value.
        const nlohmann::json metadata = nlohmann::json::parse(object.name.substr(separator + 2));
        if (metadata.is_object() && metadata.contains("route")) {
            carriers.push_back(&object);
            route = metadata["route"];
        }
    }
    // A later carrier overwrites the route of an earlier one, so the count must be 1 before the
    // points mean anything.
    ASSERT_EQ(carriers.size(), 1u) << "one object carries the route";
    ASSERT_TRUE(route.is_array());
    ASSERT_GE(route.size(), 2u);

    std::vector<aiVector3D> points;
    for (const nlohmann::json& point : route) {
        ASSERT_TRUE(point.is_array() && point.size() == 3) << point.dump();
        points.emplace_back(point[0].get<float>(), point[1].get<float>(), point[2].get<float>());
    }
    // x and z must match the respawn point at the origin; the height is left to the ground check
    // below.
    EXPECT_NEAR(points.front().x, 0.0f, 1e-6f);
    EXPECT_NEAR(points.front().z, 0.0f, 1e-6f);

    // Each point is a standing spot: the feet lie within the height of a
    // static, harmless object under it.
    for (const aiVector3D& p : points) {
        // A point with y 0.1 has its feet at 1.0. The 1e-4 below lets rounding put them a hair
        // above the top without failing the point.
        const float feet = p.y + PLAYER_CENTRE_ABOVE_FEET;
        const bool onGround = std::any_of(objects.begin(), objects.end(), [&](const LevelObject& o) {
            return !o.has(FLAG_DEATH) && !o.has(FLAG_IS_DYNAMIC) && o.bounds.containsXZ(p.x, p.z)
                   && feet >= o.bounds.lo.y - 1e-4f && feet <= o.bounds.hi.y;
        });
        EXPECT_TRUE(onGround) << "route point (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    const auto goal = where([](const LevelObject& o) { return o.has(FLAG_GOAL); });
    ASSERT_EQ(goal.size(), 1u);
    // The route must end over the goal with the feet on its top, not just within its height as for
    // the other points.
    EXPECT_TRUE(goal[0]->bounds.containsXZ(points.back().x, points.back().z));
    EXPECT_NEAR(points.back().y + PLAYER_CENTRE_ABOVE_FEET, goal[0]->bounds.lo.y, 1e-4f);
}
