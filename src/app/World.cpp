/*
 * Builds the engine, then the player's body and Player, then the Game, because each is made from
 * those before it. They are joined by raw pointers, and nothing here frees them.
 */
#include "World.h"

#include "physics/PhysicsEngine.h"
#include "physics/Player.h"
#include "physics/RigidDynamic.h"
#include "physics/StartupBodies.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"

namespace velorun {

World buildWorld(GLFWwindow* window, FPCamera& camera, bool cheat)
{
    World world;
    world.engine = new PhysicsEngine();
    world.engine->init();
    RigidDynamic* body = createPlayerActor(*world.engine);
    // The camera is passed by address, so it must outlive its use through this pointer.
    world.player = new Player(body, &camera);
    world.player->cheatEnabled = cheat;
    createDeathPlane(*world.engine);

    world.contentRoot = new PlainNode();
    world.game = new Game(window, world.contentRoot, world.player, world.engine);
    world.game->addKeyCallback(world.player);
    world.game->addKeyCallback(&camera);
    return world;
}

} // namespace velorun
