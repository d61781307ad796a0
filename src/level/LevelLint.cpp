#include "level/LevelLint.h"

#include "level/Route.h"
#include "level/AssetTreeIOSystem.h"
#include "level/Checkpoints.h"
#include "level/CollisionGeometry.h"
#include "level/LevelFile.h"
#include "level/LevelTextures.h"
#include "level/ObjNameLimits.h"
#include "level/ObjectMetadata.h"
#include "level/TextureLookup.h"
#include "framework/AssetPath.h"
#include "framework/ExecutablePath.h"
#include "framework/PrintableText.h"
#include "framework/RegularFile.h"
#include "framework/ShaderFile.h"
#include "physics/ConvexMesh.h"
#include "physics/Physics.h"
#include "physics/PhysicsEngine.h"
#include "physics/RigidActor.h"
#include "physics/StartupBodies.h"
#include "physics/Player.h"
#include "scene/GameNode.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace velorun {

namespace {

constexpr const char* METADATA_SEPARATOR = "||";
constexpr const char* ROUTE_MEMBER = "route";
constexpr const char* KNOWN_FLAGS[] = {FLAG_DEATH, FLAG_GOAL, FLAG_IS_VULN, FLAG_IS_DYNAMIC, FLAG_NO_COLL, FLAG_CHECKPOINT};
constexpr const char* MATERIAL_SHADERS[] = {"shaders/texture.vert", "shaders/texture.frag"};
// Where a route point's feet are, below the player's centre; the ground must
// be within a tenth of a unit past them, as the level test asks.
constexpr float FEET_BELOW_CENTRE = 0.9f;  // units
constexpr float GROUND_TOLERANCE = 0.1f;   // units
// A route passes a checkpoint where the player's centre is over its top (the
// capsule's radius counts) and no higher above it than standing there and
// jumping: a jump's apex is 2.5 units.
constexpr float CHECKPOINT_REACH = FEET_BELOW_CENTRE + 2.5f; // units above the top
constexpr float ROUTE_SAMPLE_SPACING = 0.25f;                // units, as the autopilot looks

std::string displayName(const std::string& name)
{
    return name.substr(0, name.find(METADATA_SEPARATOR));
}

std::string pointText(const glm::vec3& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", double(p.x), double(p.y), double(p.z));
    return text;
}

// As a JSON string, so that a line break stays on its line; names from a
// material library need not be UTF-8, and bytes that are not become U+FFFD.
std::string quoted(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string nameChangeMessage(const ObjNameChange& change)
{
    const std::string line = "line " + std::to_string(change.line) + ": ";
    const std::string received = "\"" + change.received + "\"";
    switch (change.kind) {
    case ObjNameChangeKind::cut: {
        const std::string kept = line + "the model reader keeps only " + received + " of the name \"" + change.written + "\"";
        const std::size_t separator = change.written.find(METADATA_SEPARATOR);
        if (separator == std::string::npos)
            return kept + "; write names without spaces";
        return kept + ": its metadata is lost; "
               + (change.received.size() < separator ? "write names without spaces" : "write the metadata without spaces");
    }
    case ObjNameChangeKind::skipped:
        return line + "the model reader skips a line that starts with white space: the faces after it join " + received
               + "; start the line with its keyword";
    case ObjNameChangeKind::reused:
        return line + "the name is given before, on line " + std::to_string(change.earlierLine)
               + ": the model reader adds the faces after it to the object before it, " + received
               + "; give every object a name of its own";
    case ObjNameChangeKind::material:
        break;
    }
    return line + "the model reader starts a new object " + received + " at this change of material: its faces lose "
           + "the metadata; give each material's faces an object of their own";
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One object as the checks see it once its mesh is read.
struct LintObject {
    std::string display;
    ObjectFlags flags;
    ShaderDefines shaderDefines;
    RigidActor* actor = nullptr; // null when it did not cook
};

class Linter {
public:
    explicit Linter(const std::string& path_) : path(path_), assetRoot(AssetTreeIOSystem::rootFor(path_)) {}

    LintReport run();

private:
    void add(const std::string& object, const std::string& message, LintSeverity severity = LintSeverity::Error)
    {
        report.entries.push_back({object, message, severity});
    }

    void checkNames(const ObjNameOverruns& overruns);
    void checkObject(const aiScene& scene, const aiMesh& mesh, unsigned index);
    bool checkVertices(const std::string& object, const aiMesh& mesh);
    void checkCollision(const aiMesh& mesh, LintObject& object);
    void checkTexture(const aiScene& scene, const aiMesh& mesh, const LintObject& object);
    void checkUntextured(const aiMaterial* material, const LintObject& object);
    void checkLibraries();
    void checkGoal();
    void checkGroundUnder(const glm::vec3& point, float reach, const std::string& object, const std::string& what);
    void checkRoute();
    void checkCheckpoints();
    void checkRespawns(const std::vector<const LintObject*>& checkpoints);
    const std::set<std::string>& knownShaderSymbols();

    std::string path;
    fs::path assetRoot; // the level's "assets" folder (or its own folder)
    LintReport report;
    PhysicsEngine engine;
    LevelFile file; // its budget counts the textures too
    LevelTextures textures{&file.budget};
    std::vector<LintObject> objects;
    std::vector<std::string> meshNames;
    std::optional<std::set<std::string>> shaderSymbols;
    ObjNameOverruns overruns;
    std::vector<glm::vec3> route; // empty: none the simulator takes
};

LintReport Linter::run()
{
    // Nothing of a regular file is read here (its size is already over 0
    // bytes); a named pipe or a folder is refused at once, as velorun-sim says it.
    const FileRead kind = readRegularFile(path, 0);
    if (kind.status == FileReadStatus::cannotOpen) {
        report.readable = false;
        add(LINT_LEVEL_OBJECT, "the file cannot be read");
        return report;
    }
    if (kind.status == FileReadStatus::notAFile) {
        report.readable = false;
        add(LINT_LEVEL_OBJECT, "cannot read the level file: " + readProblem(kind, 0));
        return report;
    }
    if (!readLevelFile(path, nullptr, file)) {
        report.readable = false;
        add(LINT_LEVEL_OBJECT, "the game cannot import it: " + file.error);
        return report;
    }
    engine.init(false);
    overruns = file.overruns;
    checkNames(overruns);
    const aiScene& scene = *file.scene;
    report.objects = scene.mNumMeshes;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        checkObject(scene, *scene.mMeshes[m], m);

    checkLibraries();
    checkGoal();
    // The player falls from either point until something holds it, or the death plane.
    checkGroundUnder(PLAYER_START_POSITION, DEATH_PLANE_HEIGHT - PLAYER_START_POSITION.y, LINT_LEVEL_OBJECT,
                     "the spawn point");
    checkGroundUnder(PLAYER_RESPAWN_POSITION, DEATH_PLANE_HEIGHT - PLAYER_RESPAWN_POSITION.y, LINT_LEVEL_OBJECT,
                     "the respawn point");
    checkRoute();
    checkCheckpoints();
    if (report.triangles > LEVEL_TRIANGLE_BUDGET)
        add(LINT_LEVEL_OBJECT,
            std::to_string(report.triangles) + " triangles, over the budget of " + std::to_string(LEVEL_TRIANGLE_BUDGET),
            LintSeverity::Warning);
    return report;
}

// The model reader empties these names: the object loads as "Node <n>" with
// no metadata, and the game refuses the level. The others it changes without
// a word; only a plain name cut short loses nothing for play.
void Linter::checkNames(const ObjNameOverruns& overruns)
{
    for (const std::string& name : overruns.objectNames)
        add(name.substr(0, LEVEL_NAME_SHOWN) + "...", nameLimitReason(name.size()));
    for (const ObjNameChange& change : overruns.nameChanges)
        add(displayName(change.written), nameChangeMessage(change),
            change.kind == ObjNameChangeKind::cut && change.written.find(METADATA_SEPARATOR) == std::string::npos
                ? LintSeverity::Warning
                : LintSeverity::Error);
}

void Linter::checkObject(const aiScene& scene, const aiMesh& mesh, unsigned index)
{
    const std::string name = levelObjectName(mesh, index);
    meshNames.push_back(name);
    LintObject object;
    object.display = displayName(name);

    const MetadataCheck metadata = checkObjectMetadata(name);
    for (const std::string& problem : metadata.problems)
        add(object.display, "metadata: " + problem);
    object.flags = metadata.metadata.flags;
    object.shaderDefines = metadata.metadata.shaderDefines;
    for (const std::string& flag : object.flags) {
        const auto known = [&](const char* k) { return flag == k; };
        if (std::none_of(std::begin(KNOWN_FLAGS), std::end(KNOWN_FLAGS), known))
            add(object.display, "metadata: unknown flag " + quoted(flag)
                                    + " (known: DEATH, GOAL, IS_VULN, IS_DYNAMIC, NO_COLL, CHECKPOINT)");
    }
    for (const std::string& symbol : metadata.metadata.shaderDefines) {
        if (!knownShaderSymbols().contains(symbol))
            add(object.display, "metadata: shader symbol " + quoted(symbol)
                                    + " is not used by assets/shaders/texture.vert or texture.frag");
    }

    std::size_t triangles = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        triangles += mesh.mFaces[f].mNumIndices == 3;
    report.triangles += triangles;

    if (const std::string problem = meshTriangleProblem(mesh); !problem.empty())
        add(object.display, problem);
    else if (checkVertices(object.display, mesh))
        checkCollision(mesh, object);
    checkTexture(scene, mesh, object);
    objects.push_back(std::move(object));
}

// True when the vertices and triangles are fit to cook; each kind of fault
// is one entry.
bool Linter::checkVertices(const std::string& object, const aiMesh& mesh)
{
    std::size_t notFinite = 0;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& p = mesh.mVertices[v];
        notFinite += !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    if (notFinite > 0) {
        add(object, plural(notFinite, "vertex is", "vertices are") + " not finite");
        return false;
    }
    std::size_t repeated = 0;
    std::size_t flat = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const unsigned* corner = mesh.mFaces[f].mIndices;
        const aiVector3D& a = mesh.mVertices[corner[0]];
        const aiVector3D& b = mesh.mVertices[corner[1]];
        const aiVector3D& c = mesh.mVertices[corner[2]];
        if (a == b || b == c || a == c)
            ++repeated;
        else if (isDegenerateTriangle({a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}))
            ++flat;
    }
    // The cooker leaves them out; beside real triangles they spoil the
    // shared edges a player slides along.
    if (repeated > 0)
        add(object, plural(repeated, "triangle repeats a corner", "triangles repeat a corner"));
    if (flat > 0)
        add(object, plural(flat, "triangle has", "triangles have") + " zero area (corners on one line)");
    return repeated == 0 && flat == 0;
}

void Linter::checkCollision(const aiMesh& mesh, LintObject& object)
{
    const LevelMesh built = readLevelMesh(mesh);
    try {
        object.actor = buildCollisionActor(engine, built.data.positions, built.data.indices, built.faceCount,
                                           object.flags, built.centroid);
    } catch (const std::exception& error) {
        add(object.display, std::string("collision cooking fails: ") + error.what());
        return;
    }
    engine.addActor(object.actor);
    if (!object.flags.contains(FLAG_IS_DYNAMIC))
        return;
    // A hull over the limit is cut down to it: the body no longer collides as drawn.
    const uint32_t limit = std::min(LEVEL_CONVEX_VERTEX_LIMIT, CONVEX_HULL_MAX_VERTICES);
    std::set<std::tuple<float, float, float>> distinct;
    for (const glm::vec3& p : built.data.positions)
        distinct.emplace(p.x, p.y, p.z);
    if (distinct.size() <= limit)
        return;
    CookingParams params = *engine.cookingParams;
    params.convexVertexLimit = LEVEL_CONVEX_VERTEX_LIMIT;
    const ConvexMesh* hull = engine.physics->cookConvexMesh(params, built.data.positions);
    if (hull != nullptr && hull->getVertices().size() >= limit)
        add(object.display, "its convex hull needs more than " + std::to_string(limit)
                                + " vertices: it collides as a simpler hull than it is drawn");
}

// A material without a texture draws with a shader that samples one all the
// same, unless the object's symbols say NO_TEXTURE: it shows whatever
// texture the object drawn before it left bound (black, or another's).
void Linter::checkUntextured(const aiMaterial* material, const LintObject& object)
{
    if (object.shaderDefines.contains("NO_TEXTURE"))
        return;
    // A library that is not read leaves every material untextured: it is
    // reported once, with the library.
    const auto unread = [](const ObjMissingLibrary& missing) { return missing.fallback.empty(); };
    if (std::any_of(overruns.missingLibraries.begin(), overruns.missingLibraries.end(), unread))
        return;
    aiString materialName;
    if (material != nullptr)
        material->Get(AI_MATKEY_NAME, materialName);
    const std::string named(materialName.C_Str());
    const std::string which = material == nullptr ? "it has no material" : "its material " + quoted(named) + " has no texture";
    add(object.display,
        which + " and its shader symbols lack NO_TEXTURE: it draws with whatever texture was bound last; add NO_TEXTURE "
                "or a map_Kd",
        LintSeverity::Warning);
}

void Linter::checkTexture(const aiScene& scene, const aiMesh& mesh, const LintObject& lintObject)
{
    const std::string& object = lintObject.display;
    if (const std::string problem = textureNameProblem(scene, mesh, overruns); !problem.empty()) {
        add(object, problem);
        return;
    }
    const aiMaterial* material = mesh.mMaterialIndex < scene.mNumMaterials ? scene.mMaterials[mesh.mMaterialIndex]
                                                                            : nullptr;
    aiString name;
    if (material == nullptr || material->GetTextureCount(aiTextureType_DIFFUSE) == 0
        || material->GetTexture(aiTextureType_DIFFUSE, 0, &name) != AI_SUCCESS) {
        checkUntextured(material, lintObject);
        return;
    }
    const std::string written(name.C_Str());
    if (const int embedded = findEmbeddedTexture(scene, written); embedded >= 0) {
        add(object, "texture " + quoted(written) + " is embedded texture " + std::to_string(embedded),
            LintSeverity::Note);
        return;
    }
    const std::string file = findLevelTextureFile(written, AssetTreeIOSystem::finderFor(path));
    if (file.empty()) {
        const std::string portable = portableLevelPath(written);
        if (isAbsoluteLevelPath(portable)
            || (!staysInsideAssets("assets/textures/" + portable) && !staysInsideAssets("assets/models/" + portable)
                && !staysInsideAssets("assets/models/textures/" + portable)))
            add(object, "texture " + quoted(written) + " lies outside assets/");
        else
            add(object, "texture " + quoted(written)
                            + " is not found inside assets/textures/, assets/models/ or assets/models/textures/");
        return;
    }
    const std::string shown = fs::path(file).lexically_relative(assetRoot.parent_path()).generic_string();
    if (const std::string problem = textures.check(file); !problem.empty())
        add(object, "texture " + quoted(written) + " (" + shown + ") " + problem);
    else
        add(object, "texture " + quoted(written) + " is " + shown, LintSeverity::Note);
}

// The model reader passes over a library it cannot open without a word:
// every material the objects name is then the default one, untextured.
void Linter::checkLibraries()
{
    const AssetTreeIOSystem fence(assetRoot);
    for (const ObjMissingLibrary& missing : overruns.missingLibraries) {
        const std::string library = "line " + std::to_string(missing.line) + ": material library " + quoted(missing.name);
        const std::string instead = missing.fallback.empty()
            ? "its materials are not read"
            : "the model reader reads " + quoted(missing.fallback) + " in its place";
        if (!fence.allows(portableLevelPath(missing.path)))
            add(LINT_LEVEL_OBJECT, library + " lies outside assets/: " + instead);
        else
            add(LINT_LEVEL_OBJECT, library + " is not found: " + instead);
    }
}

void Linter::checkGoal()
{
    const bool hasGoal
        = std::any_of(objects.begin(), objects.end(), [](const LintObject& o) { return o.flags.contains(FLAG_GOAL); });
    if (!hasGoal)
        add(LINT_LEVEL_OBJECT, "no object is flagged \"GOAL\": a run can never be finished");
}

// What the player stands on at point: the first body below it, which must be
// static and harmless.
void Linter::checkGroundUnder(const glm::vec3& point, float reach, const std::string& object, const std::string& what)
{
    RaycastHit hit;
    if (!engine.scene->raycast(point, glm::vec3(0.0f, 1.0f, 0.0f), reach, hit) || hit.actor == nullptr) {
        add(object, "nothing solid is under " + what + " " + pointText(point));
        return;
    }
    const auto found = std::find_if(objects.begin(), objects.end(),
                                    [&](const LintObject& o) { return o.actor == hit.actor; });
    const std::string under = found == objects.end() ? "?" : found->display;
    if (found != objects.end() && found->flags.contains(FLAG_DEATH))
        add(object, "the ground under " + what + " " + pointText(point) + " is deadly (" + under + ")");
    else if (found != objects.end() && found->flags.contains(FLAG_IS_DYNAMIC))
        add(object, "the ground under " + what + " " + pointText(point) + " is a dynamic object (" + under + ")");
}

void Linter::checkRoute()
{
    // The simulator's own route reader, on nodes named as the importer names them.
    PlainNode root(meshNames.size());
    std::vector<std::unique_ptr<PlainNode>> children;
    std::string carrier;
    bool carried = false;
    for (const std::string& name : meshNames) {
        children.push_back(std::make_unique<PlainNode>(0));
        children.back()->name = name;
        root.addChild(children.back().get());
        const std::size_t at = name.find(METADATA_SEPARATOR);
        if (at == std::string::npos || carried)
            continue;
        try {
            const nlohmann::json metadata = parseBoundedJson(name.substr(at + 2));
            carried = metadata.is_object() && metadata.contains(ROUTE_MEMBER);
            if (carried)
                carrier = displayName(name);
        } catch (const nlohmann::json::exception&) {
            // Reported with the object's metadata.
        }
    }
    std::string error;
    if (!findRoute(root, route, error)) {
        // A route is optional: without one the level plays, only the autopilot has nothing to follow.
        add(LINT_LEVEL_OBJECT, error, carried ? LintSeverity::Error : LintSeverity::Warning);
        return;
    }
    for (std::size_t i = 0; i < route.size(); ++i)
        checkGroundUnder(route[i], FEET_BELOW_CENTRE + GROUND_TOLERANCE, carrier,
                         "route point " + std::to_string(i + 1));
}

namespace {

// Where the route is, every ROUTE_SAMPLE_SPACING units along it (its points
// included), with the distance along it.
struct RouteSample {
    glm::vec3 point;
    float along;
};

std::vector<RouteSample> sampleRoute(const std::vector<glm::vec3>& route)
{
    std::vector<RouteSample> samples;
    float along = 0.0f;
    for (std::size_t i = 1; i < route.size(); ++i) {
        const float length = glm::distance(route[i - 1], route[i]);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / ROUTE_SAMPLE_SPACING)));
        for (int step = i == 1 ? 0 : 1; step <= steps; ++step) {
            const float t = static_cast<float>(step) / static_cast<float>(steps);
            samples.push_back({glm::mix(route[i - 1], route[i], t), along + t * length});
        }
        along += length;
    }
    return samples;
}

