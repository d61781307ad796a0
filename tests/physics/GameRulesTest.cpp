// The rules of a run as contacts decide them: death respawns in the same
// tick, the goal finishes once, vulnerable objects go back to their start.
#include "TestWorld.h"

#include "physics/PhysicsShape.h"
#include "physics/StartupBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velorun;
using namespace velorun::test;

namespace {

// Sits between the scene and the game's rules and counts the reported pairs
// of one body with a shape of the given categories, so that a test knows the
// tick whose step reported a touch; the rules must act in that same tick.
class TouchCounter final : public SimulationEventListener {
public:
    TouchCounter(PhysicsScene& scene_, const RigidActor* body_, uint32_t categories_)
        : scene(scene_), rules(scene_.getSimulationEventCallback()), body(body_), categories(categories_)
    {
        scene.setSimulationEventCallback(this);
    }
    ~TouchCounter() override { scene.setSimulationEventCallback(rules); }

    void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i) {
            for (int side : {0, 1}) {
                const bool ours = pairs[i].shapes[side]->getActor() == body;
                const uint32_t other = pairs[i].shapes[1 - side]->getQueryFilterData().word0;
                touches += ours && (other & categories) != 0;
            }
        }
        rules->onContact(header, pairs, count);
    }
    void onTrigger(TriggerPair* pairs, uint32_t count) override { rules->onTrigger(pairs, count); }

    int touches = 0;

private:
    PhysicsScene& scene;
    SimulationEventListener* rules;
    const RigidActor* body;
    uint32_t categories;
};

// Runs ticks until a step reports the player touching something deadly and
// checks that the same tick put the body back at the origin, still; returns
// the tick count, or -1.
int ticksUntilRespawn(TestWorld& world, int limit)
{
    TouchCounter deadly(*world.engine.scene, world.playerActor, CAT_DEATH);
    for (int i = 0; i < limit; ++i) {
        const int before = deadly.touches;
        world.tick();
        if (deadly.touches > before) {
            EXPECT_EQ(world.bodyPosition(), PLAYER_RESPAWN_POSITION) << "not respawned in the tick of the touch";
            EXPECT_EQ(world.body().getLinearVelocity(), glm::vec3(0.0f));
            return i;
        }
        EXPECT_NE(world.bodyPosition(), PLAYER_RESPAWN_POSITION) << "respawned without a touch";
    }
    return -1;
}

} // namespace

TEST(GameRules, FallingOntoTheDeathPlaneRespawnsInThatTick)
{
    TestWorld world;
    EXPECT_GE(ticksUntilRespawn(world, ticksIn(2.0f)), 0);
}

// Two worlds side by side (a best replayed beside the game): each world's
// rules act on its own player and game, and neither is the global instance.
TEST(GameRules, TwoWorldsEachApplyTheirOwnRules)
{
    TestWorld goalWorld;
    goalWorld.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 0.0f), GOAL);
    TestWorld fallWorld;
    ASSERT_EQ(Game::instance(), nullptr);
    goalWorld.ticks(ticksIn(1.0f));
    EXPECT_TRUE(goalWorld.game->finished);
    EXPECT_FALSE(fallWorld.game->finished);
    int fallDeaths = 0;
    for (int i = 0; i < ticksIn(2.0f); ++i) {
        fallWorld.tick();
        fallDeaths += fallWorld.player->takeEvents().died;
    }
    EXPECT_GE(fallDeaths, 1);
    EXPECT_FALSE(goalWorld.player->takeEvents().died);
    EXPECT_FALSE(fallWorld.game->finished);
}

TEST(GameRules, TheFirstTouchOfTheGoalFinishesTheRun)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 0.0f), GOAL);
    world.ticks(ticksIn(1.0f));
    ASSERT_TRUE(world.game->finished);
    const int64_t first = world.game->finishTicks;
    // Jump and land again: a second touch.
    world.press(' ');
    world.ticks(ticksIn(1.5f));
    EXPECT_TRUE(world.player->grounded);
    EXPECT_EQ(world.game->finishTicks, first);
}

