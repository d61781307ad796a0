#include "run/Simulation.h"

#include "physics/FilterData.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsScene.h"
#include "physics/Player.h"
#include "physics/RigidDynamic.h"
#include "physics/SimulationEventListener.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <streambuf>

namespace velorun {

namespace {

// The pair that finished the run: when the scene found it along the tick's
// motion rather than by contact, it says where the touch began.
class StepWatch final : public SimulationEventListener {
public:
    StepWatch(SimulationEventListener* rules_, const Game& game_) : rules(rules_), game(game_) {}

    void onConstraintBreak() override { rules->onConstraintBreak(); }
    void onWake(RigidActor* const* actors, uint32_t count) override { rules->onWake(actors, count); }
    void onSleep(RigidActor* const* actors, uint32_t count) override { rules->onSleep(actors, count); }
    void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) override
    {
        const bool finishedBefore = game.finished;
        rules->onContact(header, pairs, count);
        // The scene tells one pair a call.
        if (!finishedBefore && game.finished && count == 1 && pairs[0].sweptFraction >= 0.0f)
            sweptFinish = pairs[0].sweptFraction;
    }
    void onTrigger(TriggerPair* pairs, uint32_t count) override { rules->onTrigger(pairs, count); }
    void onAdvance() override { rules->onAdvance(); }

    SimulationEventListener* original() const { return rules; }

    // Where along the tick before the finishing touch began, when the pair
    // that finished the run was found along the motion.
    std::optional<float> sweptFinish;

private:
    SimulationEventListener* rules;
    const Game& game;
};

struct NullBuffer final : std::streambuf {
    int overflow(int c) override { return c; }
};

RigidDynamic& bodyOf(const World& world)
{
    return *static_cast<RigidDynamic*>(world.player->getActor());
}

} // namespace

Simulation::Simulation(const World& world_, const KeyState* otherKeys_, float tickLength_)
    : world(world_), tickLength(tickLength_ > 0.0f ? tickLength_ : 0.0f), otherKeys(otherKeys_)
{
    // Runs of the variable frame step were recorded without it.
    world.player->landBeforeNextJump = fixedTick();
    world.player->takeEvents();
    PhysicsScene& scene = *world.engine->scene;
    stepWatch = std::make_unique<StepWatch>(scene.getSimulationEventCallback(), *world.game);
    scene.setSimulationEventCallback(stepWatch.get());
}

Simulation::~Simulation()
{
    auto& watch = static_cast<StepWatch&>(*stepWatch);
    if (world.engine->scene->getSimulationEventCallback() == &watch)
        world.engine->scene->setSimulationEventCallback(watch.original());
}

void Simulation::addLevel(GameNode* levelRoot)
{
    attachLevel(world, levelRoot);
    watchCheckpoints(*levelRoot);
}

void Simulation::watchCheckpoints(const GameNode& levelRoot)
{
    watched = fixedTick() ? findCheckpoints(levelRoot) : std::vector<Checkpoint>{};
}

TickCommand Simulation::command(uint8_t bits, float yaw, float pitch)
{
    // GLFW's codes for W and S, the letters' own: asked of the window.
    constexpr int KEY_W = 'W';
    constexpr int KEY_S = 'S';
    const uint8_t before = keyBits;
    keyBits = bits & (RUN_KEY_A | RUN_KEY_D | RUN_KEY_SPACE);
    TickCommand next;
    next.strafeLeft = keyBits & RUN_KEY_A;
    next.strafeRight = keyBits & RUN_KEY_D;
    next.jumpHeld = keyBits & RUN_KEY_SPACE;
    // A tap shorter than a tick is a press without the key staying down.
    next.jumpPressed = (!(before & RUN_KEY_SPACE) && next.jumpHeld) || (bits & RUN_KEY_SPACE_PRESSED);
    next.forward = otherKeys != nullptr && otherKeys->isHeld(KEY_W);
    next.back = otherKeys != nullptr && otherKeys->isHeld(KEY_S);
    next.yaw = yaw;
    next.pitch = pitch;
    world.player->setCommand(next);
    return next;
}

