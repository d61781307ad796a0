/*
 * Owns the Bullet world of one scene and runs its step. The constructor ties the world to the
 * layer's own rules: which pairs may exist, how materials mix, and a hook that runs before the
 * step. addActor sorts actors into the lists that later stages walk. simulate steps Bullet once,
 * then runs contact passes that share state through the backend and leave events queued for
 * fetchResults.
 */
#include "PhysicsScene.h"
#include "PhysicsScene_local.h"

#include "framework/Clock.h"

#include <cfloat>

namespace velorun {

using namespace physics_scene;

namespace {

// The scene's filter shader decides which broadphase pairs exist at all.
class ShaderOverlapFilter final : public btOverlapFilterCallback {
public:
    explicit ShaderOverlapFilter(const SceneBackend& scene_) : scene(scene_) {}

    // An installed filter callback replaces Bullet's group and mask test instead of adding to it,
    // so that test is repeated here before the shader is asked.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        // Bullet's own rule keeps static bodies from pairing with each other.
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
            return false;
        const RigidActor* a = actorOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
        const RigidActor* b = actorOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        if (!a || !b)
            return false;
        return canCollide(shapeOf(a), shapeOf(b), scene.filterShader);
    }

private:
    // Read at each query rather than copied, because the constructor installs this filter before
    // it sets filterShader.
    const SceneBackend& scene;
};

// Friction and restitution of a contact are each the average of both
// materials', as the game's tuning assumes.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    // Frictions 0.2 and 0.8 give 0.5, where Bullet's default product would give 0.16.
    return 0.5f * (a->getFriction() + b->getFriction());
}

btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return 0.5f * (a->getRestitution() + b->getRestitution());
}

// These are process-wide Bullet globals, so every scene shares them; setting the same functions
// again changes nothing.
void installGlobalCallbacks()
{
    gContactAddedCallback = smoothInternalEdges;
    gCalculateCombinedFrictionCallback = averageFriction;
    gCalculateCombinedRestitutionCallback = averageRestitution;
}

} // namespace

const std::vector<RigidActor*>& PhysicsScene::getDynamicActors() const
{
    return backend->dynamicActors;
}

PhysicsScene::PhysicsScene(const SceneDesc& desc) : backend(std::make_unique<SceneBackend>())
{
    installGlobalCallbacks();
    SceneBackend& b = *backend;
    b.configuration = std::make_unique<btDefaultCollisionConfiguration>();
    b.dispatcher = std::make_unique<ContactDispatcher>(b.configuration.get());
    b.broadphase = std::make_unique<btDbvtBroadphase>();
    b.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    b.world = std::make_unique<btDiscreteDynamicsWorld>(b.dispatcher.get(), b.broadphase.get(), b.solver.get(),
                                                         b.configuration.get());
    b.world->setGravity(btVector3(0, 0, 0)); // ours, see preTick
    // Static bounds change only through setGlobalPose, which updates them.
    b.world->setForceUpdateAllAabbs(false);
    // The true asks for the call before the step, and &b becomes the world's user info, from which
    // preTick gets the scene back.
    b.world->setInternalTickCallback(preTick, &b, true);
    b.overlapFilter = std::make_unique<ShaderOverlapFilter>(b);
    b.world->getPairCache()->setOverlapFilterCallback(b.overlapFilter.get());
    b.gravity = desc.gravity;
    b.filterShader = desc.filterShader;
}

PhysicsScene::~PhysicsScene()
{
    // The actors must still be alive here: their bodies leave the world before it is destroyed,
    // and their scene pointers are cleared.
    for (RigidActor* actor : backend->actors) {
        backend->world->removeRigidBody(actor->getBackend().body.get());
        actor->setScene(nullptr);
    }
}

bool PhysicsScene::addActor(RigidActor& actor)
{
    if (actor.getScene() || actor.getShapes().empty())
        return false;
    SceneBackend& b = *backend;
    b.world->addRigidBody(actor.getBackend().body.get());
    actor.setScene(this);
    b.actors.push_back(&actor);
    if (actor.getType() == ActorType::RigidDynamic) {
        b.dynamicActors.push_back(&actor);
        if (actor.getShapes().front()->getBackend().isCapsule)
            b.capsuleActors.push_back(&actor);
    } else if (std::holds_alternative<TriangleMeshGeometry>(actor.getShapes().front()->getGeometry())) {
        // A new mesh may share seams with earlier ones, so all edge info is due again; the flag
        // lets many additions cost one rebuild.
        b.staticMeshActors.push_back(&actor);
        b.edgeInfoDirty = true;
    }
    return true;
}

void PhysicsScene::updateStaticMeshEdges()
{
    if (backend->edgeInfoDirty)
        rebuildEdgeInfo(*backend);
}

void PhysicsScene::setSimulationEventCallback(SimulationEventListener* listener)
{
    backend->listener = listener;
}

SimulationEventListener* PhysicsScene::getSimulationEventCallback() const
{
    return backend->listener;
}

glm::vec3 PhysicsScene::getGravity() const
{
    return backend->gravity;
}

void PhysicsScene::simulate(float dt)
{
    SceneBackend& b = *backend;
    b.pendingContacts.clear();
    // Bullet does not step below FLT_EPSILON; neither do we, nor for a broken
    // time (usableStep).
    if (usableStep(dt) < FLT_EPSILON)
        return;
    updateStaticMeshEdges();
    b.world->stepSimulation(dt, 0);
    // This updates touchingPairs, which both later passes consult. The previous step's swept
    // touches are then reported and cleared before findTouchesAlongMotion queues this step's.
    collectContacts(b);
    reportMissedTouches(b);
    findTouchesAlongMotion(b);
}

} // namespace velorun