TEST(GameRules, DeathAndGoalInOneStepDoBoth)
{
    TestWorld world;
    // The body lands across the seam of a goal and a deadly floor.
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 5, 10, 5.0f), GOAL);
    world.addStaticMesh(makeGrid(0.0f, -5.0f, 5, 10, 5.0f), DEATH);
    EXPECT_GE(ticksUntilRespawn(world, ticksIn(1.0f)), 0);
    EXPECT_TRUE(world.game->finished);
}

TEST(GameRules, TouchingADeadlyObjectRespawns)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(-5.0f, -5.0f, 10, 10, 5.0f), DEATH);
    EXPECT_GE(ticksUntilRespawn(world, ticksIn(1.0f)), 0);
    EXPECT_FALSE(world.game->finished);
}

TEST(GameRules, AVulnerableBodyTouchingDeathGoesBackToItsStart)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(20.0f, -5.0f, 10, 10, 0.0f), DEATH);
    const glm::vec3 start(25.0f, -4.0f, 0.0f);
    PhysicsNode* box = world.addBox(start, glm::vec3(0.5f), VULN, true);
    auto& body = *static_cast<RigidDynamic*>(box->getActor());
    body.setAngularVelocity(glm::vec3(3.0f, 1.0f, 2.0f));
    body.setLinearVelocity(glm::vec3(2.0f, 0.0f, 0.0f));
    TouchCounter deadly(*world.engine.scene, &body, CAT_DEATH);
    for (int i = 0; i < ticksIn(2.0f); ++i) {
        world.tick();
        if (deadly.touches > 0) {
            // The node's update of the tick whose step reported the touch
            // put the body back.
            EXPECT_EQ(box->position, start);
            EXPECT_EQ(body.getGlobalPose().p, start);
            EXPECT_NEAR(std::abs(body.getGlobalPose().q.w), 1.0f, 1e-6f);
            EXPECT_EQ(body.getLinearVelocity(), glm::vec3(0.0f));
            EXPECT_FALSE(box->resetRequested);
            return;
        }
    }
    FAIL() << "the vulnerable box never touched the deadly floor";
}

// Its reset request has nothing to act on: the platform keeps its pose,
// turned as it was built.
TEST(GameRules, AStaticVulnerableObjectStays)
{
    TestWorld world;
    const glm::vec3 where(30.0f, 0.0f, 0.0f);
    PhysicsNode* platform = world.addBox(where, glm::vec3(2.0f, 0.5f, 2.0f), VULN, false);
    platform->getActor()->setGlobalPose(Transform{where, glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f))});
    const Transform turned = platform->getActor()->getGlobalPose();
    world.addBox(glm::vec3(30.0f, -3.0f, 0.0f), glm::vec3(0.5f), DEATH, true);
    world.ticks(ticksIn(1.5f));
    EXPECT_TRUE(platform->resetRequested) << "the touch was reported";
    EXPECT_EQ(platform->getActor()->getGlobalPose().p, turned.p);
    EXPECT_EQ(platform->getActor()->getGlobalPose().q, turned.q);
}

TEST(GameRules, PlainAndDeathObjectsTouchingChangeNothing)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(20.0f, -5.0f, 10, 10, 0.0f), DEATH);
    PhysicsNode* deadly = world.addBox(glm::vec3(25.0f, -2.0f, 0.0f), glm::vec3(0.5f), DEATH, true);
    PhysicsNode* plain = world.addBox(glm::vec3(0.0f, 5.0f, 40.0f), glm::vec3(0.5f), PLAIN, true);
    world.ticks(ticksIn(2.0f));
    // Reset over and over, they would never come to rest.
    EXPECT_NEAR(deadly->getActor()->getGlobalPose().p.y, -0.5f, 0.01f) << "rests on the deadly floor, not above it";
    EXPECT_NEAR(plain->getActor()->getGlobalPose().p.y, 9.5f, 0.01f) << "rests on the death plane";
}

