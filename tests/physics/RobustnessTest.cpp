// The capsule at speed: no bumps where triangles meet (inside one mesh or
// between separate meshes) and no passing through thin walls or floors, at
// any speed or step length.
#include "TestWorld.h"

#include "physics/Physics.h"
#include "physics/StartupBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace velorun;
using namespace velorun::test;

namespace {

constexpr FilterData FLOOR{CAT_SOLID, 0, 0, 0};

bool probeHitsGround(TestWorld& world)
{
    QueryFilter filter;
    filter.data = FilterData{PLAYER_GROUND_PROBE_FILTER, 0, 0, 0};
    RaycastHit hit;
    return world.engine.scene->raycast(world.bodyPosition(), glm::vec3(0.0f, 1.0f, 0.0f), PLAYER_GROUND_PROBE, hit,
                                       filter);
}

// Level files carry zero-area triangles: along an edge of every triangle, one
// that repeats a vertex and one whose third corner sits on the edge.
GridMesh withDegenerateTriangles(GridMesh mesh)
{
    const std::size_t count = mesh.indices.size();
    for (std::size_t t = 0; t < count; t += 3) {
        const uint32_t a = mesh.indices[t];
        const uint32_t b = mesh.indices[t + 1];
        const auto middle = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back((mesh.vertices[a] + mesh.vertices[b]) * 0.5f);
        mesh.indices.insert(mesh.indices.end(), {a, b, a, a, middle, b});
    }
    return mesh;
}

} // namespace

TEST(Robustness, SlidingFastOverManyTrianglesNeverBumpsUp)
{
    enum class Floor { OneMesh, FourMeshes, DegenerateTriangles };
    for (Floor floor : {Floor::OneMesh, Floor::FourMeshes, Floor::DegenerateTriangles}) {
        const bool separateMeshes = floor == Floor::FourMeshes;
        for (float speed : {20.0f, 150.0f, 400.0f}) {
            TestWorld world;
            // Frictionless, so the speed holds over the whole grid.
            if (separateMeshes) {
                for (float x0 : {-20.0f, 0.0f})
                    for (float z0 : {-20.0f, 0.0f})
                        world.addStaticMesh(makeGrid(x0, z0, 20, 20, 0.0f), FLOOR, 0.0f);
            } else if (floor == Floor::DegenerateTriangles) {
                world.addStaticMesh(withDegenerateTriangles(makeGrid(-20.0f, -20.0f, 40, 40, 0.0f)), FLOOR, 0.0f);
            } else {
                world.addStaticMesh(makeGrid(-20.0f, -20.0f, 40, 40, 0.0f), FLOOR, 0.0f);
            }
            float worstUpward = 0.0f;
            int airborneFrames = 0;
            // Several lanes, crossing quad edges, diagonals and the seams at
            // x = 0 and z = 0 at different places.
            for (float lane : {-13.3f, -6.1f, -0.02f, 0.0f, 4.7f, 11.9f}) {
                world.placePlayer(glm::vec3(-19.0f, -0.9f, lane));
                for (int i = 0; i < 5; ++i)
                    world.engine.onUpdate(TICK);
                const glm::vec3 direction = glm::normalize(glm::vec3(1.0f, 0.0f, 0.25f));
                world.body().setLinearVelocity(direction * speed);
                while (world.bodyPosition().x < 18.0f && world.bodyPosition().z < 19.0f) {
                    world.engine.onUpdate(TICK);
                    worstUpward = std::max(worstUpward, -world.body().getLinearVelocity().y);
                    airborneFrames += !probeHitsGround(world);
                }
            }
            const char* kind[] = {"one mesh", "four meshes", "degenerate triangles"};
            EXPECT_LE(worstUpward, 0.1f) << "speed " << speed << " over " << kind[int(floor)];
            EXPECT_EQ(airborneFrames, 0) << "speed " << speed << " over " << kind[int(floor)];
        }
    }
}

