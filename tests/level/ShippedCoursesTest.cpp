// The shipped courses, as the game lists them in assets/models/courses.json,
// one table: each is read the way the game reads it (Assimp with the game's
// import flags), lints clean, has a route the autopilot follows over solid,
// harmless ground from the respawn point to its goal, reaches its checkpoints
// in file order, and keeps a reference run that still replays to the goal
// without a death, its checkpoints a few seconds of it apart.
#include "level/LevelLint.h"
#include "level/ObjectMetadata.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace velorun;

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_ROOT = VELORUN_SOURCE_ROOT;
const fs::path MODELS = SOURCE_ROOT / "assets/models";
const fs::path RUNS = SOURCE_ROOT / "assets/runs";

constexpr unsigned IMPORT_FLAGS = aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_FlipUVs;
constexpr float PLAYER_CENTRE_ABOVE_FEET = 0.9f;
// The longest stretch of a reference run between the start, its checkpoints
// and the goal: what a death costs to replay, about 5 s (the first stretch
// counts the fall from the spawn too), and the first course's 6.7 s of wide
// platforms, which needs none.
constexpr double LONGEST_STRETCH = 7.0; // seconds

struct ListedCourse {
    std::string file; // relative to assets/models/
    std::string name;
};

// Test names carry the course's file stem; this shows its file where gtest
// prints the parameter.
void PrintTo(const ListedCourse& course, std::ostream* out)
{
    *out << course.file;
}

// The list as the game reads it; empty when it does not parse (the list's
// own test says why).
std::vector<ListedCourse> listedCourses()
{
    std::vector<ListedCourse> courses;
    try {
        const nlohmann::json list = nlohmann::json::parse(std::ifstream(MODELS / "courses.json"));
        for (const nlohmann::json& entry : list.at("courses"))
            courses.push_back({entry.at("file").get<std::string>(), entry.at("name").get<std::string>()});
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    return courses;
}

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
    std::set<std::string> uniquePositions;
    unsigned triangles = 0;

    bool has(const char* flag) const { return metadata.flags.contains(flag); }
    bool hasSymbol(const char* symbol) const { return metadata.shaderDefines.contains(symbol); }
    bool harmlessGround() const { return !has(FLAG_DEATH) && !has(FLAG_IS_DYNAMIC); }
    // Whether the feet of a player standing at p are on this object's top.
    bool carries(const aiVector3D& p) const
    {
        const float feet = p.y + PLAYER_CENTRE_ABOVE_FEET;
        return containsXZ(p) && feet >= bounds.lo.y - 1e-4f && feet <= bounds.hi.y;
    }
    bool containsXZ(const aiVector3D& p) const { return bounds.containsXZ(p.x, p.z); }
};

struct Course {
    std::vector<LevelObject> objects; // in file order
    std::size_t objectLines = 0;      // "o" lines of the file
    std::string metadataErrors;       // what the metadata reader wrote
    std::vector<aiVector3D> route;
    std::size_t routeCarriers = 0;

    std::vector<const LevelObject*> where(bool (*predicate)(const LevelObject&)) const
    {
        std::vector<const LevelObject*> found;
        for (const LevelObject& object : objects)
            if (predicate(object))
                found.push_back(&object);
        return found;
    }
};

