#pragma once
// Runs a world without a window, one tick at a time, from inputs: each tick
// hands the player the tick's command (TickCommand: the keys held and
// pressed, the view), then runs the Game's update traversal with the tick
// length. The view drawn is the caller's to set. It keeps the numbers a
// run is judged by: simulated time (ticks times the tick length, never the
// wall clock), where the body first touched the goal, deaths and top speed,
// and the run's clock, which starts with the first move (RunClock.h).
//
// A world made for a version 1 run steps variable frames instead (step),
// each by its recorded length, exactly as those runs were recorded.
#include "level/Checkpoints.h"
#include "physics/TickCommand.h"
#include "run/Practice.h"
#include "run/RunClock.h"
#include "run/RunFile.h"
#include "run/Tick.h"
#include "run/TickEvents.h"
#include "world/World.h"
#include "scene/KeyState.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velorun {

class FPCamera;
class GameNode;
class SimulationEventListener;

class Simulation {
public:
    // Watches the world's step until it is destroyed; the world must
    // outlive the simulation. Keys a run does not carry (W, S in
    // debug mode) are asked of otherKeys when given (the game's window), else
    // never held.
    // tickLength 0: the variable frames of a version 1 run (step only).
    explicit Simulation(const World& world, const KeyState* otherKeys = nullptr, float tickLength = TICK_LENGTH);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Puts a level (a loaded level root) into the world, as start-up does,
    // and watches its checkpoints.
    void addLevel(GameNode* levelRoot);
    // The checkpoints of a level already in the world (findCheckpoints):
    // touched in order, each becomes the respawn point and times a split.
    // Ticks only; a version 1 run replays as it was recorded, without them.
    void watchCheckpoints(const GameNode& levelRoot);

    // One tick with these inputs (a fixed-tick world).
    void tick(const RunTick& input);
    // One variable frame with these inputs (a world of a version 1 run).
    void step(const RunFrame& frame);

    bool fixedTick() const { return tickLength > 0.0f; }
    // Ticks run (a version 1 run's frames stepped).
    int64_t tickCount() const { return ticksRun; }
    double simulatedTime() const { return time; } // seconds since the first tick
    bool finished() const { return finishedAt >= 0; }
    // The run's time at the finish, from its clock's start; valid when
    // finished().
    double finishTime() const { return timeAtFinish; } // seconds
    // The same moment in seconds since the first tick, as simulatedTime.
    double finishMoment() const { return momentAtFinish; }
    // Whether the run's clock runs (or ran): a first move came, or the run
    // finished without one (its time then counts from the first tick).
    bool clockStarted() const { return clock.started() || finished(); }
    // What the run's clock reads now: 0 before the first move, the finish
    // time once finished.
    double clockTime() const;
    // The outcome so far; finalPosition is the body's position now.
    RunOutcome outcome() const;

    glm::vec3 position() const;
    glm::vec3 velocity() const;
    // Puts the player's body there, moving so (a level reloaded under a
    // player keeps them where they were).
    void placeBody(const glm::vec3& position, const glm::vec3& velocity);
    // What the player's last ground probe found.
    bool grounded() const;
    bool jumpPending() const;
    const std::vector<Checkpoint>& checkpoints() const { return watched; }
    // The run's time at each checkpoint reached, in order (seconds): the
    // first moment of touch along the body's motion in the tick that
    // reached it, to a fraction of the tick, as the finish is placed; from
    // the clock's start, 0 for one reached before it.
    const std::vector<double>& splits() const { return splitTimes; }
    // The view a death or a restart at the last checkpoint in the last tick
    // turned to: the yaw along the route at the checkpoint it respawned at;
    // none before any checkpoint, without a route, or when the last tick had
    // neither.
    std::optional<float> respawnFacing() const { return facingAfterDeath; }
    // The view the last tick went back to (RUN_PRACTICE_RESTORE); none when
    // it went back to nothing.
    std::optional<ViewAngles> restoredView() const { return viewRestored; }
    // Whether any tick of the run had help: debug mode on, or practice
    // (RUN_PRACTICE_*). Such a run is never kept.
    bool helped() const { return helpSeen; }
    // Whether any tick carried practice.
    bool practised() const { return practiceSeen; }
    // The state practice saved, which a restart hands to the next run.
    const std::optional<PracticeState>& practiceSaved() const { return saved; }
    void keepPracticeSaved(std::optional<PracticeState> state) { saved = std::move(state); }
    // What the last tick or frame did that the player hears; asked before
    // the next one.
    TickEvents events() const { return lastEvents; }

private:
    struct Segment {
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
    };

    // The tick's command from a run's key bits and view, handed to the
    // player before the step (and returned): a Space press is a press bit,
    // or Space going down since the tick before.
    TickCommand command(uint8_t bits, float yaw, float pitch);
    // Whether a tick with these key bits and this command moves the player.
    bool moves(uint8_t bits, const TickCommand& given) const;
    // The tick's update, watched: whether the player died (its events), and
    // the motion the body set out on in the physics step.
    Segment update(float dt, bool& died);
    // sweptFraction: the scene found the finishing touch along the motion of
    // the tick before, this far into it.
    void locateFinish(const Segment& last, std::optional<float> sweptFraction);
    // After a tick's update: whether the body touched the next checkpoint
    // moving from `from` to where it is now.
    void reachCheckpoint(const glm::vec3& from, bool died);
    // After the rest of a tick: what its practice bits ask. True when the
    // body was moved rather than carried.
    bool practise(const RunTick& input);

    World world;
    float tickLength;
    const KeyState* otherKeys;
    uint8_t keyBits = 0; // the last tick's
    std::unique_ptr<SimulationEventListener> stepWatch;
    int64_t ticksRun = 0; // or a version 1 run's frames
    double time = 0.0;
    double timeAtFinish = 0.0;
    double momentAtFinish = 0.0;
    RunClock clock;
    double sinceStart = 0.0; // a version 1 run's frame times from its clock's start, added up
    int64_t finishedAt = -1; // the tick or frame whose update reached the goal
    RunOutcome outcomeSoFar;
    TickEvents lastEvents;
    // The last ticks' motion, newest last, for placing the finish.
    std::deque<Segment> recentSegments;
    static constexpr std::size_t FINISH_LOOK_BACK = 8; // ticks
    std::vector<Checkpoint> watched;
    std::vector<double> splitTimes; // one per checkpoint reached
    std::optional<float> facingAfterDeath;
    std::optional<ViewAngles> viewRestored;
    std::optional<PracticeState> saved;
    bool helpSeen = false;
    bool practiceSeen = false;
};

// The world of a headless run: buildWorld with no window, without its
// start-up chatter on standard output. Lives until the process ends.
World buildHeadlessWorld(FPCamera& camera);

// Horizontal speed of a velocity (+y is down; the plane is x, z).
float horizontalSpeed(const glm::vec3& velocity);

} // namespace velorun