bool passesOver(const glm::vec3& point, const Bounds& bounds)
{
    const float above = bounds.min.y - point.y; // +y is down
    return point.x >= bounds.min.x - PLAYER_RADIUS && point.x <= bounds.max.x + PLAYER_RADIUS
        && point.z >= bounds.min.z - PLAYER_RADIUS && point.z <= bounds.max.z + PLAYER_RADIUS && above >= 0.0f
        && above <= CHECKPOINT_REACH;
}

} // namespace

// A checkpoint must be reachable, and a death after it must stand on it:
// the game respawns on its own top straight under the centre of its box and,
// where nothing of it lies there, where the death before it went.
void Linter::checkRespawns(const std::vector<const LintObject*>& checkpoints)
{
    std::optional<std::size_t> lastStandable;
    for (std::size_t n = 0; n < checkpoints.size(); ++n) {
        const LintObject& checkpoint = *checkpoints[n];
        const std::string number = "checkpoint " + std::to_string(n + 1);
        if (checkpoint.flags.contains(FLAG_DEATH))
            add(checkpoint.display, number + " is also flagged \"DEATH\": touching it kills, so a run never reaches it "
                                        + "or any checkpoint after it");
        const std::optional<Bounds> bounds = checkpoint.actor ? actorBounds(*checkpoint.actor) : std::nullopt;
        if (!bounds)
            continue; // its collision is reported already
        if (standingOnTop(*checkpoint.actor, *bounds)) {
            lastStandable = n;
            continue;
        }
        const glm::vec3 centre = 0.5f * (bounds->min + bounds->max);
        char where[64];
        std::snprintf(where, sizeof where, "(x %g, z %g)", double(centre.x), double(centre.z));
        const std::string instead = lastStandable ? "checkpoint " + std::to_string(*lastStandable + 1) + " ("
                                                        + checkpoints[*lastStandable]->display + ")"
                                                  : "the respawn point " + pointText(PLAYER_RESPAWN_POSITION);
        add(checkpoint.display, number + " has nothing of its own under the centre of its bounding box " + where
                                    + " to stand a respawn on: a death after it goes to " + instead
                                    + "; make each checkpoint one platform with a name of its own");
    }
}

