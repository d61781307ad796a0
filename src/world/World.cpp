#include "World.h"

#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "physics/Player.h"
#include "physics/RigidDynamic.h"
#include "physics/StartupBodies.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"

#include <algorithm>
#include <vector>

namespace velorun {

namespace {

struct Bodies {
    PhysicsEngine* engine;
    Player* player;
};

// Steps 16 to 19 of start-up. The order of creation is the order of the
// scene's bodies, which decides the order of Bullet's pairs: a restart must
// keep it.
Bodies buildBodies(FPCamera& camera, bool cheat, bool offerDebugger)
{
    auto* engine = new PhysicsEngine();
    engine->init(offerDebugger);
    RigidDynamic* body = createPlayerActor(*engine);
    auto* player = new Player(body, &camera);
    player->cheatEnabled = cheat;
    createDeathPlane(*engine);
    return {engine, player};
}

void registerReceivers(Game& game, Player& player, FPCamera& camera)
{
    game.keyCallbacks.clear();
    game.addKeyCallback(&player);
    game.addKeyCallback(&camera);
}

void replaceChild(GameNode& parent, GameNode* old, GameNode* replacement)
{
    auto at = std::find(parent.children.begin(), parent.children.end(), old);
    if (at == parent.children.end()) {
        parent.addChild(replacement);
        return;
    }
    *at = replacement;
    replacement->parent = &parent;
}

// The worlds built and not destroyed, which live until the process ends:
// held here, so that a leak checker sees them kept rather than lost (no
// world's Game is the global instance unless the shell makes it so).
std::vector<Game*>& liveGames()
{
    static auto* games = new std::vector<Game*>;
    return *games;
}

} // namespace

World buildWorld(GLFWwindow* window, FPCamera& camera, bool cheat, bool offerDebugger)
{
    World world;
    const Bodies bodies = buildBodies(camera, cheat, offerDebugger);
    world.engine = bodies.engine;
    world.player = bodies.player;
    world.contentRoot = new PlainNode();
    world.game = new Game(window, world.contentRoot, world.player, world.engine);
    world.engine->playRulesFor(world.game);
    registerReceivers(*world.game, *world.player, camera);
    liveGames().push_back(world.game);
    return world;
}

void renewWorld(World& world, FPCamera& camera)
{
    PhysicsEngine* oldEngine = world.engine;
    Player* oldPlayer = world.player;
    const Bodies bodies = buildBodies(camera, oldPlayer->cheatEnabled, false);

    replaceChild(*world.contentRoot, oldEngine, bodies.engine);
    replaceChild(*world.contentRoot, oldPlayer, bodies.player);
    world.engine = bodies.engine;
    world.player = bodies.player;
    Game& game = *world.game;
    game.physicsEngine = bodies.engine;
    game.player = bodies.player;
    game.finished = false;
    game.finishTicks = 0;
    bodies.engine->playRulesFor(&game);
    registerReceivers(game, *bodies.player, camera);

    // The camera already hangs below the new player's rig.
    delete oldPlayer;
    delete oldEngine;
}

void destroyWorld(World& world)
{
    for (GameNode* child : world.contentRoot->children) {
        if (child == world.engine || child == world.player)
            continue;
        // What a headless import puts there: a plain root of physics nodes.
        for (GameNode* object : child->children)
            delete static_cast<PhysicsNode*>(object);
        delete static_cast<PlainNode*>(child);
    }
    std::vector<Game*>& games = liveGames();
    games.erase(std::remove(games.begin(), games.end(), world.game), games.end());
    delete world.game;
    world.player->camera->parent = nullptr; // its rig goes with the player
    delete world.player;
    delete world.engine;
    delete static_cast<PlainNode*>(world.contentRoot);
    world = World{};
}

void attachLevel(const World& world, GameNode* levelRoot, std::size_t place)
{
    world.engine->addPhysicsNodes(levelRoot);
    std::vector<GameNode*>& slots = world.contentRoot->children;
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(std::min(place, slots.size())), levelRoot);
    levelRoot->parent = world.contentRoot;
}

} // namespace velorun