// Uncapped speed: the player touches deadly and goal objects along the whole
// of each tick's motion, whether they stand or move, are thick or thin, and
// each touch is told once. Contacts alone are found where the bodies stand
// between ticks; a moving body is not stopped by the capsule's sweep.
TEST(GameRules, AtAnySpeedEveryDeadlyOrGoalObjectOnThePathIsTouchedOnce)
{
    enum Kind { STILL, MOVING };
    struct Case {
        Kind kind;
        bool goal;
        float thickness; // along the player's path
        float speed;     // of the player along +x
        float gap;       // between the body's side and the path of the capsule's side; negative overlaps
    };
    std::vector<Case> cases;
    for (Kind kind : {STILL, MOVING})
        for (bool goal : {false, true})
            for (float thickness : {2.0f, 0.1f})
                for (float speed : {60.0f, 200.0f, 1000.0f, 5000.0f})
                    cases.push_back({kind, goal, thickness, speed, -0.5f});
    // Passing close by touches nothing.
    for (bool goal : {false, true})
        cases.push_back({MOVING, goal, 0.1f, 5000.0f, 0.05f});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == MOVING ? "moving " : "still ") << (c.goal ? "goal " : "deadly ")
                                        << c.thickness << " thick at " << c.speed << " u/s, gap " << c.gap);
        TestWorld world;
        // In the air, so no ground slows the player: a dynamic body falls
        // beside it, a static one stands.
        const glm::vec3 start(0.0f, -50.0f, 0.0f);
        const glm::vec3 halfExtents(c.thickness / 2.0f, 3.0f, 3.0f);
        const glm::vec3 centre(20.0f, -50.0f, PLAYER_RADIUS + halfExtents.z + c.gap);
        world.addBox(centre, halfExtents, c.goal ? GOAL : DEATH, c.kind == MOVING);
        world.placePlayer(start, glm::vec3(c.speed, 0.0f, 0.0f));
        TouchCounter touches(*world.engine.scene, world.playerActor, c.goal ? CAT_GOAL : CAT_DEATH);
        bool respawned = false;
        for (int i = 0; i < 60; ++i) {
            const int before = touches.touches;
            world.tick();
            respawned = respawned || world.bodyPosition() == PLAYER_RESPAWN_POSITION;
            if (touches.touches > before && !c.goal) {
                EXPECT_EQ(world.bodyPosition(), PLAYER_RESPAWN_POSITION) << "not respawned in the tick of the touch";
            }
        }
        const bool touched = c.gap < 0.0f;
        EXPECT_EQ(touches.touches, touched ? 1 : 0);
        EXPECT_EQ(world.game->finished, touched && c.goal);
        EXPECT_EQ(respawned, touched && !c.goal);
    }
}

// A crusher dropping fast enough to pass a standing player between two ticks
// still kills.
TEST(GameRules, ADeadlyBlockFallingThroughAStandingPlayerKills)
{
    TestWorld world;
    world.addStaticMesh(makeGrid(20.0f, -5.0f, 10, 10, 0.0f), PLAIN);
    world.placePlayer(glm::vec3(25.0f, -0.9f, 0.0f));
    world.ticks(30);
    PhysicsNode* block = world.addBox(glm::vec3(25.0f, -30.0f, 0.0f), glm::vec3(1.0f), DEATH, true);
    static_cast<RigidDynamic*>(block->getActor())->setLinearVelocity(glm::vec3(0.0f, 3000.0f, 0.0f));
    EXPECT_GE(ticksUntilRespawn(world, 10), 0);
}