// Checkpoints count only in file order: the route must pass each one, and
// each after the one before it, or a run along it cannot reach them all.
void Linter::checkCheckpoints()
{
    std::vector<const LintObject*> checkpoints;
    for (const LintObject& object : objects) {
        if (object.flags.contains(FLAG_CHECKPOINT))
            checkpoints.push_back(&object);
    }
    if (checkpoints.empty())
        return;
    checkRespawns(checkpoints);
    if (route.empty()) {
        add(LINT_LEVEL_OBJECT,
            plural(checkpoints.size(), "checkpoint", "checkpoints")
                + " but no route: their order cannot be checked, and a respawn there does not turn the view",
            LintSeverity::Warning);
        return;
    }
    const std::vector<RouteSample> samples = sampleRoute(route);
    float reached = 0.0f; // along the route, where the checkpoint before was passed
    for (std::size_t n = 0; n < checkpoints.size(); ++n) {
        const LintObject& checkpoint = *checkpoints[n];
        const std::optional<Bounds> bounds = checkpoint.actor ? actorBounds(*checkpoint.actor) : std::nullopt;
        if (!bounds)
            continue; // its collision is reported already
        const std::string number = "checkpoint " + std::to_string(n + 1);
        const auto passes = [&](const RouteSample& sample) { return passesOver(sample.point, *bounds); };
        const auto after = std::find_if(samples.begin(), samples.end(), [&](const RouteSample& sample) {
            return sample.along >= reached && passes(sample);
        });
        if (after != samples.end()) {
            reached = after->along;
            continue;
        }
        if (std::any_of(samples.begin(), samples.end(), passes))
            add(checkpoint.display, number + " is passed by the route only before checkpoint " + std::to_string(n)
                                        + " (" + checkpoints[n - 1]->display
                                        + "): checkpoints count only in the order of the level file");
        else
            add(checkpoint.display, number + " is not passed by the route: no route point or segment comes within "
                                        + "reach above its top");
    }
}

