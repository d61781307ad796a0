#pragma once
// The physics world as a scene node. The game puts it first below the content
// root, so its onUpdate (one simulate and a blocking fetch of exactly dt)
// runs before any node reads a pose; the contact rules run inside that fetch.
// It also owns the layer's objects: physics, scene, cooking parameters.
#include "scene/GameNode.h"
#include "CpuDispatcher.h"
#include "FilterData.h"
#include "Physics.h"
#include "PhysicsFoundation.h"
#include "PhysicsScene.h"
#include "PhysicsTypes.h"
#include "SimulationEventListener.h"
#include "VisualDebugger.h"

#include <memory>

namespace velorun {

class Game;
class RigidActor;

// Where the visual debugger is offered a connection at start-up.
constexpr const char* VISUAL_DEBUGGER_HOST = "127.0.0.1";
constexpr int VISUAL_DEBUGGER_PORT = 5425;
constexpr int VISUAL_DEBUGGER_TIMEOUT_MS = 100;
constexpr float GRAVITY = 45.0f; // units/s^2 along +y, which is down
constexpr uint32_t PHYSICS_WORKER_THREADS = 2;

class PhysicsEngine final : public GameNode {
public:
    PhysicsEngine() = default;
    ~PhysicsEngine();

    // Builds the world; writes "Connected? 0|1" (and "We have a client!" when
    // the debugger accepted) to standard output. A world made again for a
    // restart passes offerDebugger false: no connection attempt, no output.
    void init(bool offerDebugger = true);

    // Adds one actor to the scene. False, with one line on stderr naming the
    // actor's node, when it cannot be added (null, already in a scene, no
    // shape): a body missing from the world must not go unnoticed.
    bool addActor(RigidActor* actor);
    // Adds the actor of every PhysicsNode below node (not node itself),
    // depth-first in child order. False when any of them could not be added
    // (each reported as by addActor); the others are added all the same.
    bool addPhysicsNodes(GameNode* node);

    // The rules of the run (SimulationEventCallBack) act on this game: its
    // player dies, it finishes. Before the first step; null: none.
    void playRulesFor(Game* game);

    // One step of exactly dt seconds, then the blocking fetch.
    void onUpdate(float dt) override;

    // The game's contact filter: every pair collides; a pair is reported when
    // each shape's word 1 holds a category of the other's word 0.
    static FilterFlag simulationFilterShader(const FilterData& filterData0, const FilterData& filterData1,
                                             uint32_t& pairFlags);

    // Null until init.
    std::unique_ptr<PhysicsFoundation> foundation;
    std::unique_ptr<VisualDebugger> pvd;
    std::unique_ptr<Physics> physics;
    std::unique_ptr<CpuDispatcher> dispatcher;
    PhysicsScene* scene = nullptr; // owned by physics
    std::unique_ptr<CookingParams> cookingParams;

private:
    std::unique_ptr<SimulationEventListener> eventCallback;
};

} // namespace velorun
