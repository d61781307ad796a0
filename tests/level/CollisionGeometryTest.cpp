// Level objects' bodies: exact static meshes, convex dynamic hulls, the filter
// data of their flags, a material of their own, a pose at the centroid, and
// the errors of meshes that do not cook.
#include "level/CollisionGeometry.h"

#include "physics/ConvexMesh.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsShape.h"
#include "physics/RigidActor.h"
#include "physics/TriangleMesh.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>
#include <vector>

using namespace velorun;

namespace {

constexpr float FRAME = 1.0f / 60.0f; // seconds

struct Mesh {
    std::vector<glm::vec3> positions; // centred
    std::vector<uint32_t> indices;
    uint32_t faces() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// A closed box of 8 corners and 12 triangles around the origin.
Mesh cube(glm::vec3 half)
{
    Mesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.positions.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    mesh.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return mesh;
}

// An L in the xz plane, 1 thick along y: a 3 x 3 square missing its
// +x/+z 2 x 2 corner. Only the vertices matter to a hull.
Mesh lShape()
{
    Mesh mesh;
    const glm::vec2 outline[] = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    for (float y : {-0.5f, 0.5f})
        for (const glm::vec2& p : outline)
            mesh.positions.emplace_back(p.x, y, p.y);
    glm::vec3 centroid(0.0f);
    for (const glm::vec3& p : mesh.positions)
        centroid += p;
    centroid /= float(mesh.positions.size());
    for (glm::vec3& p : mesh.positions)
        p -= centroid;
    mesh.indices = {0, 1, 2}; // unused by a hull
    return mesh;
}

class CollisionGeometry : public testing::Test {
protected:
    void SetUp() override { engine.init(); }

    RigidActor* build(const Mesh& mesh, const ObjectFlags& flags, glm::vec3 centroid = glm::vec3(0.0f))
    {
        return buildCollisionActor(engine, mesh.positions, mesh.indices, mesh.faces(), flags, centroid);
    }