// The rules themselves, pair by pair, whatever the filter lets through: which
// of die, finish and reset each pair of categories fires.
TEST(GameRules, EachPairFiresItsRules)
{
    struct Case {
        const char* what;
        FilterData first, second; // first or second PLAYER_FILTER_DATA means the player
        bool dies, finishes, resetsFirst, resetsSecond;
    };
    constexpr FilterData DEADLY_GOAL{CAT_DEATH | CAT_GOAL, 0x21, 0, 0};
    constexpr FilterData VULN_GOAL{CAT_SOLID | CAT_GOAL | CAT_VULN, 0x05, 0, 0};
    const Case cases[] = {
        {"player, death", PLAYER_FILTER_DATA, DEATH, true, false, false, false},
        {"death, player", DEATH, PLAYER_FILTER_DATA, true, false, false, false},
        {"player, goal", PLAYER_FILTER_DATA, GOAL, false, true, false, false},
        {"goal, player", GOAL, PLAYER_FILTER_DATA, false, true, false, false},
        {"player, deadly goal", PLAYER_FILTER_DATA, DEADLY_GOAL, true, true, false, false},
        {"vulnerable, death", VULN, DEATH, false, false, true, false},
        {"death, vulnerable", DEATH, VULN, false, false, false, true},
        {"vulnerable goal, player", VULN_GOAL, PLAYER_FILTER_DATA, false, true, false, false},
        {"vulnerable goal, death", VULN_GOAL, DEATH, false, false, true, false},
        {"death, death", DEATH, DEATH, false, false, false, false},
        {"plain, death", PLAIN, DEATH, false, false, false, false},
        {"player, plain", PLAYER_FILTER_DATA, PLAIN, false, false, false, false},
        {"player, vulnerable", PLAYER_FILTER_DATA, VULN, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld world;
        const auto shapeFor = [&](const FilterData& filter, float x) {
            if (filter == PLAYER_FILTER_DATA)
                return world.playerActor->getShapes().front();
            return world.addBox(glm::vec3(x, -50.0f, 0.0f), glm::vec3(0.5f), filter, true)
                ->getActor()
                ->getShapes()
                .front();
        };
        ContactPair pair;
        pair.shapes[0] = shapeFor(c.first, 100.0f);
        pair.shapes[1] = shapeFor(c.second, 200.0f);
        ContactPairHeader header;
        header.actors[0] = pair.shapes[0]->getActor();
        header.actors[1] = pair.shapes[1]->getActor();
        world.engine.scene->getSimulationEventCallback()->onContact(header, &pair, 1);

        EXPECT_EQ(world.player->respawnRequested, c.dies);
        EXPECT_EQ(world.game->finished, c.finishes);
        const auto resetRequested = [](const PhysicsShape* shape) {
            return shape->getActor()->userData != nullptr
                && static_cast<PhysicsNode*>(shape->getActor()->userData)->resetRequested;
        };
        EXPECT_EQ(resetRequested(pair.shapes[0]), c.resetsFirst);
        EXPECT_EQ(resetRequested(pair.shapes[1]), c.resetsSecond);
    }
}

// Outside the game (a tool stepping a world) a reported pair has no rules to
// run: one line says so, and nothing is touched.
TEST(GameRules, WithoutAGameReportedPairsAreSkippedWithALine)
{
    TestWorld world;
    ContactPair pair;
    pair.shapes[0] = world.playerActor->getShapes().front();
    pair.shapes[1] = world.deathPlane->getShapes().front();
    ContactPairHeader header;
    TriggerPair trigger;
    trigger.triggerShape = pair.shapes[1];
    trigger.otherShape = pair.shapes[0];
    SimulationEventListener& rules = *world.engine.scene->getSimulationEventCallback();
    world.engine.playRulesFor(nullptr);
    testing::internal::CaptureStderr();
    rules.onContact(header, &pair, 1);
    rules.onTrigger(&trigger, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No game to apply the rules to; the reported contacts are skipped\n"
              "No game to apply the rules to; the reported triggers are skipped\n");
    EXPECT_FALSE(world.player->respawnRequested);
}