// Each course is imported once for all its tests: the import is the slow part.
const Course& loadCourse(const std::string& file)
{
    static std::map<std::string, Course> loaded;
    if (const auto found = loaded.find(file); found != loaded.end())
        return found->second;
    Course& course = loaded[file];
    const fs::path path = MODELS / file;
    std::ifstream text(path);
    for (std::string line; std::getline(text, line);)
        course.objectLines += line.rfind("o ", 0) == 0;

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path.string(), IMPORT_FLAGS);
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        return course; // no objects: every test of it fails
    testing::internal::CaptureStderr();
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        LevelObject object;
        object.name = mesh->mName.C_Str();
        object.metadata = readObjectMetadata(object.name);
        aiString texture;
        if (scene->mMaterials[mesh->mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
            object.texture = texture.C_Str();
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            object.bounds.lo = {std::min(object.bounds.lo.x, p.x), std::min(object.bounds.lo.y, p.y),
                                std::min(object.bounds.lo.z, p.z)};
            object.bounds.hi = {std::max(object.bounds.hi.x, p.x), std::max(object.bounds.hi.y, p.y),
                                std::max(object.bounds.hi.z, p.z)};
            object.uniquePositions.insert(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            object.triangles += mesh->mFaces[f].mNumIndices == 3;
        const std::size_t separator = object.name.find("||");
        if (separator != std::string::npos) {
            const nlohmann::json metadata = nlohmann::json::parse(object.name.substr(separator + 2), nullptr, false);
            if (metadata.is_object() && metadata.contains("route")) {
                ++course.routeCarriers;
                for (const nlohmann::json& point : metadata["route"])
                    if (point.is_array() && point.size() == 3)
                        course.route.emplace_back(point[0].get<float>(), point[1].get<float>(), point[2].get<float>());
            }
        }
        course.objects.push_back(object);
    }
    course.metadataErrors = testing::internal::GetCapturedStderr();
    return course;
}

struct Command {
    int exitCode = -1;
    std::string out; // standard output and error together
};

Command runCommand(const std::string& command)
{
    Command result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.out += buffer;
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string stem(const std::string& file)
{
    return fs::path(file).stem().string();
}

// Seconds of each "mm:ss.mmm" in the text after `from`, in order.
std::vector<double> clockTimes(const std::string& text, std::size_t from)
{
    std::vector<double> times;
    for (std::size_t at = text.find(':', from); at != std::string::npos; at = text.find(':', at + 1)) {
        if (at < 2 || at + 7 > text.size() || text[at + 3] != '.')
            continue;
        const std::string clock = text.substr(at - 2, 9);
        if (std::all_of(clock.begin(), clock.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }))
            times.push_back(std::stoi(clock.substr(0, 2)) * 60.0 + std::stod(clock.substr(3)));
    }
    return times;
}

} // namespace

TEST(CourseList, ParsesAndNamesExistingCoursesWithTheirRuns)
{
    const nlohmann::json list = nlohmann::json::parse(std::ifstream(MODELS / "courses.json"), nullptr, false);
    ASSERT_TRUE(list.is_object() && list.size() == 1 && list.contains("courses")) << list.dump();
    ASSERT_TRUE(list["courses"].is_array());
    std::set<std::string> files;
    std::set<std::string> names;
    for (const nlohmann::json& entry : list["courses"]) {
        ASSERT_TRUE(entry.is_object() && entry.size() == 2 && entry.contains("file") && entry.contains("name") &&
                    entry["file"].is_string() && entry["name"].is_string())
            << entry.dump();
        const std::string file = entry["file"];
        EXPECT_EQ(fs::path(file).filename().string(), file) << "in assets/models/ itself";
        EXPECT_EQ(fs::path(file).extension(), ".obj") << file;
        EXPECT_TRUE(fs::is_regular_file(MODELS / file)) << file;
        EXPECT_TRUE(fs::is_regular_file(RUNS / (stem(file) + ".vrun"))) << "reference run of " << file;
        EXPECT_FALSE(entry["name"].get<std::string>().empty()) << file;
        EXPECT_TRUE(files.insert(file).second) << "listed twice: " << file;
        EXPECT_TRUE(names.insert(entry["name"]).second) << "two courses named " << entry["name"];
    }
    EXPECT_GE(files.size(), 2u);
    EXPECT_TRUE(files.contains("level.obj")) << "the first course made stays in the list";
    EXPECT_EQ(listedCourses().size(), files.size());
}

// Each course has its own look: a texture file shared by two courses would
// make a change to one show in the other.
TEST(CourseList, CoursesKeepTheirOwnTextures)
{
    std::map<std::string, std::string> owner; // texture file -> course
    for (const ListedCourse& listed : listedCourses())
        for (const LevelObject& object : loadCourse(listed.file).objects) {
            if (object.texture.empty())
                continue;
            const auto [at, added] = owner.emplace(object.texture, listed.file);
            EXPECT_TRUE(added || at->second == listed.file)
                << object.texture << " is used by " << at->second << " and " << listed.file;
        }
}

