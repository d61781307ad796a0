#pragma once
// The root of the scene and the run's global state: the window, the player,
// the physics engine, whether the run is finished and whether HUD text is
// shown. The game's own (the one the window shows) is reached through
// Game::instance() by the HUD, once it has become the instance; a world's
// rules, its importer and its ticks never reach it that way, so a headless
// world beside it (a best replayed) takes nothing. It has no children
// of its own; both traversals go to its content root.
#include "GameNode.h"
#include "KeyCallbackable.h"

#include <cstdint>
#include <functional>
#include <vector>

struct GLFWwindow;

namespace velorun {

class Player;
class PhysicsEngine;

class Game final : public GameNode {
public:
    using KeyCallback = std::function<void(int key, int scancode, int action, int mods)>;

    // Appends the physics engine, then the
    // player, to the content root. A template only so that this header needs
    // neither class's definition: the conversion to GameNode happens where
    // the caller knows both.
    template <class PlayerType, class EngineType>
    Game(GLFWwindow* window, GameNode* contentRoot, PlayerType* player, EngineType* physicsEngine)
        : Game(window, contentRoot, player, physicsEngine, static_cast<GameNode*>(player),
               static_cast<GameNode*>(physicsEngine))
    {
    }
    // A world with no player or physics (tests of the root alone).
    Game(GLFWwindow* window, GameNode* contentRoot);
    // Clears the global instance if it is this game, so nothing reaches a dead one.
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    static Game* instance();
    // Makes this the global instance (the game's world, at start-up).
    void becomeInstance();

    bool showText = true;
    bool finished = false;
    // System-clock reading in 100 ns ticks, set once by finish(): the game
    // object's own record of the finish, kept as part of what it is, though
    // nothing shown reads it (the HUD's timer is the run's clock).
    int64_t finishTicks = 0;
    GLFWwindow* window;
    GameNode* contentRoot;
    Player* player;
    PhysicsEngine* physicsEngine;
    std::vector<KeyCallback> keyCallbacks;

    GLFWwindow* getWindow() const { return window; }
    Player* getPlayer() const { return player; }
    PhysicsEngine* getPhysicsEngine() const { return physicsEngine; }

    // Records the finish time once; the first call wins.
    void finish();

    void addKeyCallback(KeyCallbackable* receiver);
    // Keyboard dispatch: F3 toggles showText on press; every event then
    // reaches every receiver in registration order, unless keyFilter claims
    // it first (returns true): a recorded run takes its own keys that way and
    // hands them to the world in its frame step. True when keyFilter took it
    // (the window's own keys then leave it alone too).
    bool onKey(int key, int scancode, int action, int mods);
    std::function<bool(int key, int action)> keyFilter;
    // The dispatch itself, past keyFilter: how a run's frame step hands the
    // world the key events it carries.
    void dispatchKey(int key, int scancode, int action, int mods);


    void onUpdate(float dt) override;
    void onDraw() override;

private:
    Game(GLFWwindow* window, GameNode* contentRoot, Player* player, PhysicsEngine* physicsEngine,
         GameNode* playerNode, GameNode* engineNode);
};

} // namespace velorun