    PhysicsEngine engine;
};

} // namespace

TEST_F(CollisionGeometry, FlagsChooseTheBodyAndItsFilterData)
{
    struct Case {
        ObjectFlags flags;
        ActorType type;
        FilterData filter;
    };
    const Case cases[] = {
        {{}, ActorType::RigidStatic, {0x02, 0x00, 0, 0}},
        {{"GOAL"}, ActorType::RigidStatic, {0x0A, 0x01, 0, 0}},
        {{"DEATH"}, ActorType::RigidStatic, {0x04, 0x21, 0, 0}},
        {{"IS_DYNAMIC"}, ActorType::RigidDynamic, {0x02, 0x00, 0, 0}},
        {{"IS_DYNAMIC", "IS_VULN"}, ActorType::RigidDynamic, {0x22, 0x04, 0, 0}},
        {{"DEATH", "IS_DYNAMIC"}, ActorType::RigidDynamic, {0x04, 0x21, 0, 0}},
    };
    const glm::vec3 centroid(4.0f, -2.0f, 7.5f);
    for (const Case& c : cases) {
        RigidActor* actor = build(cube(glm::vec3(1.0f)), c.flags, centroid);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->getType(), c.type);
        EXPECT_EQ(actor->getGlobalPose().p, centroid);
        EXPECT_EQ(actor->getGlobalPose().q, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(actor->getScene(), nullptr) << "the importer adds nothing to the scene";
        ASSERT_EQ(actor->getShapes().size(), 1u);
        const PhysicsShape& shape = *actor->getShapes()[0];
        EXPECT_EQ(shape.getSimulationFilterData(), c.filter);
        EXPECT_EQ(shape.getQueryFilterData(), c.filter);
        EXPECT_EQ(shape.getFlags(), 0x0b);
        const bool hull = std::holds_alternative<ConvexMeshGeometry>(shape.getGeometry());
        EXPECT_EQ(hull, c.type == ActorType::RigidDynamic);
    }
}

TEST_F(CollisionGeometry, ClosedCubeIsAnExactStaticMeshAtItsCentre)
{
    const Mesh box = cube(glm::vec3(1.0f, 2.0f, 3.0f));
    RigidActor* actor = build(box, {}, glm::vec3(10.0f, 0.0f, -5.0f));
    const auto& geometry = std::get<TriangleMeshGeometry>(actor->getShapes()[0]->getGeometry());
    EXPECT_EQ(geometry.mesh->getTriangleCount(), 12u);
    EXPECT_EQ(geometry.mesh->getVertices(), box.positions);
    EXPECT_EQ(geometry.mesh->getIndices(), box.indices);

    // A ray from above meets the top face, which sits 2 above the centre.
    engine.addActor(actor);
    RaycastHit hit;
    ASSERT_TRUE(engine.scene->raycast(glm::vec3(10.0f, -10.0f, -5.0f), glm::vec3(0.0f, 1.0f, 0.0f), 20.0f, hit));
    EXPECT_EQ(hit.actor, actor);
    EXPECT_NEAR(hit.position.y, -2.0f, 1e-3f);
}

TEST_F(CollisionGeometry, DynamicCubeFallsAlongPlusY)
{
    const glm::vec3 start(0.0f, -50.0f, 0.0f);
    RigidActor* actor = build(cube(glm::vec3(0.5f)), {"IS_DYNAMIC"}, start);
    engine.addActor(actor);
    for (int i = 0; i < 30; ++i)
        engine.onUpdate(FRAME);
    const glm::vec3 now = actor->getGlobalPose().p;
    EXPECT_GT(now.y, start.y + 5.0f); // about 10 after half a second at 45 u/s^2
    EXPECT_NEAR(now.x, start.x, 1e-4f);
    EXPECT_NEAR(now.z, start.z, 1e-4f);
}

// The L's missing corner is inside its hull: a ray aimed down into the notch
// hits the body, as it would not hit the L itself.
TEST_F(CollisionGeometry, DynamicLShapeCollidesAsItsHull)
{
    const Mesh l = lShape();
    RigidActor* actor = build(l, {"IS_DYNAMIC"}, glm::vec3(0.0f));
    engine.addActor(actor);
    const auto& hull = std::get<ConvexMeshGeometry>(actor->getShapes()[0]->getGeometry());
    EXPECT_LE(hull.mesh->getVertices().size(), l.positions.size());

    // Outline coordinates moved by the centring, as (0, -0.5, 0) was.
    const glm::vec3 shift = l.positions[0];
    const glm::vec3 notch = glm::vec3(1.6f, -10.0f, 1.6f) + glm::vec3(shift.x, 0.0f, shift.z);
    RaycastHit hit;
    ASSERT_TRUE(engine.scene->raycast(notch, glm::vec3(0.0f, 1.0f, 0.0f), 20.0f, hit));
    EXPECT_EQ(hit.actor, actor);
    // Beyond the hull's edge from (3, 1) to (1, 3) there is nothing.
    const glm::vec3 beyond = glm::vec3(2.6f, -10.0f, 2.6f) + glm::vec3(shift.x, 0.0f, shift.z);
    EXPECT_FALSE(engine.scene->raycast(beyond, glm::vec3(0.0f, 1.0f, 0.0f), 20.0f, hit));
}

TEST_F(CollisionGeometry, EveryObjectGetsItsOwnMaterial)
{
    RigidActor* first = build(cube(glm::vec3(1.0f)), {});
    RigidActor* second = build(cube(glm::vec3(1.0f)), {"IS_DYNAMIC"});
    const PhysicsMaterial& a = first->getShapes()[0]->getMaterial();
    const PhysicsMaterial& b = second->getShapes()[0]->getMaterial();
    EXPECT_NE(&a, &b);
    for (const PhysicsMaterial* material : {&a, &b}) {
        EXPECT_EQ(material->staticFriction, 1.0f);
        EXPECT_EQ(material->dynamicFriction, 1.0f);
        EXPECT_EQ(material->restitution, 0.0f);
    }
}

TEST_F(CollisionGeometry, MeshesThatDoNotCookRaiseRuntimeErrors)
{
    Mesh flat;
    flat.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    flat.indices = {0, 1, 2, 0, 2, 3};
    Mesh badIndex = cube(glm::vec3(1.0f));
    badIndex.indices[5] = 8;
    // One quad a million units across: the player falls through it.
    Mesh huge = flat;
    for (glm::vec3& corner : huge.positions)
        corner *= 500000.0f;
    // Just over the limit along one side (its diagonal is longer still).
    Mesh overLimit = flat;
    for (glm::vec3& corner : overLimit.positions)
        corner *= glm::vec3(500.5f, 1.0f, 1.0f);
    struct Case {
        const Mesh& mesh;
        ObjectFlags flags;
        const char* message;
    };
    const Case cases[] = {
        {flat, {"IS_DYNAMIC"}, "Could not cook convex mesh."},
        {badIndex, {}, "Could not cook triangle mesh."},
        {huge, {}, "a triangle side is 1414214 units long; the triangles of a static object may be at most 1000 "
                   "units a side, or the player sinks through them (split it into smaller ones)"},
        {overLimit, {"DEATH"}, "a triangle side is 1002 units long; the triangles of a static object may be at most "
                           "1000 units a side, or the player sinks through them (split it into smaller ones)"},
    };
    for (const Case& c : cases) {
        try {
            build(c.mesh, c.flags);
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}
