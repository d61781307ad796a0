#include "run/Restart.h"

#include "level/LevelFiles.h"
#include "level/LevelImporter.h"
#include "run/LevelChecksum.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "scene/GameNode.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace velorun {

namespace {

// Takes levelRoot out of the content root; where it stood.
std::size_t takeOut(World& world, GameNode* levelRoot)
{
    std::vector<GameNode*>& slots = world.contentRoot->children;
    const auto slot = std::find(slots.begin(), slots.end(), levelRoot);
    const auto index = static_cast<std::size_t>(slot - slots.begin());
    if (slot != slots.end())
        slots.erase(slot);
    return index;
}

// The world renewed and the level's bodies imported into it, each object
// given the drawn children listed for it (the level's objects are physics
// nodes below a plain root, the importer's shape; what hangs below them is
// drawn). The level goes back where it stood.
GameNode* rebuild(World& world, FPCamera& camera, std::vector<std::vector<GameNode*>>& drawn, const std::string& name,
                  std::size_t index, const LevelBodiesLoader& importBodies)
{
    // The old level's bodies die with the old engine.
    renewWorld(world, camera);
    GameNode* fresh = nullptr;
    try {
        fresh = importBodies(*world.engine);
    } catch (const RestartError&) {
        throw;
    } catch (const std::exception& error) {
        throw RestartError(std::string("the level cannot be loaded again: ") + error.what());
    }
    if (fresh == nullptr)
        throw RestartError("the level cannot be loaded again");
    if (fresh->children.size() != drawn.size()) {
        destroyLevel(fresh);
        throw RestartError("the level file changed since the game loaded it");
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        for (GameNode* child : drawn[i])
            fresh->children[i]->addChild(child);
    }
    fresh->name = name;
    attachLevel(world, fresh, index);
    return fresh;
}

// Each object's drawn children, taken off it.
std::vector<std::vector<GameNode*>> takeDrawn(GameNode& root)
{
    std::vector<std::vector<GameNode*>> drawn;
    drawn.reserve(root.children.size());
    for (GameNode* object : root.children) {
        drawn.push_back(std::move(object->children));
        object->children.clear();
    }
    return drawn;
}

} // namespace

GameNode* restartWorld(World& world, FPCamera& camera, GameNode* levelRoot, const LevelBodiesLoader& importBodies)
{
    const std::size_t index = takeOut(world, levelRoot);
    // Checked against the drawn level once the bodies are imported again: a
    // file that changed since must not be played under the old drawing.
    std::vector<std::string> names;
    for (const GameNode* object : levelRoot->children)
        names.push_back(object->name);
    std::vector<std::vector<GameNode*>> drawn = takeDrawn(*levelRoot);
    const std::string name = levelRoot->name;
    destroyLevel(levelRoot);
    GameNode* fresh = rebuild(world, camera, drawn, name, index, [&](PhysicsEngine& engine) -> GameNode* {
        GameNode* imported = importBodies(engine);
        if (imported == nullptr)
            return nullptr;
        bool same = imported->children.size() == names.size();
        for (std::size_t i = 0; same && i < names.size(); ++i)
            same = imported->children[i]->name == names[i];
        if (!same) {
            destroyLevel(imported);
            throw RestartError("the level file changed since the game loaded it");
        }
        return imported;
    });
    return fresh;
}

LevelBodiesLoader bodiesOf(const LevelSource& source, std::shared_ptr<LevelFiles> files)
{
    return [source, files](PhysicsEngine& engine) {
        LevelLoadOptions options;
        options.findAsset = source.findAsset;
        options.files = files.get();
        // The load that drew the level said what is wrong with it; its
        // bodies, imported again at every restart, repeat it unheard.
        std::vector<std::string> repeated;
        options.problems = &repeated;
        return loadLevel(source.path, engine, options);
    };
}

PreparedLevel::PreparedLevel(LevelSource source, PhysicsEngine& engine)
    : from(std::move(source)), files(std::make_shared<LevelFiles>(from.path))
{
    sum = levelChecksum(*files, sumProblem);
    std::string problem;
    try {
        LevelLoadOptions options;
        options.drawing = from.drawing;
        options.findAsset = from.findAsset;
        options.problem = &problem;
        options.files = files.get();
        options.problems = &textures;
        loaded = loadLevel(from.path, engine, options);
    } catch (const std::exception& error) {
        throw LevelRefused(error.what());
    }
    if (loaded == nullptr)
        throw LevelRefused(problem);
}

PreparedLevel::~PreparedLevel()
{
    if (loaded != nullptr)
        destroyLevel(loaded);
}

GameNode* replaceLevel(World& world, FPCamera& camera, GameNode* levelRoot, PreparedLevel& level)
{
    std::vector<std::vector<GameNode*>> drawn = takeDrawn(*level.loaded);
    const std::string name = level.loaded->name;
    // Its bodies belong to the engine about to go: the world's own are
    // imported anew, in start-up order.
    destroyLevel(std::exchange(level.loaded, nullptr));

    const std::size_t index = takeOut(world, levelRoot);
    destroyLevel(levelRoot);
    return rebuild(world, camera, drawn, name, index, level.bodies());
}

} // namespace velorun
