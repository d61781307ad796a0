// The physics layer's own promises, below the game: one step of exactly dt,
// the damping law, waking, averaged friction, cooking limits, query filters.
#include "TestWorld.h"

#include "physics/ConvexMesh.h"
#include "physics/PhysicsShape.h"
#include "physics/TriangleMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velorun;
using namespace velorun::test;

namespace {

// A box in free fall far from everything, so only the step itself acts on it.
RigidDynamic& freeBox(TestWorld& world)
{
    // The returned reference points into the world, so the world has to outlive it.
    auto* node = world.addBox(glm::vec3(500.0f, -500.0f, 500.0f), glm::vec3(0.5f), FilterData{CAT_SOLID, 0, 0, 0},
                              true);
    // The cast holds because the last argument of addBox asked for a dynamic body.
    return *static_cast<RigidDynamic*>(node->getActor());
}

} // namespace

TEST(PhysicsLayer, OneStepOfExactlyDtAppliesGravityThenDamping)
{
    struct Case {
        float damping;
        float dt;
        float expectedVx; // v *= max(0, 1 - damping * dt)
    };
    // The third row gives 1 - 2 = -1, which must be cut to 0, or the box would fly backwards at
    // 10. The last gives 10 * (1 - 0.5) = 5 only if the half second is one step: split in two,
    // damping would compound to 10 * 0.75 * 0.75 = 5.625.
    const Case cases[] = {{0.0f, TICK, 10.0f}, {20.0f, TICK, 10.0f * (1.0f - 20.0f * TICK)},
                          {2.0f / TICK, TICK, 0.0f}, {0.0f, 0.5f, 10.0f}, {1.0f, 0.5f, 5.0f}};
    for (const Case& c : cases) {
        TestWorld world;
        RigidDynamic& box = freeBox(world);
        box.setLinearVelocity(glm::vec3(10.0f, 0.0f, 0.0f));
        box.setLinearDamping(c.damping);
        world.engine.onUpdate(c.dt);
        EXPECT_NEAR(box.getLinearVelocity().x, c.expectedVx, 1e-4f) << "damping " << c.damping << " dt " << c.dt;
        // Gravity is added before damping acts on the sum.
        EXPECT_NEAR(box.getLinearVelocity().y, GRAVITY * c.dt * std::max(0.0f, 1.0f - c.damping * c.dt), 1e-3f);
    }
}

TEST(PhysicsLayer, BrokenFrameTimesStepNothing)
{
    // NaN needs a row of its own because every ordered comparison with it is false, so a plain
    // test for dt <= 0 would let it through.
    const float times[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), -0.1f};
    for (float dt : times) {
        TestWorld world;
        RigidDynamic& box = freeBox(world);
        box.setLinearVelocity(glm::vec3(3.0f, 0.0f, 0.0f));
        // With a strafe key held the controller has a reason to push, so a player at rest shows
        // that it ignored the frame too.
        world.keys.keys = {'D'};
        const glm::vec3 start = box.getGlobalPose().p;
        const glm::vec3 playerStart = world.bodyPosition();
        world.tick(dt);
        // Compared exactly: the box keeps its velocity of 3 but must not have moved at all.
        EXPECT_EQ(box.getGlobalPose().p, start);
        EXPECT_EQ(box.getLinearVelocity(), glm::vec3(3.0f, 0.0f, 0.0f));
        EXPECT_EQ(world.bodyPosition(), playerStart);
        EXPECT_EQ(world.body().getLinearVelocity(), glm::vec3(0.0f)) << "the controller must not push by " << dt;
    }
}

