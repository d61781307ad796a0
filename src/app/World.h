#pragma once
// The simulated world without anything drawn: the physics engine, the
// player's body and the Player with the camera rig below it, the death plane,
// the content root and the Game over them, with the keyboard receivers
// registered (player first, then camera). The game builds it with its window;
// the headless simulator builds the same world with none.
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

// Lives until the process ends. window may be null (no held keys are read
// from it then; set a KeyState on the Game instead).
World buildWorld(GLFWwindow* window, FPCamera& camera, bool cheat);

} // namespace velorun
