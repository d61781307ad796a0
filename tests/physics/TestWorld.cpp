#include "TestWorld.h"

#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsShape.h"
#include "physics/StartupBodies.h"

#include <gtest/gtest.h>

#include <utility>

namespace velorun::test {

GridMesh makeGrid(float x0, float z0, int n, int m, float height)
{
    GridMesh grid;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
            grid.vertices.emplace_back(x0 + static_cast<float>(i), height, z0 + static_cast<float>(j));
    const auto at = [m](int i, int j) { return static_cast<uint32_t>(i * (m + 1) + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            grid.indices.insert(grid.indices.end(),
                                {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    return grid;
}

GridMesh makeQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d)
{
    return GridMesh{{a, b, c, d}, {0, 1, 2, 0, 2, 3}};
}

TestWorld::TestWorld()
{
    testing::internal::CaptureStdout(); // "Connected? 0"
    engine.init();
    testing::internal::GetCapturedStdout();
    playerActor = createPlayerActor(engine);
    camera.name = "camera";
    player = std::make_unique<Player>(playerActor, &camera);
    deathPlane = createDeathPlane(engine);
    game = std::make_unique<Game>(nullptr, &root, player.get(), &engine);
    engine.playRulesFor(game.get());
    game->addKeyCallback(player.get());
    root.addChild(&level);
}

TestWorld::~TestWorld() = default;

void TestWorld::frame(float dt)
{
    TickCommand command;
    command.strafeLeft = keys.isHeld('A');
    command.strafeRight = keys.isHeld('D');
    command.forward = keys.isHeld('W');
    command.back = keys.isHeld('S');
    command.jumpHeld = keys.isHeld(' ');
    command.jumpPressed = std::exchange(spacePressed, false);
    command.yaw = yaw;
    command.pitch = pitch;
    player->setCommand(command);
    game->update(dt);
}

void TestWorld::press(int key)
{
    if (key == ' ')
        spacePressed = true;
    else
        game->onKey(key, 0, 1, 0); // a press
}

void TestWorld::placePlayer(const glm::vec3& position, const glm::vec3& velocity)
{
    playerActor->setGlobalPose(Transform{position, playerActor->getGlobalPose().q});
    playerActor->setLinearVelocity(velocity);
}

PhysicsNode* TestWorld::addStaticMesh(const GridMesh& mesh, const FilterData& filter, float friction)
{
    Physics& physics = *engine.physics;
    TriangleMesh* cooked = physics.cookTriangleMesh(*engine.cookingParams, mesh.vertices, mesh.indices);
    EXPECT_NE(cooked, nullptr);
    PhysicsShape* shape =
        physics.createShape(TriangleMeshGeometry{cooked}, *physics.createMaterial(friction, friction, 0.0f));
    shape->setSimulationFilterData(filter);
    shape->setQueryFilterData(filter);
    RigidStatic* actor = physics.createRigidStatic(Transform{});
    actor->attachShape(*shape);
    nodes.push_back(std::make_unique<PhysicsNode>(actor));
    level.addChild(nodes.back().get());
    engine.addActor(actor);
    return nodes.back().get();
}

PhysicsNode* TestWorld::addBox(const glm::vec3& position, const glm::vec3& h, const FilterData& filter, bool dynamic,
                               float friction)
{
    Physics& physics = *engine.physics;
    std::vector<glm::vec3> corners;
    for (float x : {-h.x, h.x})
        for (float y : {-h.y, h.y})
            for (float z : {-h.z, h.z})
                corners.emplace_back(x, y, z);
    ConvexMesh* hull = physics.cookConvexMesh(*engine.cookingParams, corners);
    EXPECT_NE(hull, nullptr);
    PhysicsShape* shape =
        physics.createShape(ConvexMeshGeometry{hull}, *physics.createMaterial(friction, friction, 0.0f));
    shape->setSimulationFilterData(filter);
    shape->setQueryFilterData(filter);
    RigidActor* actor = nullptr;
    if (dynamic) {
        RigidDynamic* body = physics.createRigidDynamic(Transform{position});
        body->attachShape(*shape);
        body->setMass(1.0f);
        actor = body;
    } else {
        actor = physics.createRigidStatic(Transform{position});
        actor->attachShape(*shape);
    }
    nodes.push_back(std::make_unique<PhysicsNode>(actor));
    level.addChild(nodes.back().get());
    engine.addActor(actor);
    return nodes.back().get();
}

} // namespace velorun::test