TEST(PhysicsLayer, ImpulsesAndVelocityChangesWakeASleepingBody)
{
    TestWorld world;
    // Away from where the player lands: a body touching the player, which
    // never sleeps, cannot sleep either.
    world.addStaticMesh(makeGrid(95.0f, -5.0f, 10, 10, 0.0f), FilterData{CAT_SOLID, 0, 0, 0});
    auto& box = *static_cast<RigidDynamic*>(
        world.addBox(glm::vec3(100.0f, -0.5f, 0.0f), glm::vec3(0.5f), FilterData{CAT_SOLID, 0, 0, 0}, true)
            ->getActor());
    for (int i = 0; i < ticksIn(10.0f) && !box.isSleeping(); ++i)
        world.engine.onUpdate(TICK);
    ASSERT_TRUE(box.isSleeping());

    box.addForce(glm::vec3(0.0f, -10.0f, 0.0f), ForceMode::Impulse);
    // Checked before the next update, since the impulse itself has to wake the body, not the step
    // after it.
    EXPECT_FALSE(box.isSleeping());
    world.engine.onUpdate(TICK);
    // At 10 units/s a tick of 1/120 s lifts the box by 0.083. At least 0.05 is asked for, which
    // leaves room for what gravity takes off.
    EXPECT_LT(box.getGlobalPose().p.y, -0.5f - 0.6f * 10.0f * TICK) << "most of the impulse's rise in one tick";
}

TEST(PhysicsLayer, FrictionIsTheAverageOfBothMaterials)
{
    // A frictionless box on a floor of friction 1 slides with friction 0.5:
    // it loses 0.5 * 45 units/s every second.
    TestWorld world;
    // The floor runs from x = 80 to 120, so a box that starts at 90 and slides less than 2 units
    // stays on it.
    world.addStaticMesh(makeGrid(80.0f, -20.0f, 40, 40, 0.0f), FilterData{CAT_SOLID, 0, 0, 0}, 1.0f);
    auto& box = *static_cast<RigidDynamic*>(
        world.addBox(glm::vec3(90.0f, -0.5f, 0.0f), glm::vec3(0.5f), FilterData{CAT_SOLID, 0, 0, 0}, true, 0.0f)
            ->getActor());
    // Lets the box settle first, so that it presses on the floor with its full weight when the
    // slide begins.
    for (int i = 0; i < ticksIn(0.5f); ++i)
        world.engine.onUpdate(TICK);
    box.setLinearVelocity(glm::vec3(10.0f, 0.0f, 0.0f));
    for (int i = 0; i < ticksIn(0.2f); ++i)
        world.engine.onUpdate(TICK);
    // The average gives 10 - 0.5 * 45 * 0.2 = 5.5. Taking the smaller friction or the product
    // would leave 10, taking the larger one 1, both far outside the tolerance.
    EXPECT_NEAR(box.getLinearVelocity().x, 10.0f - 0.5f * GRAVITY * 0.2f, 0.6f);
}

