// The engine: its log lines, the contact filter, collecting physics nodes,
// touch reports, and how physics nodes read poses back.
#include "TestWorld.h"

#include "physics/PhysicsShape.h"
#include "physics/SimulationEventListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

using namespace velorun;
using namespace velorun::test;

namespace {

// Counts reports that do not involve the player, who is falling meanwhile.
struct ContactCounter final : SimulationEventListener {
    // The pointer is only compared with the actors of a report, never followed, and the counter
    // does not own the body.
    explicit ContactCounter(const RigidActor* player_) : player(player_) {}
    const RigidActor* player;
    int contacts = 0;
    // Adds the number of pairs in the report, not one per call, so a report carrying two pairs
    // counts as two. A report is skipped if the player is on either side of it.
    void onContact(const ContactPairHeader& header, const ContactPair*, uint32_t count) override
    {
        if (header.actors[0] != player && header.actors[1] != player)
            contacts += static_cast<int>(count);
    }
    void onTrigger(TriggerPair*, uint32_t) override {}
};

} // namespace

TEST(PhysicsEngine, FilterShaderReportsOnlyTheRulePairsAndEveryPairCollides)
{
    struct Case {
        const char* name;
        FilterData a, b;
        bool reported;
    };
    // A row is reported only for certain partners: the same goal data gives a report with the
    // player but none with death, and death against death gives none.
    const Case cases[] = {
        {"player/death plane", PLAYER_FILTER_DATA, DEATH_PLANE_FILTER_DATA, true},
        {"player/death object", PLAYER_FILTER_DATA, DEATH, true},
        {"player/goal", PLAYER_FILTER_DATA, GOAL, true},
        {"vulnerable/death", VULN, DEATH, true},
        {"vulnerable goal/player", FilterData{0x2A, 0x05, 0, 0}, PLAYER_FILTER_DATA, true},
        {"vulnerable goal/death", FilterData{0x2A, 0x05, 0, 0}, DEATH, true},
        {"solid/solid", PLAIN, PLAIN, false},
        {"death/death", DEATH, DEATH, false},
        {"player/solid", PLAYER_FILTER_DATA, PLAIN, false},
        {"plain/death plane", PLAIN, DEATH_PLANE_FILTER_DATA, false},
        {"goal/death", GOAL, DEATH, false},
    };
    for (const Case& c : cases) {
        // Each row runs in both orders, because the answer must not depend on which body is passed
        // first.
        for (bool swapped : {false, true}) {
            // Cleared for each call, so that a bit left over from the previous one cannot pass for
            // an answer.
            uint32_t flags = 0;
            const FilterFlag result = swapped ? PhysicsEngine::simulationFilterShader(c.b, c.a, flags)
                                              : PhysicsEngine::simulationFilterShader(c.a, c.b, flags);
            // The result is the same for reported and unreported rows; only the flags tell them
            // apart.
            EXPECT_EQ(result, FilterFlag::Default) << c.name;
            // 0x405 is 0x401 with bit 0x4 added. That bit is the whole difference for a reported
            // pair; the bits of 0x401 have to be there for every pair.
            EXPECT_EQ(flags, c.reported ? 0x405u : 0x401u) << c.name;
        }
    }
}

TEST(PhysicsEngine, SaysWhetherTheVisualDebuggerAnswered)
{
    {
        // Each engine lives in its own block, so the first is gone before the second one connects,
        // and the second before the listener is closed.
        PhysicsEngine engine;
        testing::internal::CaptureStdout();
        engine.init();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connected? 0\n");
    }

    // Nobody calls accept(): the system completes a TCP connection to a listening socket by
    // itself, which is enough for the engine to see an answer.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    const int yes = 1;
    // Lets bind() succeed while connections from an earlier run still linger on the port.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(VISUAL_DEBUGGER_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port that cannot be had is a matter of the machine, not of the engine, so the second half
    // is skipped rather than failed.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0) {
        // GTEST_SKIP returns from the test, so the socket has to be closed before it.
        close(listener);
        GTEST_SKIP() << "port 5425 is taken on this machine";
    }
    {
        PhysicsEngine engine;
        testing::internal::CaptureStdout();
        engine.init();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connected? 1\nWe have a client!\n");
    }
    close(listener);
}

