// One frame's physics cost in a level-sized world: 60 static meshes (about
// 54k triangles), 10 boxes kept awake, the death plane, and the player
// strafing at 60 units/s over the meshes. Each iteration is one step of
// 1/60 s plus the player's update; the counters give the median and the
// worst step in thread CPU time.
#include "physics/FilterData.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsShape.h"
#include "physics/Player.h"
#include "physics/RigidDynamic.h"
#include "physics/RigidStatic.h"
#include "physics/StartupBodies.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "scene/KeyState.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

using namespace velorun;

namespace {

// Builds a static tiled ground, boxes and a player in one physics engine, lets them settle for a
// second, then times steps one by one. Tiles and boxes are gathered under one level node, which
// goes to the engine in a single call once it is complete. Each measured frame first steers the
// player outside the sampled span, then hands over the command, steps the engine and updates the
// player, in that order. The samples are sorted at the end to give the counters.
constexpr int TILES_X = 6;
constexpr int TILES_Z = 10;
constexpr int TILE_QUADS_X = 15; // 15 x 30 quads of 2 x 2 units = 900 triangles a tile
constexpr int TILE_QUADS_Z = 30;
constexpr float QUAD_SIZE = 2.0f; // units
constexpr float DT = 1.0f / 60.0f;
constexpr float STRAFE_SPEED = 60.0f; // units/s

// Gentle rolling ground, continuous across tiles so that seams line up.
float groundHeight(float x, float z)
{
    // Depends on world coordinates alone, so the vertices two tiles share on an edge get the same
    // height; it stays within 0.3 of zero.
    return 0.3f * std::sin(x * 0.21f) * std::cos(z * 0.17f);
}

// The node is owned by nodes, while level gets a raw pointer. Holding nodes through unique_ptr
// keeps those pointers valid when the vector grows.
void addTile(PhysicsEngine& engine, PlainNode& level, std::vector<std::unique_ptr<PhysicsNode>>& nodes, int tx,
             int tz)
{
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    // A tile is 30 units wide and 60 long, so the offsets centre the ground: x runs from -90 to 90
    // and z from -300 to 300.
    const float x0 = static_cast<float>(tx * TILE_QUADS_X) * QUAD_SIZE - 90.0f;
    const float z0 = static_cast<float>(tz * TILE_QUADS_Z) * QUAD_SIZE - 300.0f;
    for (int i = 0; i <= TILE_QUADS_X; ++i)
        for (int j = 0; j <= TILE_QUADS_Z; ++j) {
            const float x = x0 + static_cast<float>(i) * QUAD_SIZE;
            const float z = z0 + static_cast<float>(j) * QUAD_SIZE;
            vertices.emplace_back(x, groundHeight(x, z), z);
        }
    // Vertices were pushed with j running fastest, 31 to a column: at(1, 0) is 31 and at(2, 3) is
    // 65.
    const auto at = [](int i, int j) { return static_cast<uint32_t>(i * (TILE_QUADS_Z + 1) + j); };
    for (int i = 0; i < TILE_QUADS_X; ++i)
        for (int j = 0; j < TILE_QUADS_Z; ++j)
            indices.insert(indices.end(),
                           {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});

    Physics& physics = *engine.physics;
    TriangleMesh* mesh = physics.cookTriangleMesh(*engine.cookingParams, vertices, indices);
    PhysicsShape* shape = physics.createShape(TriangleMeshGeometry{mesh}, *physics.createMaterial(1, 1, 0));
    shape->setSimulationFilterData(FilterData{CAT_SOLID, 0, 0, 0});
    shape->setQueryFilterData(FilterData{CAT_SOLID, 0, 0, 0});
    RigidStatic* actor = physics.createRigidStatic(Transform{});
    actor->attachShape(*shape);
    nodes.push_back(std::make_unique<PhysicsNode>(actor));
    level.addChild(nodes.back().get());
}

void addBox(PhysicsEngine& engine, PlainNode& level, std::vector<std::unique_ptr<PhysicsNode>>& nodes,
            const glm::vec3& position)
{
    Physics& physics = *engine.physics;
    std::vector<glm::vec3> corners;
    // The eight corners of a unit cube centred on the body's origin; cooking makes the hull from
    // the points, so no indices are needed.
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f})
                corners.emplace_back(x, y, z);
    ConvexMesh* hull = physics.cookConvexMesh(*engine.cookingParams, corners);
    PhysicsShape* shape = physics.createShape(ConvexMeshGeometry{hull}, *physics.createMaterial(1, 1, 0));
    shape->setSimulationFilterData(FilterData{CAT_SOLID, 0, 0, 0});
    shape->setQueryFilterData(FilterData{CAT_SOLID, 0, 0, 0});
    RigidDynamic* actor = physics.createRigidDynamic(Transform{position});
    actor->attachShape(*shape);
    actor->setMass(1.0f);
    // A box at rest could otherwise fall asleep and drop out of the step's cost, making later
    // samples cheaper than early ones.
    actor->setSleepDisabled(true);
    nodes.push_back(std::make_unique<PhysicsNode>(actor));
    level.addChild(nodes.back().get());
}