TEST(PhysicsLayer, CookingRejectsBrokenInputAndLimitsHulls)
{
    TestWorld world;
    Physics& physics = *world.engine.physics;
    const CookingParams& params = *world.engine.cookingParams;
    const std::vector<glm::vec3> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // The sound triangle comes first, so each refusal after it is down to the one thing changed.
    EXPECT_NE(physics.cookTriangleMesh(params, triangle, std::vector<uint32_t>{0, 1, 2}), nullptr);
    // Index 3 is one past the last of the three vertices.
    EXPECT_EQ(physics.cookTriangleMesh(params, triangle, std::vector<uint32_t>{0, 1, 3}), nullptr);
    // Two indices do not make a whole triangle.
    EXPECT_EQ(physics.cookTriangleMesh(params, triangle, std::vector<uint32_t>{0, 1}), nullptr);
    EXPECT_EQ(physics.cookTriangleMesh(params, {}, std::vector<uint32_t>{}), nullptr);
    const std::vector<glm::vec3> notFinite = {{0, 0, 0}, {NAN, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(physics.cookTriangleMesh(params, notFinite, std::vector<uint32_t>{0, 1, 2}), nullptr);
    // Triangles without area are left out; with nothing left there is no mesh.
    const std::vector<glm::vec3> withLine = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 0, 0}, {0, 0, 0}};
    // Only 0, 1, 2 has an area. The first triangle repeats an index, those with vertex 3 lie along
    // the x axis, and vertex 4 is in the same place as vertex 0 although its index differs.
    const TriangleMesh* kept = physics.cookTriangleMesh(
        params, withLine, std::vector<uint32_t>{0, 1, 1, 0, 1, 2, 0, 1, 3, 0, 4, 2, 1, 0, 3});
    ASSERT_NE(kept, nullptr);
    // The surviving triangle keeps its indices; they are not renumbered or turned round.
    EXPECT_EQ(kept->getIndices(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(physics.cookTriangleMesh(params, withLine, std::vector<uint32_t>{0, 1, 3, 2, 2, 2}), nullptr);

    std::vector<glm::vec3> sphere;
    for (int i = 0; i < 2000; ++i) {
        const float t = static_cast<float>(i) * 2.399963f; // golden angle spiral
        // The half step keeps y between -0.9995 and 0.9995, so no point falls on a pole and the
        // square root below stays above zero.
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / 2000.0f;
        const float r = std::sqrt(1.0f - y * y);
        sphere.emplace_back(r * std::cos(t), y, r * std::sin(t));
    }
    const ConvexMesh* hull = physics.cookConvexMesh(params, sphere);
    ASSERT_NE(hull, nullptr);
    // All 2000 points lie on the unit sphere and so are corners of the exact hull, which means the
    // limit really has to cut.
    EXPECT_LE(hull->getVertices().size(), 255u);
    // A hull cut down to a few corners would also keep the limit, but would no longer resemble the
    // sphere.
    EXPECT_GE(hull->getVertices().size(), 20u);
    // Four corners of a square at y = 0 enclose no volume.
    const std::vector<glm::vec3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    EXPECT_EQ(physics.cookConvexMesh(params, flat), nullptr);
}

TEST(PhysicsLayer, RaycastsHitOnlyShapesSharingAQueryBit)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 0.0f), FilterData{CAT_SOLID, 0, 0, 0});
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 2.0f), FilterData{CAT_DEATH, 0x21, 0, 0});
    PhysicsScene& scene = *world.engine.scene;
    // The ray starts at y = -3 and runs towards +y, so the floor at 0 is 3 away and the one at 2
    // is 5 away.
    const glm::vec3 origin(0.5f, -3.0f, 0.5f);
    const glm::vec3 down(0.0f, 1.0f, 0.0f);
    struct Case {
        FilterData filter;
        float expectedDistance; // < 0: no hit
    };
    // An empty filter lets everything through, so the nearer floor wins. The death filter passes
    // through that floor to the one behind it. 0x20 matches 0x21 in word1, so sharing a bit in the
    // second word is enough.
    const Case cases[] = {{FilterData{}, 3.0f},
                          {FilterData{CAT_SOLID, 0, 0, 0}, 3.0f},
                          {FilterData{CAT_DEATH, 0, 0, 0}, 5.0f},
                          {FilterData{0, 0x20, 0, 0}, 5.0f},
                          {FilterData{CAT_GOAL, 0, 0, 0}, -1.0f}};
    for (const Case& c : cases) {
        QueryFilter filter;
        filter.data = c.filter;
        RaycastHit hit;
        const bool found = scene.raycast(origin, down, 20.0f, hit, filter);
        EXPECT_EQ(found, c.expectedDistance >= 0.0f) << c.filter.word0;
        if (found) {
            EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-4f);
            EXPECT_NE(hit.faceIndex, 0xFFFFFFFFu);
            // The way from a hit back to the scene graph leads through userData, so it has to be
            // set on the body that was hit.
            EXPECT_NE(static_cast<PhysicsNode*>(hit.actor->userData), nullptr);
        }
    }
    // Both floors are static and the filter words are left as they are, so the miss comes from
    // staticShapes alone.
    QueryFilter dynamicOnly;
    dynamicOnly.staticShapes = false;
    RaycastHit hit;
    EXPECT_FALSE(scene.raycast(origin, down, 20.0f, hit, dynamicOnly));
}