TEST(PhysicsEngine, AddPhysicsNodesFindsNodesAtAnyDepthButNotTheRoot)
{
    TestWorld world;
    Physics& physics = *world.engine.physics;
    PhysicsMaterial* material = physics.createMaterial(1, 1, 0);
    // Each body gets a shape, since a body without one is refused by the engine and would spoil
    // the result.
    const auto makeNode = [&](float x) {
        RigidStatic* actor = physics.createRigidStatic(Transform{glm::vec3(x, 0, 0)});
        actor->attachShape(*physics.createShape(BoxGeometry{}, *material));
        return std::make_unique<PhysicsNode>(actor);
    };
    auto rootNode = makeNode(0);
    auto direct = makeNode(1);
    auto nested = makeNode(2);
    PlainNode geometry, plain;
    rootNode->addChild(direct.get());
    direct->addChild(&geometry);
    rootNode->addChild(&plain);
    // The nested body hangs below a node that has no body, so the search has to go on through
    // plain nodes to find it.
    plain.addChild(nested.get());

    EXPECT_TRUE(world.engine.addPhysicsNodes(rootNode.get()));
    // The root has a body and a shape like the others; it stays out only because it is the node
    // that was passed in.
    EXPECT_EQ(rootNode->getActor()->getScene(), nullptr);
    EXPECT_EQ(direct->getActor()->getScene(), world.engine.scene);
    EXPECT_EQ(nested->getActor()->getScene(), world.engine.scene);
    EXPECT_EQ(direct->getActor()->userData, direct.get());
}

// A body that does not make it into the world is said so, in one line, and
// the caller hears of it.
TEST(PhysicsEngine, BodiesThatCannotBeAddedAreReported)
{
    TestWorld world;
    Physics& physics = *world.engine.physics;
    PhysicsMaterial* material = physics.createMaterial(1, 1, 0);
    RigidStatic* shapeless = physics.createRigidStatic(Transform{});
    RigidStatic* twice = physics.createRigidStatic(Transform{});
    twice->attachShape(*physics.createShape(BoxGeometry{}, *material));
    PhysicsNode named(twice);
    named.name = "Crate";
    // This first add has to succeed, or the third case below would not fail for the reason it
    // names.
    ASSERT_TRUE(world.engine.addActor(twice));
    struct Case {
        RigidActor* actor;
        std::string line;
    };
    const Case cases[] = {
        {nullptr, "Could not add the body of '(no node)' to the physics scene: there is no body\n"},
        {shapeless, "Could not add the body of '(no node)' to the physics scene: it has no shape\n"},
        {twice, "Could not add the body of 'Crate' to the physics scene: it is in a scene already\n"},
    };
    for (const Case& c : cases) {
        // Captured anew for each case, so the comparison also proves that a refusal writes one
        // line and nothing more.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(world.engine.addActor(c.actor));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }

    // A level whose second node cannot be added: the others are added and
    // the caller is told.
    RigidStatic* fresh = physics.createRigidStatic(Transform{});
    fresh->attachShape(*physics.createShape(BoxGeometry{}, *material));
    PhysicsNode other(fresh);
    PlainNode level;
    // The refused node is the first child, so finding the fresh body in the scene shows that one
    // failure does not end the work.
    level.addChild(&named);
    level.addChild(&other);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(world.engine.addPhysicsNodes(&level));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), cases[2].line);
    EXPECT_EQ(fresh->getScene(), world.engine.scene);
}

TEST(PhysicsEngine, ReportsAPairOnceWhenItStartsTouching)
{
    struct Case {
        FilterData floor, box;
        int reports;
    };
    // The last row touches just as the second does, but its pair is not one the filter reports, so
    // the count stays at 0.
    const Case cases[] = {{PLAIN, PLAIN, 0}, {DEATH, VULN, 1}, {DEATH, DEATH, 0}};
    for (const Case& c : cases) {
        TestWorld world;
        ContactCounter counter(world.playerActor);
        world.engine.scene->setSimulationEventCallback(&counter);
        world.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 0.0f), c.floor);
        // The box spans 0.5 each way from its centre and -y is up, so its underside starts 1.5
        // above the floor. At 45 units/s² it lands after about 0.26 s and touches for the rest of
        // the three seconds, yet only the start may be counted.
        world.addBox(glm::vec3(0.0f, -2.0f, 0.0f), glm::vec3(0.5f), c.box, true);
        for (int i = 0; i < ticksIn(3.0f); ++i)
            world.engine.onUpdate(TICK);
        EXPECT_EQ(counter.contacts, c.reports) << c.floor.word0 << "/" << c.box.word0;
    }
}

