#pragma once
// A whole world with no window, built as the game builds it (buildWorld,
// without the debugger; an empty level attached): engine, player (with camera
// rig), death plane, content root and Game. Each tick, of the game's length
// unless a test says otherwise, commands the player with the keys and the
// view the test set, and a Space press since the tick before.
#include "physics/FilterData.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "physics/Player.h"
#include "physics/PlayerView.h"
#include "physics/RigidDynamic.h"
#include "physics/RigidStatic.h"
#include "run/Tick.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "scene/KeyState.h"
#include "world/World.h"

#include <memory>
#include <set>
#include <vector>

namespace velorun::test {

constexpr float TICK = TICK_LENGTH;
// Ticks in so many seconds of the game.
constexpr int ticksIn(float seconds)
{
    return static_cast<int>(seconds / TICK + 0.5f);
}

// Filter data of the level object kinds the tests build.
constexpr FilterData PLAIN{CAT_SOLID, 0, 0, 0};
constexpr FilterData DEATH{CAT_DEATH, 0x21, 0, 0};
constexpr FilterData GOAL{CAT_SOLID | CAT_GOAL, 0x01, 0, 0};
constexpr FilterData VULN{CAT_SOLID | CAT_VULN, 0x04, 0, 0};

struct HeldKeys final : KeyState {
    std::set<int> keys;
    bool isHeld(int key) const override { return keys.count(key) != 0; }
};

// Vertices and indices of an n x m grid of 1x1 quads in the plane y = height,
// starting at (x0, z0).
struct GridMesh {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
};
GridMesh makeGrid(float x0, float z0, int n, int m, float height);
// One two-triangle quad with corners a, b, c, d in order.
GridMesh makeQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d);

class TestWorld {
public:
    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // One tick of the game's update traversal, the player commanded first.
    void tick(float dt = TICK);
    // A key press: Space is the next tick's jump press, any other key goes
    // through the Game's key dispatch (F12).
    void press(int key);
    void ticks(int count, float dt = TICK)
    {
        for (int i = 0; i < count; ++i)
            tick(dt);
    }

    RigidDynamic& body() { return *playerActor; }
    glm::vec3 bodyPosition() { return playerActor->getGlobalPose().p; }
    // Puts the player's body somewhere, still.
    void placePlayer(const glm::vec3& position, const glm::vec3& velocity = glm::vec3(0.0f));

    // A static triangle-mesh level object with its node below the content root.
    PhysicsNode* addStaticMesh(const GridMesh& mesh, const FilterData& filter, float friction = 1.0f);
    // A box, static or dynamic, as a convex mesh centred on its position.
    PhysicsNode* addBox(const glm::vec3& position, const glm::vec3& halfExtents, const FilterData& filter,
                        bool dynamic, float friction = 1.0f);

    FPCamera camera;
    World built;
    PhysicsEngine& engine;
    Player* player;
    Game* game;
    RigidDynamic* playerActor;
    RigidStatic* deathPlane;
    HeldKeys keys;
    float yaw = 0.0f;   // radians, the view the player steers by
    float pitch = 0.0f; // radians
    bool spacePressed = false;
    PlainNode level; // the level attached, its objects the tests add
    std::vector<std::unique_ptr<PhysicsNode>> nodes;
};

} // namespace velorun::test