Simulation::Segment Simulation::update(float dt, bool& died)
{
    auto& watch = static_cast<StepWatch&>(*stepWatch);
    watch.sweptFinish.reset();
    // The motion the step set out to make: the velocity the body entered
    // it with, plus the step's gravity. A collision that cuts the motion
    // short (the capsule sweep, the contact solver) cuts the travelled path,
    // not the time at which a point of it is reached.
    Segment segment;
    segment.from = position();
    const glm::vec3 velocityIn = velocity() + world.engine->scene->getGravity() * dt;
    segment.to = segment.from + velocityIn * dt;
    world.game->update(dt);
    const PlayerEvents happened = world.player->takeEvents();
    died = happened.died;
    lastEvents = TickEvents{happened.jumped, happened.landed, happened.landingSpeed, happened.died, false};
    return segment;
}

bool Simulation::moves(uint8_t bits, const TickCommand& given) const
{
    // Debug mode's flight moves the player too (such runs are never kept).
    return startsTheClock(bits) || (world.player->debugMode && (given.forward || given.back));
}

double Simulation::clockTime() const
{
    if (finished())
        return timeAtFinish;
    if (!clock.started())
        return 0.0;
    if (!fixedTick())
        return sinceStart;
    return clockedSeconds(clock.startFor(ticksRun), ticksRun, 0.0, static_cast<double>(tickLength));
}

void Simulation::tick(const RunTick& input)
{
    practiceSeen = practiceSeen || input.practice != 0;
    helpSeen = helpSeen || practiceSeen || world.player->debugMode;
    const TickCommand given = command(input.keys, input.yaw, input.pitch);
    clock.note(ticksRun, moves(input.keys, given));
    const bool finishedBefore = finished();
    bool died = false;
    const Segment segment = update(tickLength, died);
    ++ticksRun;
    time = static_cast<double>(ticksRun) * static_cast<double>(tickLength);
    if (died)
        ++outcomeSoFar.deaths;
    if (!watched.empty())
        reachCheckpoint(segment.from, died);
    if (!finished() && world.game->finished)
        locateFinish(segment, static_cast<StepWatch&>(*stepWatch).sweptFinish);
    const bool moved = practise(input);
    outcomeSoFar.topSpeed = std::max(outcomeSoFar.topSpeed, horizontalSpeed(velocity()));
    lastEvents.finished = !finishedBefore && finished();
    // A respawn starts a new path: the finish is never looked for before it.
    if (died || moved)
        recentSegments.clear();
    else
        recentSegments.push_back(segment);
    if (recentSegments.size() > FINISH_LOOK_BACK)
        recentSegments.pop_front();
}

// The rules hear of the goal a tick or more after the body came within
// touching distance of it (contacts are found where bodies stand when a step
// begins). Going back over the last ticks' motion, the first moment of touch
// is the finish, to a fraction of a tick: stamping the end of the tick that
// reported it would favour no one fairly.
void Simulation::locateFinish(const Segment& last, std::optional<float> sweptFraction)
{
    const int64_t tick = ticksRun - 1;
    finishedAt = tick;
    const PhysicsScene& scene = *world.engine->scene;
    const RigidActor& body = *world.player->getActor();
    int64_t touchTick = tick;
    float fraction = 1.0f; // touched by other means (a moving goal): the end of the tick
    if (sweptFraction) {
        // Found along the tick before's motion, the goal's own included (it
        // may move): the scene knows where the touch began.
        touchTick = tick - 1;
        fraction = *sweptFraction;
    } else {
        bool touching = false;
        for (std::size_t back = 0; back <= recentSegments.size(); ++back) {
            const Segment& segment = back == 0 ? last : recentSegments[recentSegments.size() - back];
            float f = 0.0f;
            if (!scene.firstTouch(body, segment.from, segment.to, CAT_GOAL, f)) {
                if (touching)
                    break; // not in touch during that tick: the touch came after it
                continue;  // already bounced off: the touch lies further back
            }
            touching = true;
            touchTick = tick - static_cast<int64_t>(back);
            fraction = f;
            if (f > 0.0f)
                break; // the touch began within that tick
        }
    }
    outcomeSoFar.finishTick = touchTick;
    outcomeSoFar.finishFraction = fraction;
    timeAtFinish = clockedSeconds(clock.startFor(touchTick), touchTick, static_cast<double>(fraction),
                                  static_cast<double>(tickLength));
    momentAtFinish = clockedSeconds(0, touchTick, static_cast<double>(fraction), static_cast<double>(tickLength));
}

