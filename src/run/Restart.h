#pragma once
// Backspace in the game: the world goes back to exactly its start state. The
// engine, player and death plane are made anew (renewWorld), then the level's
// bodies are imported again without graphics, and each new level node adopts
// the drawn children (its Geometry) of the old node in its place, so nothing
// is uploaded to GL twice. The bodies come into being in the same order as
// at start-up, which makes the restarted world play bit for bit like a fresh
// one: a run recorded after any number of restarts replays in velorun-sim.
#include "level/LevelDrawing.h"
#include "level/TextureLookup.h"
#include "world/World.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velorun {

class FPCamera;
class GameNode;
class LevelFiles;
class PhysicsEngine;

// Imports the level's nodes and bodies, without graphics, made by the engine
// given (the one of the world they are for); null or an exception when it
// cannot.
using LevelBodiesLoader = std::function<GameNode*(PhysicsEngine&)>;

struct RestartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// levelRoot: the level's root in world.contentRoot. Returns the new level
// root, in the old one's place among the content root's children. The old
// level nodes are destroyed. Throws RestartError when the import fails or no
// longer matches the drawn level (the file changed since it was loaded); the
// world then holds no level, so the caller must stop.
GameNode* restartWorld(World& world, FPCamera& camera, GameNode* levelRoot, const LevelBodiesLoader& importBodies);

// A level file as the game loads it again: after an edit (F5, or a restart
// once the file changed on disk), or another course.
struct LevelSource {
    std::string path;
    AssetFinder findAsset = findAssetPath; // where its textures are looked for
    LevelDrawing drawing = nullptr;        // what draws it (LevelLoadOptions::drawing); null: headless
};

// The level's bodies alone, for restarts and replays: read through files,
// the snapshot of the load they belong to (its bytes whatever the file on
// disk has become since), or from disk anew at each call without it.
LevelBodiesLoader bodiesOf(const LevelSource& source, std::shared_ptr<LevelFiles> files = nullptr);

// The level cannot be loaded; nothing in the world was touched.
struct LevelRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A level loaded whole but not yet in the world: what it draws is made, its
// bodies are not yet in any scene. Freed unless installed. Its files are
// read once, into one snapshot that its checksum, its drawn objects and its
// bodies (now and at every later restart) all come from. A texture that
// cannot be used does not refuse the level: its objects are drawn without.
class PreparedLevel {
public:
    // Throws LevelRefused with the importer's one line. engine: the world's
    // now, whose bodies of it are dropped when it is installed.
    PreparedLevel(LevelSource source, PhysicsEngine& engine);
    ~PreparedLevel();
    PreparedLevel(const PreparedLevel&) = delete;
    PreparedLevel& operator=(const PreparedLevel&) = delete;

    const LevelSource& source() const { return from; }
    // The checksum of the files as loaded; none, with why, when it cannot
    // be taken (runs are then not kept).
    std::optional<uint64_t> checksum() const { return sum; }
    const std::string& checksumProblem() const { return sumProblem; }
    // What it is built despite (bad metadata, textures its objects are
    // drawn without), one line each (LevelLoadOptions::problems).
    const std::vector<std::string>& textureProblems() const { return textures; }
    // Its bodies, as restarts import them.
    LevelBodiesLoader bodies() const { return bodiesOf(from, files); }

private:
    friend GameNode* replaceLevel(World&, FPCamera&, GameNode*, PreparedLevel&);
    LevelSource from;
    std::shared_ptr<LevelFiles> files;
    std::optional<uint64_t> sum;
    std::string sumProblem;
    std::vector<std::string> textures;
    GameNode* loaded = nullptr;
};

// The prepared level takes levelRoot's place, in a world renewed as a
// restart renews it, so it plays bit for bit as if the game had started on
// it. The old level is freed, drawn objects included. Throws RestartError
// when the file changed again meanwhile (the world then has no level).
GameNode* replaceLevel(World& world, FPCamera& camera, GameNode* levelRoot, PreparedLevel& level);

} // namespace velorun