// Time spent waiting or preempted is not counted, nor is work done on other threads.
double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_PhysicsStepAndPlayer(benchmark::State& state)
{
    std::ostringstream quiet;
    std::streambuf* out = std::cout.rdbuf(quiet.rdbuf()); // "Connected? 0"
    PhysicsEngine engine;
    engine.init();
    std::cout.rdbuf(out);

    FPCamera camera;
    RigidDynamic* body = createPlayerActor(engine);
    Player player(body, &camera);
    createDeathPlane(engine);
    PlainNode root, level;
    Game game(nullptr, &root, &player, &engine);
    TickCommand strafeRight;
    strafeRight.strafeRight = true;
    std::vector<std::unique_ptr<PhysicsNode>> nodes;
    for (int tx = 0; tx < TILES_X; ++tx)
        for (int tz = 0; tz < TILES_Z; ++tz)
            addTile(engine, level, nodes, tx, tz);
    // Boxes stand at x from -30 to 24. Centred at y = -1 with half-size 0.5, they start at least
    // 0.2 clear of the ground.
    for (int i = 0; i < 10; ++i)
        addBox(engine, level, nodes, glm::vec3(-30.0f + 6.0f * static_cast<float>(i), -1.0f, 40.0f));
    engine.addPhysicsNodes(&level);

    // Land the player and settle the boxes (and build the edge info) first.
    body->setGlobalPose(Transform{glm::vec3(0.0f, -1.5f, 0.0f), body->getGlobalPose().q});
    for (int i = 0; i < 60; ++i) {
        player.setCommand(strafeRight);
        engine.onUpdate(DT);
        player.update(DT);
    }

    std::vector<double> samples;
    // Reserved up front so that no reallocation falls inside the benchmark's own timed loop.
    samples.reserve(static_cast<std::size_t>(state.max_iterations));
    float yaw = 0.0f;
    for (auto _ : state) {
        // Turn the view so the strafe circles, and hold the speed at 60.
        yaw += 0.05f; // a circle of radius 20
        camera.setYawPitch(yaw, 3.14159265f);
        strafeRight.yaw = yaw;
        strafeRight.pitch = 3.14159265f;
        const glm::vec3 v = body->getLinearVelocity();
        const glm::vec3 direction = camera.getRotation() * glm::vec3(1.0f, 0.0f, 0.0f);
        // Only the horizontal velocity is replaced; keeping v.y leaves falling and ground contact
        // to the physics.
        body->setLinearVelocity(glm::vec3(direction.x, 0.0f, direction.z) * STRAFE_SPEED + glm::vec3(0, v.y, 0));

        const double start = threadCpuMicroseconds();
        player.setCommand(strafeRight);
        engine.onUpdate(DT);
        player.update(DT);
        samples.push_back(threadCpuMicroseconds() - start);
    }
    // Sorted so that percentiles are plain indices: with 3600 samples the median is at 1800, p99
    // at 3564 and the worst at 3599.
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["worst_us"] = samples.back();
    // A check on the run: a value far from the ground's height means the player left the meshes
    // and the timings describe another case.
    state.counters["player_y"] = body->getGlobalPose().p.y;
}

// A fixed count, one simulated minute or about 28 laps of the circle, keeps the percentiles
// comparable between runs.
BENCHMARK(BM_PhysicsStepAndPlayer)->Iterations(3600)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
