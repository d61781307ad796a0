#pragma once
// The simulated world without anything drawn: the physics engine, the
// player's body and the Player with the camera rig below it, the death plane,
// the content root and the Game over them, with the keyboard receivers
// registered (player first, then camera). The game builds it with its window;
// the headless simulator builds the same world with none.
//
// A restart gives the Game a world made anew rather than a reset one: Bullet
// keeps contact caches and pair orders that no reset can rewind, while a new
// engine built in the same order as the first is, bit for bit, a fresh start.
#include <cstddef>
#include <limits>

struct GLFWwindow;

namespace velorun {

class FPCamera;
class Game;
class GameNode;
class PhysicsEngine;
class Player;

struct World {
    PhysicsEngine* engine = nullptr;
    Player* player = nullptr;
    GameNode* contentRoot = nullptr;
    Game* game = nullptr;
};

// Lives until the process ends (or destroyWorld). window may be null (a world
// without a window: the Game then dispatches no window keys). The engine's
// rules act on this world's Game.
// offerDebugger false skips the visual debugger and its start-up lines.
World buildWorld(GLFWwindow* window, FPCamera& camera, bool cheat, bool offerDebugger = true);

// Puts a level (loadLevel's root, its bodies made by this world's engine)
// into the world: its bodies into the engine's scene, then its root among
// the content root's children at place (a restart puts it back where the
// old one stood), at the end by default.
void attachLevel(const World& world, GameNode* levelRoot,
                 std::size_t place = std::numeric_limits<std::size_t>::max());

// Restart: a new engine (without the debugger), player body, Player and death
// plane take the old ones' places in the content root and the Game, which
// keeps its window, content root, HUD and showText; its finished flag is
// cleared. The old engine and player are destroyed, and with the engine
// every body of its scene: the caller must first take the level's nodes out
// of the tree (their bodies are gone) and import the level again.
void renewWorld(World& world, FPCamera& camera);

// Destroys a world built by buildWorld and not drawn (a headless replay
// inside the game): its level nodes below the content root, player, engine,
// content root and Game. The camera is left to its owner.
void destroyWorld(World& world);

} // namespace velorun