// The first course made is the one with every object kind the game has.
TEST(CourseList, TheFirstCourseMadeHasEveryObjectKind)
{
    const Course& course = loadCourse("level.obj");
    EXPECT_FALSE(course.where([](const LevelObject& o) { return o.has(FLAG_DEATH) && o.hasSymbol("ANIM"); }).empty())
        << "animated deadly floor";
    EXPECT_FALSE(course.where([](const LevelObject& o) { return o.has(FLAG_DEATH) && o.has(FLAG_IS_DYNAMIC); }).empty())
        << "moving deadly object";
    EXPECT_GE(course.where([](const LevelObject& o) {
                  return o.has(FLAG_IS_DYNAMIC) && o.has(FLAG_IS_VULN) && !o.has(FLAG_DEATH);
              }).size(),
              2u)
        << "vulnerable crates";
    for (const char* symbol : {"NO_TEXTURE", "BLOBBY", "PROC"})
        EXPECT_TRUE(std::any_of(course.objects.begin(), course.objects.end(),
                                [&](const LevelObject& o) { return o.hasSymbol(symbol); }))
            << symbol;
    std::set<std::string> kinds;
    for (const LevelObject& object : course.objects)
        if (!object.texture.empty())
            kinds.insert(fs::path(object.texture).extension().string());
    EXPECT_EQ(kinds, (std::set<std::string>{".dds", ".png"}));
}

class ShippedCourse : public testing::TestWithParam<ListedCourse> {
protected:
    const Course& course() const { return loadCourse(GetParam().file); }
    fs::path path() const { return MODELS / GetParam().file; }
};

// One material per object keeps Assimp from splitting an object in two.
TEST_P(ShippedCourse, EveryObjectIsOneNamedMeshWithCleanMetadata)
{
    EXPECT_GT(course().objectLines, 0u);
    EXPECT_EQ(course().objects.size(), course().objectLines);
    EXPECT_EQ(course().metadataErrors, "");
    for (const LevelObject& object : course().objects) {
        EXPECT_EQ(object.name.find(' '), std::string::npos) << object.name;
        EXPECT_NE(object.name.rfind("Node ", 0), 0u) << "every object is named";
        if (object.hasSymbol("NO_TEXTURE")) {
            EXPECT_EQ(object.texture, "") << object.name;
        }
    }
}

TEST_P(ShippedCourse, LintsClean)
{
    const LintReport report = lintLevel(path().string());
    EXPECT_TRUE(report.readable);
    // Notes only say where each texture was found.
    for (const LintEntry& entry : report.entries)
        if (entry.severity != LintSeverity::Note)
            ADD_FAILURE() << formatEntry(GetParam().file, entry);
}

// The game turns a dynamic object into the hull of its vertices around their
// centroid; a closed box keeps both honest.
TEST_P(ShippedCourse, DynamicObjectsAreBoxes)
{
    for (const LevelObject* object : course().where([](const LevelObject& o) { return o.has(FLAG_IS_DYNAMIC); })) {
        EXPECT_EQ(object->uniquePositions.size(), 8u) << object->name;
        EXPECT_EQ(object->triangles, 12u) << object->name;
    }
}

TEST_P(ShippedCourse, StartPlatformCatchesSpawnAndRespawn)
{
    const auto under = course().where([](const LevelObject& o) {
        return o.harmlessGround() && o.bounds.containsXZ(-4, -4) && o.bounds.containsXZ(4, 4);
    });
    ASSERT_EQ(under.size(), 1u);
    // Top (least y, as +y is down) just under the respawned capsule's feet.
    EXPECT_GE(under[0]->bounds.lo.y, PLAYER_CENTRE_ABOVE_FEET);
    EXPECT_LE(under[0]->bounds.lo.y, 1.0f);
}

