#include "run/Restart.h"

#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "scene/GameNode.h"

#include <algorithm>
#include <exception>

namespace velorun {

namespace {

// The level's objects are physics nodes below a plain root (the importer's
// shape); everything else below them is drawn.
void destroyLevel(GameNode* root)
{
    for (GameNode* object : root->children)
        delete static_cast<PhysicsNode*>(object);
    delete static_cast<PlainNode*>(root);
}

bool sameObjects(const GameNode& drawn, const GameNode& fresh)
{
    if (drawn.children.size() != fresh.children.size())
        return false;
    for (std::size_t i = 0; i < drawn.children.size(); ++i) {
        if (drawn.children[i]->name != fresh.children[i]->name)
            return false;
    }
    return true;
}

} // namespace

GameNode* restartWorld(World& world, FPCamera& camera, GameNode* levelRoot, const LevelBodiesLoader& importBodies)
{
    std::vector<GameNode*>& slots = world.contentRoot->children;
    const auto slot = std::find(slots.begin(), slots.end(), levelRoot);
    const auto index = static_cast<std::size_t>(slot - slots.begin());
    if (slot != slots.end())
        slots.erase(slot);

    // The old level's bodies die with the old engine.
    renewWorld(world, camera);
    GameNode* fresh = nullptr;
    try {
        fresh = importBodies();
    } catch (const std::exception& error) {
        throw RestartError(std::string("the level cannot be loaded again: ") + error.what());
    }
    if (fresh == nullptr)
        throw RestartError("the level cannot be loaded again");
    if (!sameObjects(*levelRoot, *fresh)) {
        destroyLevel(fresh);
        throw RestartError("the level file changed since the game loaded it");
    }

    for (std::size_t i = 0; i < levelRoot->children.size(); ++i) {
        GameNode* old = levelRoot->children[i];
        for (GameNode* drawn : old->children)
            fresh->children[i]->addChild(drawn);
        old->children.clear();
    }
    fresh->name = levelRoot->name;
    destroyLevel(levelRoot);

    world.engine->addPhysicsNodes(fresh);
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(std::min(index, slots.size())), fresh);
    fresh->parent = world.contentRoot;
    return fresh;
}

} // namespace velorun
