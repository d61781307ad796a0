/*
 * Builds the physics world, fills it with the bodies of a node tree and steps it once per update.
 * init must run before bodies are added or the world is stepped, because that work goes through
 * the scene it creates. During a step the scene asks the static filter which pairs to report, and
 * the listener made in init receives those reports.
 */
#include "PhysicsEngine.h"

#include "PhysicsNode.h"
#include "RigidActor.h"
#include "SimulationEventCallBack.h"
#include "framework/PrintableText.h"

#include <iostream>

namespace velorun {

// Members are destroyed in reverse order of declaration, so eventCallback goes before physics and
// its scene. The scene is null if init never ran.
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
    // The description takes a raw pointer, so the engine's member keeps ownership.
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

bool PhysicsEngine::addActor(RigidActor* actor)
{
    if (actor != nullptr && scene->addActor(*actor))
        return true;
    const auto* node = actor != nullptr ? static_cast<const PhysicsNode*>(actor->userData) : nullptr;
    std::cerr << "Could not add the body of '" << printableText(node != nullptr ? node->name : std::string("(no node)"))
              << "' to the physics scene: " << (actor == nullptr ? "there is no body"
                                                : actor->getScene() != nullptr ? "it is in a scene already"
                                                                                : "it has no shape")
              << std::endl;
    return false;
}

namespace {

bool addActorsBelow(PhysicsEngine& engine, GameNode* node)
{
    bool all = true;
    for (GameNode* child : node->children) {
        if (auto* physicsNode = dynamic_cast<PhysicsNode*>(child))
            all = engine.addActor(physicsNode->getActor()) && all;
        // The recursive call stands left of && so that it runs even when all is already false;
        // swapped, one failure would skip the remaining subtrees.
        all = addActorsBelow(engine, child) && all;
    }
    return all;
}

} // namespace

bool PhysicsEngine::addPhysicsNodes(GameNode* node)
{
    const bool all = addActorsBelow(*this, node);
    // A whole level came in: smooth its seams now, not in the first frame.
    scene->updateStaticMeshEdges();
    return all;
}

void PhysicsEngine::playRulesFor(Game* game)
{
    // The cast holds because init creates exactly this type. Before init the call does nothing and
    // the game is not remembered.
    if (eventCallback)
        static_cast<SimulationEventCallBack&>(*eventCallback).game = game;
}

void PhysicsEngine::onUpdate(float dt)
{
    scene->simulate(dt);
    scene->fetchResults(true);
}

FilterFlag PhysicsEngine::simulationFilterShader(const FilterData& filterData0, const FilterData& filterData1,
                                                 uint32_t& pairFlags)
{
    pairFlags = PairFlag::CONTACT_DEFAULT;
    // Both directions must match. Player against death plane: 0x21 & 0x01 and 0x1C & 0x04 are both
    // nonzero, so the touch is reported. Player against CAT_SOLID: 0x1C & 0x02 is 0, so they
    // collide unreported.
    if ((filterData1.word1 & filterData0.word0) && (filterData0.word1 & filterData1.word0))
        pairFlags |= PairFlag::NOTIFY_TOUCH_FOUND;
    return FilterFlag::Default;
}

} // namespace velorun
