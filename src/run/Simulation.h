#pragma once
// Runs a world without a window, one frame at a time, from recorded inputs:
// each frame delivers the key events of the frame (through the Game's key
// dispatch, as the window would), sets the held keys and the view, then runs
// the Game's update traversal with the frame's dt. It keeps the numbers a run
// is judged by: simulated time (the sum of the frame times, never the wall
// clock), the frame that reached the goal, deaths and top speed.
#include "run/RunFile.h"
#include "app/World.h"
#include "scene/KeyState.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>

namespace velorun {

class FPCamera;
class GameNode;
class SimulationEventListener;

class Simulation {
public:
    // Takes over the world's held keys and watches its deaths until it is
    // destroyed (then no key is held); the world and the camera must outlive
    // the simulation. Keys a run does not carry (W, S in debug mode) are
    // asked of otherKeys when given (the game's window), else never held.
    Simulation(const World& world, FPCamera& camera, const KeyState* otherKeys = nullptr);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Puts a level (a loaded level root) into the world, as start-up does.
    void addLevel(GameNode* levelRoot);

    // One frame with these inputs.
    void step(const RunFrame& frame);

    int64_t frameCount() const { return frames; }
    double simulatedTime() const { return time; } // seconds
    bool finished() const { return outcomeSoFar.finishFrame >= 0; }
    double finishTime() const { return timeAtFinish; } // seconds, valid when finished()
    // The outcome so far; finalPosition is the body's position now.
    RunOutcome outcome() const;

    glm::vec3 position() const;
    glm::vec3 velocity() const;
    // What the player's last ground probe found.
    bool grounded() const;
    bool jumpPending() const;
    const World& getWorld() const { return world; }

private:
    struct HeldKeys final : KeyState {
        uint8_t bits = 0;
        const KeyState* others = nullptr;
        bool isHeld(int key) const override;
    };

    World world;
    FPCamera& camera;
    HeldKeys keys;
    std::unique_ptr<SimulationEventListener> deathWatch;
    int64_t frames = 0;
    double time = 0.0;
    double timeAtFinish = 0.0;
    RunOutcome outcomeSoFar;
};

// The world of a headless run: buildWorld with no window, without its
// start-up chatter on standard output. Lives until the process ends.
World buildHeadlessWorld(FPCamera& camera);

// Horizontal speed of a velocity (+y is down; the plane is x, z).
float horizontalSpeed(const glm::vec3& velocity);

} // namespace velorun