TEST_P(ShippedCourse, RouteRunsOverSolidGroundFromRespawnToGoal)
{
    const Course& c = course();
    ASSERT_EQ(c.routeCarriers, 1u) << "one object carries the route";
    ASSERT_GE(c.route.size(), 2u);
    EXPECT_NEAR(c.route.front().x, 0.0f, 1e-6f);
    EXPECT_NEAR(c.route.front().z, 0.0f, 1e-6f);
    // Each point is a standing spot on a static, harmless object.
    for (const aiVector3D& p : c.route)
        EXPECT_TRUE(std::any_of(c.objects.begin(), c.objects.end(),
                                [&](const LevelObject& o) { return o.harmlessGround() && o.carries(p); }))
            << "route point (" << p.x << ", " << p.y << ", " << p.z << ")";
    const auto goal = c.where([](const LevelObject& o) { return o.has(FLAG_GOAL); });
    ASSERT_EQ(goal.size(), 1u);
    EXPECT_TRUE(goal[0]->containsXZ(c.route.back()));
    EXPECT_NEAR(c.route.back().y + PLAYER_CENTRE_ABOVE_FEET, goal[0]->bounds.lo.y, 1e-4f);
}

// The game takes checkpoints in file order: the route must reach them in that
// order too, every one of them, and the hardest course has some.
TEST_P(ShippedCourse, RouteReachesTheCheckpointsInFileOrder)
{
    const Course& c = course();
    const auto checkpoints = c.where([](const LevelObject& o) { return o.has(FLAG_CHECKPOINT); });
    std::vector<const LevelObject*> reached;
    for (const aiVector3D& p : c.route)
        for (const LevelObject* checkpoint : checkpoints)
            if (checkpoint->carries(p) && (reached.empty() || reached.back() != checkpoint))
                reached.push_back(checkpoint);
    EXPECT_EQ(reached, checkpoints);
    for (const LevelObject* checkpoint : checkpoints)
        EXPECT_TRUE(checkpoint->harmlessGround()) << checkpoint->name;
    if (GetParam().file == listedCourses().back().file) {
        EXPECT_GE(checkpoints.size(), 2u);
        EXPECT_LE(checkpoints.size(), 3u);
    }
}

// A change to the physics, the player or the course that makes it
// unfinishable, or changes how it plays, shows here: record the run again
// after changing a course on purpose.
TEST_P(ShippedCourse, ReferenceRunReplaysToTheGoalWithoutADeath)
{
    const fs::path run = RUNS / (stem(GetParam().file) + ".vrun");
    const Command result =
        runCommand("\"" VELORUN_SIM_BINARY "\" \"" + path().string() + "\" --replay \"" + run.string() + "\"");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_TRUE(result.out.starts_with("goal reached in ")) << result.out;
    EXPECT_NE(result.out.find(", deaths 0,"), std::string::npos) << result.out;
    // The verdict ends the first line; a course with checkpoints adds its splits under it.
    const std::string firstLine = result.out.substr(0, result.out.find('\n'));
    EXPECT_TRUE(firstLine.ends_with(", as recorded")) << result.out;

    // Checkpoints close enough that a death never costs much of the course again.
    const std::vector<double> finish = clockTimes(firstLine, 0);
    ASSERT_EQ(finish.size(), 1u) << result.out;
    std::vector<double> respawns{0.0};
    if (firstLine.size() < result.out.size()) {
        const std::vector<double> splits = clockTimes(result.out, firstLine.size());
        EXPECT_EQ(splits.size(), course().where([](const LevelObject& o) { return o.has(FLAG_CHECKPOINT); }).size())
            << result.out;
        respawns.insert(respawns.end(), splits.begin(), splits.end());
    }
    respawns.push_back(finish.front());
    for (std::size_t i = 1; i < respawns.size(); ++i)
        EXPECT_LE(respawns[i] - respawns[i - 1], LONGEST_STRETCH) << "after respawn " << i - 1 << ": " << result.out;
}

INSTANTIATE_TEST_SUITE_P(Listed, ShippedCourse, testing::ValuesIn(listedCourses()),
                         [](const testing::TestParamInfo<ListedCourse>& info) {
                             std::string name = stem(info.param.file);
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });
