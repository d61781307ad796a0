/*
 * Assembles a full game world for a physics test, drives it tick by tick and takes it down again.
 * Construction builds the world, picks out the pointers tests use and attaches an empty level;
 * after that, keys, view angles and a pending Space press become one player command per tick,
 * followed by the game's update. Geometry helpers feed meshes that are cooked, given a shape and
 * body, and wrapped in a node held by the test world, linked into the level and registered with
 * the engine.
 */
#include "TestWorld.h"

#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsShape.h"
#include "physics/StartupBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace velorun::test {

GridMesh makeGrid(float x0, float z0, int n, int m, float height)
{
    GridMesh grid;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j)
            grid.vertices.emplace_back(x0 + static_cast<float>(i), height, z0 + static_cast<float>(j));
    // Vertices are stored column by column along z, m + 1 to a column: with m = 20, at(1, 0) is 21
    // and at(2, 3) is 45.
    const auto at = [m](int i, int j) { return static_cast<uint32_t>(i * (m + 1) + j); };
    // Both triangles of a quad share the diagonal from (i, j) to (i + 1, j + 1), and neighbouring
    // quads share vertices, so the grid has no gaps.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            grid.indices.insert(grid.indices.end(),
                                {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    return grid;
}

GridMesh makeQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d)
{
    // Split along the diagonal a to c, so the corners must run around the outline; crossing order
    // would fold the triangles over each other.
    return GridMesh{{a, b, c, d}, {0, 1, 2, 0, 2, 3}};
}

namespace {

// The world keeps no handle on its death plane: it is what lies straight
// below the origin in an empty level.
RigidStatic* findDeathPlane(const PhysicsEngine& engine)
{
    // Down is +y here. This must run before a test adds geometry, as a body under the origin would
    // be hit first.
    RaycastHit hit;
    const bool found =
        engine.scene->raycast(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f), 2.0f * DEATH_PLANE_HEIGHT, hit);
    EXPECT_TRUE(found && hit.actor->getType() == ActorType::RigidStatic);
    return found ? static_cast<RigidStatic*>(hit.actor) : nullptr;
}

} // namespace

// Members initialize in declaration order, so built is ready before the references and pointers
// taken from it. The level member is declared later, which is why it is attached only in the body.
TestWorld::TestWorld()
    : built(buildWorld(nullptr, camera, false, false)), engine(*built.engine), player(built.player),
      game(built.game), playerActor(static_cast<RigidDynamic*>(player->getActor())),
      deathPlane(findDeathPlane(engine))
{
    camera.name = "camera";
    attachLevel(built, &level);
}

TestWorld::~TestWorld()
{
    // The level and its nodes are the test's own: out of the world before it
    // goes, and gone before their bodies' engine.
    std::vector<GameNode*>& children = built.contentRoot->children;
    children.erase(std::remove(children.begin(), children.end(), &level), children.end());
    nodes.clear();
    destroyWorld(built);
}

void TestWorld::tick(float dt)
{
    TickCommand command;
    command.strafeLeft = keys.isHeld('A');
    command.strafeRight = keys.isHeld('D');
    command.forward = keys.isHeld('W');
    command.back = keys.isHeld('S');
    command.jumpHeld = keys.isHeld(' ');
    // Reading clears the flag, so a press reaches one tick only, and several presses between ticks
    // count as one.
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
    // Rotation is kept; only position and linear velocity are replaced.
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
    // The vector may reallocate, but the nodes stay put on the heap, so pointers given to the
    // level and the caller hold until teardown.
    nodes.push_back(std::make_unique<PhysicsNode>(actor));
    level.addChild(nodes.back().get());
    engine.addActor(actor);
    return nodes.back().get();
}

PhysicsNode* TestWorld::addBox(const glm::vec3& position, const glm::vec3& h, const FilterData& filter, bool dynamic,
                               float friction)
{
    Physics& physics = *engine.physics;
    // Corners are relative to the body's position: half extents (1, 2, 3) give a box 2 by 4 by 6.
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