TEST(Robustness, NoSpeedOrStepLengthPassesAThinWallOrFloor)
{
    struct Case {
        bool wall;
        float speed; // along +x into the wall, or down into the floor
        float dt;
    };
    const Case cases[] = {{true, 150.0f, TICK}, {true, 400.0f, TICK}, {true, 30.0f, 0.5f},
                          {false, 150.0f, TICK}, {false, 400.0f, TICK}, {false, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        TestWorld world;
        // A single quad, no thickness, somewhere the player is not.
        if (c.wall)
            world.addStaticMesh(makeQuad({100, -6, -5}, {100, 0, -5}, {100, 0, 5}, {100, -6, 5}), FLOOR);
        else
            world.addStaticMesh(makeQuad({95, -20, -5}, {105, -20, -5}, {105, -20, 5}, {95, -20, 5}), FLOOR);
        // Walls stand on a floor of their own.
        world.addStaticMesh(makeGrid(80.0f, -10.0f, 30, 20, 0.0f), FLOOR, 0.0f);
        const glm::vec3 start = c.wall ? glm::vec3(90.0f, -0.9f, 0.0f) : glm::vec3(100.0f, -40.0f, 0.0f);
        const glm::vec3 velocity = c.wall ? glm::vec3(c.speed, 0.0f, 0.0f) : glm::vec3(0.0f, c.speed, 0.0f);
        world.placePlayer(start, velocity);
        for (int i = 0; i < 6; ++i) {
            world.engine.onUpdate(c.dt);
            const glm::vec3 p = world.bodyPosition();
            if (c.wall)
                EXPECT_LT(p.x, 100.0f) << "speed " << c.speed << " dt " << c.dt << " step " << i;
            else
                EXPECT_LT(p.y, -20.0f) << "speed " << c.speed << " dt " << c.dt << " step " << i;
        }
    }
}

// Random shots of the capsule at thin walls, from any distance, at any angle
// and speed up to 2000 u/s, with frame times of 1/300 s to 1/10 s: none may
// cross the middle of a wall within its extent.
TEST(Robustness, RandomShotsNeverPassAThinWall)
{
    constexpr int SHOTS = 10000;
    constexpr int WALLS = 16; // thicknesses from 0.05 to 0.5
    constexpr float WALL_X = 50.0f; // the middle plane of the wall
    constexpr float HALF_EXTENT = 150.0f; // along z; along y from -150 to below the death plane
    std::mt19937 random(20240607);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    int passes = 0;
    for (int w = 0; w < WALLS; ++w) {
        const float thickness = 0.05f + 0.45f * float(w) / float(WALLS - 1);
        TestWorld world;
        GridMesh box;
        for (float x : {WALL_X - thickness / 2.0f, WALL_X + thickness / 2.0f})
            for (float y : {-HALF_EXTENT, 20.0f})
                for (float z : {-HALF_EXTENT, HALF_EXTENT})
                    box.vertices.emplace_back(x, y, z);
        // Corner i has bits x (4), y (2), z (1); two triangles per face.
        box.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        world.addStaticMesh(box, FLOOR);
        for (int shot = 0; shot < SHOTS / WALLS; ++shot) {
            const glm::vec3 start(WALL_X - thickness / 2.0f - PLAYER_RADIUS - uniform(0.01f, 30.0f), -50.0f,
                                  uniform(-50.0f, 50.0f));
            const float yaw = uniform(-1.2f, 1.2f); // radians off the wall's normal
            const float pitch = uniform(-0.5f, 0.5f);
            const glm::vec3 direction(std::cos(pitch) * std::cos(yaw), std::sin(pitch),
                                      std::cos(pitch) * std::sin(yaw));
            world.placePlayer(start, direction * uniform(0.0f, 2000.0f));
            for (int frame = 0; frame < 4; ++frame) {
                const glm::vec3 before = world.bodyPosition();
                world.tick(uniform(1.0f / 300.0f, 0.1f));
                const glm::vec3 after = world.bodyPosition();
                if (after.x <= WALL_X)
                    continue;
                // Crossing the middle plane where the wall is; not around
                // its edges, nor by a respawn (which lands at the origin).
                const glm::vec3 crossing = glm::mix(before, after, (WALL_X - before.x) / (after.x - before.x));
                passes += std::abs(crossing.z) < HALF_EXTENT && crossing.y > -HALF_EXTENT;
                break;
            }
        }
    }
    EXPECT_EQ(passes, 0) << "of " << SHOTS << " shots";
}

// Contacts with a triangle lose precision as its corners lie farther from
// the body (a 1,000,000-unit quad lets the player fall through): a floor
// of triangles at the size limit holds the player walking, sliding and
// landing, near a corner and far from one, within a hair of its surface.
TEST(Robustness, AFloorOfTrianglesAtTheSizeLimitHoldsThePlayer)
{
    const float half = TRIANGLE_SIDE_LIMIT / std::sqrt(2.0f) / 2.0f; // the diagonal is the longest side
    for (glm::vec2 place : {glm::vec2(0.0f, 0.0f), glm::vec2(0.4f, -0.3f), glm::vec2(-0.1f, 0.4f)}) {
        for (float speed : {10.0f, 100.0f, 400.0f}) {
            for (float height : {0.0f, 4.0f}) { // standing, or dropped onto it
                SCOPED_TRACE(testing::Message() << "at " << place.x << ", " << place.y << " of the floor, " << speed
                                                << " u/s, dropped " << height);
                TestWorld world;
                world.addStaticMesh(makeQuad({-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}),
                                    FLOOR, 0.0f);
                world.placePlayer(glm::vec3(place.x * 2.0f * half, -0.9f - height, place.y * 2.0f * half));
                world.ticks(60);
                float worstDepth = 0.0f;
                int airborne = 0;
                // Kept at speed (standing still brakes), away from the floor's edges.
                for (int tick = 0; tick < 120 && world.bodyPosition().x > -0.8f * half; ++tick) {
                    const glm::vec3 velocity = world.body().getLinearVelocity();
                    world.body().setLinearVelocity(glm::vec3(-speed, velocity.y, 0.0f));
                    world.tick();
                    worstDepth = std::max(worstDepth, std::abs(world.bodyPosition().y + 0.9f));
                    airborne += !probeHitsGround(world);
                }
                EXPECT_LT(worstDepth, 0.01f);
                EXPECT_EQ(airborne, 0);
            }
        }
    }
}
