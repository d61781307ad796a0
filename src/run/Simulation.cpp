#include "run/Simulation.h"

#include "physics/PhysicsEngine.h"
#include "physics/PhysicsScene.h"
#include "physics/Player.h"
#include "physics/RigidDynamic.h"
#include "physics/SimulationEventListener.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <streambuf>

namespace velorun {

namespace {

// Counts deaths where they happen: inside the physics step, the rules call
// Player::die, which raises respawnRequested until the player's own update
// later in the same frame carries it out. Watching that flag right after the
// rules ran sees every death without restating the rules here.
class DeathWatch final : public SimulationEventListener {
public:
    DeathWatch(SimulationEventListener* rules_, const Player& player_) : rules(rules_), player(player_) {}

    void onConstraintBreak() override { rules->onConstraintBreak(); }
    void onWake(RigidActor* const* actors, uint32_t count) override { rules->onWake(actors, count); }
    void onSleep(RigidActor* const* actors, uint32_t count) override { rules->onSleep(actors, count); }
    void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) override
    {
        rules->onContact(header, pairs, count);
        died = died || player.respawnRequested;
    }
    void onTrigger(TriggerPair* pairs, uint32_t count) override { rules->onTrigger(pairs, count); }
    void onAdvance() override { rules->onAdvance(); }

    SimulationEventListener* original() const { return rules; }

    bool died = false;

private:
    SimulationEventListener* rules;
    const Player& player;
};

struct NullBuffer final : std::streambuf {
    int overflow(int c) override { return c; }
};

RigidDynamic& bodyOf(const World& world)
{
    return *static_cast<RigidDynamic*>(world.player->getActor());
}

} // namespace

bool Simulation::HeldKeys::isHeld(int key) const
{
    switch (key) {
    case GLFW_KEY_A:
        return bits & RUN_KEY_A;
    case GLFW_KEY_D:
        return bits & RUN_KEY_D;
    case GLFW_KEY_SPACE:
        return bits & RUN_KEY_SPACE;
    default:
        return others != nullptr && others->isHeld(key);
    }
}

Simulation::Simulation(const World& world_, FPCamera& camera_, const KeyState* otherKeys)
    : world(world_), camera(camera_)
{
    keys.others = otherKeys;
    world.game->setKeyState(&keys);
    PhysicsScene& scene = *world.engine->scene;
    deathWatch = std::make_unique<DeathWatch>(scene.getSimulationEventCallback(), *world.player);
    scene.setSimulationEventCallback(deathWatch.get());
}

Simulation::~Simulation()
{
    world.game->setKeyState(nullptr);
    auto& watch = static_cast<DeathWatch&>(*deathWatch);
    if (world.engine->scene->getSimulationEventCallback() == &watch)
        world.engine->scene->setSimulationEventCallback(watch.original());
}

void Simulation::addLevel(GameNode* levelRoot)
{
    world.engine->addPhysicsNodes(levelRoot);
    world.contentRoot->addChild(levelRoot);
}

void Simulation::step(const RunFrame& frame)
{
    // Key events first, as the window delivers them while polling: a press
    // when a key goes down, a release when it comes up. A jump is a press
    // event; one may come without the key staying down (a tap within the frame).
    const uint8_t before = keys.bits;
    keys.bits = frame.keys & (RUN_KEY_A | RUN_KEY_D | RUN_KEY_SPACE);
    const struct {
        int key;
        uint8_t bit;
    } watched[] = {{GLFW_KEY_A, RUN_KEY_A}, {GLFW_KEY_D, RUN_KEY_D}, {GLFW_KEY_SPACE, RUN_KEY_SPACE}};
    for (const auto& [key, bit] : watched) {
        const bool wasDown = before & bit;
        const bool isDown = keys.bits & bit;
        const bool pressed = (!wasDown && isDown) || (key == GLFW_KEY_SPACE && (frame.keys & RUN_KEY_SPACE_PRESSED));
        if (pressed)
            world.game->dispatchKey(key, 0, GLFW_PRESS, 0);
        if (wasDown && !isDown)
            world.game->dispatchKey(key, 0, GLFW_RELEASE, 0);
    }

    camera.setYawPitch(frame.yaw, frame.pitch);
    auto& watch = static_cast<DeathWatch&>(*deathWatch);
    watch.died = false;
    world.game->update(frame.dt);

    time += static_cast<double>(frame.dt);
    if (watch.died)
        ++outcomeSoFar.deaths;
    if (!finished() && world.game->finished) {
        outcomeSoFar.finishFrame = frames;
        timeAtFinish = time;
    }
    outcomeSoFar.topSpeed = std::max(outcomeSoFar.topSpeed, horizontalSpeed(velocity()));
    ++frames;
}

RunOutcome Simulation::outcome() const
{
    RunOutcome result = outcomeSoFar;
    result.finalPosition = position();
    return result;
}

glm::vec3 Simulation::position() const
{
    return bodyOf(world).getGlobalPose().p;
}

glm::vec3 Simulation::velocity() const
{
    return bodyOf(world).getLinearVelocity();
}

bool Simulation::grounded() const
{
    return world.player->grounded;
}

bool Simulation::jumpPending() const
{
    return world.player->jumpRequested;
}

World buildHeadlessWorld(FPCamera& camera)
{
    // The physics engine greets the visual debugger on standard output; the
    // simulator's standard output is its summary line alone.
    NullBuffer silence;
    std::streambuf* previous = std::cout.rdbuf(&silence);
    World world = buildWorld(nullptr, camera, false);
    std::cout.rdbuf(previous);
    return world;
}

float horizontalSpeed(const glm::vec3& velocity)
{
    return std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
}

} // namespace velorun
