#pragma once
// A whole world with no window: engine, player (with camera rig), death
// plane, content root and Game; each frame commands the player with the keys
// and the view the test set, and a Space press since the frame before.
#include "physics/FilterData.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNode.h"
#include "physics/Player.h"
#include "physics/PlayerView.h"
#include "physics/RigidDynamic.h"
#include "physics/RigidStatic.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "scene/KeyState.h"

#include <memory>
#include <set>
#include <vector>

namespace velorun::test {

constexpr float FRAME = 1.0f / 60.0f;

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

    // One frame of the game's update traversal, the player commanded first.
    void frame(float dt = FRAME);
    // A key press: Space is the next frame's jump press, any other key goes
    // through the Game's key dispatch (F12).
    void press(int key);
    void frames(int count, float dt = FRAME)
    {
        for (int i = 0; i < count; ++i)
            frame(dt);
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

    PlainNode root;
    FPCamera camera;
    PhysicsEngine engine;
    RigidDynamic* playerActor = nullptr;
    RigidStatic* deathPlane = nullptr;
    std::unique_ptr<Player> player;
    std::unique_ptr<Game> game;
    HeldKeys keys;
    float yaw = 0.0f;   // radians, the view the player steers by
    float pitch = 0.0f; // radians
    bool spacePressed = false;
    PlainNode level;
    std::vector<std::unique_ptr<PhysicsNode>> nodes;
};

} // namespace velorun::test
