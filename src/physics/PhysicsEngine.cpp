/*
 * Builds the physics objects in dependency order, hands actors from the node tree to the scene,
 * and advances that scene once per update. init has to run before actors are added or a step is
 * taken, since both go through the scene pointer it sets. During simulate the filter function
 * decides which new touches are queued; fetchResults then delivers them to the event callback.
 */
#include "PhysicsEngine.h"

#include "PhysicsNode.h"
#include "SimulationEventCallBack.h"

#include <iostream>

namespace velorun {

// Members die in reverse order of declaration, so eventCallback goes before physics and the scene
// it owns.
PhysicsEngine::~PhysicsEngine()
{
    // The scene goes with physics; it must not call a listener that is gone.
    if (scene)
        scene->setSimulationEventCallback(nullptr);
}

void PhysicsEngine::init(bool offerDebugger)
{
    foundation = std::make_unique<PhysicsFoundation>(PHYSICS_VERSION);
    pvd = std::make_unique<VisualDebugger>();
    if (offerDebugger) {
        const bool connected
            = pvd->connect(VISUAL_DEBUGGER_HOST, VISUAL_DEBUGGER_PORT, VISUAL_DEBUGGER_TIMEOUT_MS);
        std::cout << "Connected? " << (connected ? 1 : 0) << std::endl;
    }

    physics = std::make_unique<Physics>(*foundation, TolerancesScale{1.0f, 10.0f}, pvd.get());

    SceneDesc desc(physics->getTolerancesScale());
    desc.gravity = glm::vec3(0.0f, GRAVITY, 0.0f);
    dispatcher = std::make_unique<CpuDispatcher>(PHYSICS_WORKER_THREADS);
    desc.cpuDispatcher = dispatcher.get();
    desc.filterShader = simulationFilterShader;
    scene = physics->createScene(desc);

    eventCallback = std::make_unique<SimulationEventCallBack>();
    scene->setSimulationEventCallback(eventCallback.get());

    // The debugger only has a scene client while it is connected.
    if (offerDebugger && pvd->isConnected())
        std::cout << "We have a client!" << std::endl;

    cookingParams = std::make_unique<CookingParams>(physics->getTolerancesScale());
}

void PhysicsEngine::addActor(RigidActor* actor)
{
    // Attach the shape first: the scene refuses an actor without one, or one already in a scene.
    scene->addActor(*actor);
}

namespace {

void addActorsBelow(PhysicsScene& scene, GameNode* node)
{
    for (GameNode* child : node->children) {
        if (auto* physicsNode = dynamic_cast<PhysicsNode*>(child))
            scene.addActor(*physicsNode->getActor());
        // Descends through plain nodes too, so a physics node nested under one is still found.
        addActorsBelow(scene, child);
    }
}

} // namespace

void PhysicsEngine::addPhysicsNodes(GameNode* node)
{
    addActorsBelow(*scene, node);
    // A whole level came in: smooth its seams now, not in the first frame.
    scene->updateStaticMeshEdges();
}

void PhysicsEngine::onUpdate(float dt)
{
    scene->simulate(dt);
    // Must follow each simulate, which starts by emptying the queue of pending contacts.
    scene->fetchResults(true);
}

FilterFlag PhysicsEngine::simulationFilterShader(const FilterData& filterData0, const FilterData& filterData1,
                                                 uint32_t& pairFlags)
{
    pairFlags = PairFlag::CONTACT_DEFAULT;
    // Player (0x01, reports 0x1C) against death plane (0x04, reports 0x21): 0x21 & 0x01 and 0x1C &
    // 0x04 are both non-zero, so the touch is reported.
    if ((filterData1.word1 & filterData0.word0) && (filterData0.word1 & filterData1.word0))
        pairFlags |= PairFlag::NOTIFY_TOUCH_FOUND;
    return FilterFlag::Default;
}

} // namespace velorun