const std::set<std::string>& Linter::knownShaderSymbols()
{
    if (!shaderSymbols) {
        shaderSymbols.emplace();
        for (const char* shader : MATERIAL_SHADERS) {
            // A level kept apart from the game is drawn with the game's shaders.
            fs::path source = assetRoot / shader;
            if (std::error_code error; !fs::is_regular_file(source, error)) {
                const std::optional<std::string> program = executablePath();
                const std::vector<std::string> found = program
                    ? findAssetCandidates(fs::path(*program).parent_path().string(), std::string("assets/") + shader)
                    : std::vector<std::string>();
                source = found.empty() ? fs::path() : fs::path(found.front());
            }
            for (const std::string& symbol : shaderSymbolsTested(readTextFile(source.string())))
                shaderSymbols->insert(symbol);
        }
    }
    return *shaderSymbols;
}

} // namespace

std::size_t LintReport::count(LintSeverity severity) const
{
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                  [&](const LintEntry& e) { return e.severity == severity; }));
}

LintReport lintLevel(const std::string& path)
{
    return Linter(path).run();
}

std::string formatEntry(const std::string& file, const LintEntry& entry)
{
    const char* prefix = entry.severity == LintSeverity::Warning ? "warning: "
                         : entry.severity == LintSeverity::Note  ? "note: "
                                                                 : "";
    return printableText(file + ": " + entry.object + ": " + prefix + entry.message);
}

std::vector<std::string> shaderSymbolsTested(const std::string& source)
{
    std::vector<std::string> symbols;
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string directive;
        words >> directive;
        if (directive == "#ifdef" || directive == "#ifndef") {
            std::string symbol;
            words >> symbol;
            if (!symbol.empty())
                symbols.push_back(symbol);
        } else if (directive == "#if" || directive == "#elif") {
            for (std::size_t at = line.find("defined"); at != std::string::npos; at = line.find("defined", at + 1)) {
                std::size_t start = at + 7;
                while (start < line.size() && (line[start] == ' ' || line[start] == '('))
                    ++start;
                std::size_t end = start;
                while (end < line.size() && isWordChar(line[end]))
                    ++end;
                if (end > start)
                    symbols.push_back(line.substr(start, end - start));
            }
        }
    }
    return symbols;
}

} // namespace velorun