// While both bodies of a pair sleep their contact is not looked at again;
// it must still count as touching, and count as parted once the box leaves,
// whether it leaves awake or is carried off asleep (its manifold is dropped).
TEST(PhysicsEngine, ARestingPairIsReportedOnceAndAgainAfterItParts)
{
    // The words are crossed: the floor's word1 is the box's word0 and the other way round. This
    // makes the pair a reported one, without which there would be nothing to count.
    constexpr FilterData FLOOR{CAT_SOLID, 0x40, 0, 0};
    constexpr FilterData BOX{0x40, CAT_SOLID, 0, 0};
    // Half the box's height above the floor at y = 0, and far out in x, because a box touched by
    // the player could not fall asleep.
    const glm::vec3 resting(100.0f, -0.5f, 0.0f);
    const glm::vec3 lifted(100.0f, -5.5f, 0.0f);
    for (const bool wake : {true, false}) {
        TestWorld world;
        ContactCounter counter(world.playerActor);
        world.engine.scene->setSimulationEventCallback(&counter);
        world.addStaticMesh(makeGrid(95.0f, -5.0f, 10, 10, 0.0f), FLOOR);
        auto& box = *static_cast<RigidDynamic*>(world.addBox(resting, glm::vec3(0.5f), BOX, true)->getActor());
        // Ten seconds is only the upper limit; the loop ends as soon as the box sleeps.
        for (int i = 0; i < ticksIn(10.0f) && !box.isSleeping(); ++i)
            world.engine.onUpdate(TICK);
        ASSERT_TRUE(box.isSleeping());
        // A further second asleep must neither wake the box nor bring a second report.
        for (int i = 0; i < ticksIn(1.0f); ++i)
            world.engine.onUpdate(TICK);
        EXPECT_TRUE(box.isSleeping());
        EXPECT_EQ(counter.contacts, 1) << "wake " << wake;

        // With wake true the box falls back by itself; with false it stays asleep in mid-air, 5
        // units up.
        box.setGlobalPose(Transform{lifted}, wake);
        // Gives the scene time to see the pair part. An awake box falls only about 0.04 units in
        // five ticks, so it is still well clear of the floor.
        for (int i = 0; i < 5; ++i)
            world.engine.onUpdate(TICK);
        EXPECT_EQ(box.isSleeping(), !wake);
        // The sleeping box would hang there for good, so it is put back by hand. The other one
        // needs about 0.47 s for its 5 units, well within the second that follows.
        if (!wake)
            box.setGlobalPose(Transform{resting});
        for (int i = 0; i < ticksIn(1.0f); ++i)
            world.engine.onUpdate(TICK);
        // One report for the first landing and one for the return.
        EXPECT_EQ(counter.contacts, 2) << "wake " << wake;
    }
}

TEST(PhysicsNode, UndoesTheBodysQuarterTurn)
{
    TestWorld world;
    world.tick();
    // glm takes w first, so this is no turn at all.
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(glm::dot(world.player->getRotation(), identity), 1.0f, 1e-6f);

    PhysicsNode* box = world.addBox(glm::vec3(50.0f, -20.0f, 0.0f), glm::vec3(0.5f), PLAIN, true);
    world.tick();
    // A quaternion holds half the angle: 0.7853982 is 45 degrees, so this is a quarter turn of -90
    // degrees about z.
    const glm::quat expected(std::cos(0.7853982f), 0.0f, 0.0f, -std::sin(0.7853982f));
    // A quaternion and its negative are the same rotation, hence the absolute value. The check on
    // z below then settles the sign as well.
    EXPECT_NEAR(std::abs(glm::dot(box->getRotation(), expected)), 1.0f, 1e-6f);
    EXPECT_NEAR(box->getRotation().z, -0.70710677f, 1e-6f);
}

// A sleeping body is not read back every frame; its node must still follow
// it when the body is moved without waking, and when it wakes and falls.
TEST(PhysicsNode, FollowsASleepingBodyThatIsMovedOrWoken)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(95.0f, -5.0f, 10, 10, 0.0f), PLAIN);
    PhysicsNode* node = world.addBox(glm::vec3(100.0f, -0.5f, 0.0f), glm::vec3(0.5f), PLAIN, true);
    auto& box = *static_cast<RigidDynamic*>(node->getActor());
    for (int i = 0; i < ticksIn(10.0f) && !box.isSleeping(); ++i)
        world.tick();
    ASSERT_TRUE(box.isSleeping());
    // One more tick, so that the node has the pose in which the body came to rest.
    world.tick();
    EXPECT_EQ(node->position, box.getGlobalPose().p);

    // Moved with wake false, so the node has to notice the new pose although the body still
    // sleeps.
    box.setGlobalPose(Transform{glm::vec3(101.0f, -3.0f, 1.0f)}, false);
    world.tick();
    EXPECT_TRUE(box.isSleeping());
    EXPECT_EQ(node->position, glm::vec3(101.0f, -3.0f, 1.0f));

    box.wakeUp();
    world.ticks(10);
    // Down is +y, so falling makes y grow. Ten ticks bring it about 0.15 units down from -3, far
    // from the floor.
    EXPECT_GT(node->position.y, -3.0f);
    EXPECT_EQ(node->position, box.getGlobalPose().p);
}