// Asked of the next checkpoint alone: touching one out of order, or one
// already reached, does nothing. The touch is placed along the motion the
// body made in the tick (not the one it set out on, as for the finish: a
// checkpoint is a platform the body lands on and stays on, and the path it
// was stopped on is the one that touches it). A sweep that starts in touch
// with a surface and runs along it can miss it, so a touch only found where
// the body stands now is placed at the tick's end. A death moves the body
// rather than carrying it: only where it now stands counts then.
void Simulation::reachCheckpoint(const glm::vec3& from, bool died)
{
    facingAfterDeath.reset();
    if (died && !splitTimes.empty())
        facingAfterDeath = watched[splitTimes.size() - 1].facing;
    if (splitTimes.size() >= watched.size())
        return;
    const Checkpoint& next = watched[splitTimes.size()];
    const PhysicsScene& scene = *world.engine->scene;
    const RigidActor& body = *world.player->getActor();
    const glm::vec3 to = position();
    float fraction = 1.0f;
    float along = 0.0f;
    if (!died && scene.firstTouch(body, from, to, *next.actor, along))
        fraction = along;
    else if (!scene.firstTouch(body, to, to, *next.actor, along))
        return;
    const int64_t tick = ticksRun - 1;
    splitTimes.push_back(clock.started() ? clockedSeconds(clock.startFor(tick), tick, static_cast<double>(fraction),
                                                          static_cast<double>(tickLength))
                                         : 0.0);
    world.player->respawnPosition = next.respawn;
}

bool Simulation::practise(const RunTick& input)
{
    viewRestored.reset();
    if (input.practice & RUN_PRACTICE_SAVE)
        saved = savePractice(world, {input.yaw, input.pitch});
    bool moved = false;
    if ((input.practice & RUN_PRACTICE_RESTORE) && saved) {
        restorePractice(world, *saved);
        viewRestored = saved->view;
        moved = true;
    }
    // The respawn a death after the checkpoint would make, without the death.
    if ((input.practice & RUN_PRACTICE_TO_CHECKPOINT) && !splitTimes.empty()) {
        world.player->respawnNow();
        facingAfterDeath = watched[splitTimes.size() - 1].facing;
        viewRestored.reset();
        moved = true;
    }
    return moved;
}

void Simulation::step(const RunFrame& frame)
{
    const TickCommand given = command(frame.keys, frame.yaw, frame.pitch);
    clock.note(ticksRun, moves(frame.keys, given));
    const bool finishedBefore = finished();
    bool died = false;
    update(frame.dt, died);

    time += static_cast<double>(frame.dt);
    if (clock.started())
        sinceStart += static_cast<double>(frame.dt);
    if (died)
        ++outcomeSoFar.deaths;
    if (!finished() && world.game->finished) {
        finishedAt = ticksRun;
        outcomeSoFar.finishTick = ticksRun;
        timeAtFinish = clock.started() ? sinceStart : time;
        momentAtFinish = time;
    }
    outcomeSoFar.topSpeed = std::max(outcomeSoFar.topSpeed, horizontalSpeed(velocity()));
    lastEvents.finished = !finishedBefore && finished();
    ++ticksRun;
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

void Simulation::placeBody(const glm::vec3& position, const glm::vec3& velocity)
{
    RigidDynamic& body = bodyOf(world);
    Transform pose = body.getGlobalPose();
    pose.p = position;
    body.setGlobalPose(pose);
    body.setLinearVelocity(velocity);
    world.player->setPosition(position);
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
