#include "PhysicsScene.h"
#include "PhysicsScene_local.h"

#include "SimulationEventListener.h"

#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include <vector>

namespace velorun {

namespace physics_scene {

namespace {

bool isTrigger(const PhysicsShape* shape)
{
    return shape->getFlags() & SHAPE_TRIGGER;
}

ActorPair orderedPair(RigidActor* a, RigidActor* b)
{
    return a < b ? ActorPair(a, b) : ActorPair(b, a);
}

// Whether a pair's start of touch is told: always for a trigger (through
// onTrigger), otherwise when the filter asks for it.
bool reportsTouch(const SceneBackend& scene, const PhysicsShape* a, const PhysicsShape* b)
{
    if (isTrigger(a) || isTrigger(b))
        return true;
    uint32_t pairFlags = PairFlag::CONTACT_DEFAULT;
    if (scene.filterShader)
        scene.filterShader(a->getSimulationFilterData(), b->getSimulationFilterData(), pairFlags);
    return pairFlags & PairFlag::NOTIFY_TOUCH_FOUND;
}

// Queues the event of a pair that started touching, if it is told.
void queueTouch(SceneBackend& scene, RigidActor* a, RigidActor* b, float sweptFraction)
{
    PhysicsShape* shapeA = shapeOf(a);
    PhysicsShape* shapeB = shapeOf(b);
    if (!reportsTouch(scene, shapeA, shapeB))
        return;
    PendingContact contact;
    contact.header.actors[0] = a;
    contact.header.actors[1] = b;
    contact.pair.shapes[0] = shapeA;
    contact.pair.shapes[1] = shapeB;
    // Zero events: delivered through onTrigger.
    contact.pair.events = isTrigger(shapeA) || isTrigger(shapeB) ? 0 : ContactEvent::TOUCH_FOUND;
    contact.pair.sweptFraction = sweptFraction;
    scene.pendingContacts.push_back(contact);
}

// Bounds of everywhere a shape can be while its origin moves straight from
// one pose to another, turning as it may: the sphere around its origin that
// holds it, at both ends.
void sweptAabb(const btCollisionShape& shape, const btTransform& from, const btTransform& to, btVector3& min,
               btVector3& max)
{
    const btScalar reach = shape.getAngularMotionDisc();
    const btVector3 extent(reach, reach, reach);
    min = from.getOrigin();
    min.setMin(to.getOrigin());
    max = from.getOrigin();
    max.setMax(to.getOrigin());
    min -= extent;
    max += extent;
}

} // namespace

// Pairs that started touching in this step and asked to be told, in the
// order of Bullet's manifolds. Only manifolds of bodies the dispatcher marked
// can have changed; every other pair keeps the touching state it had, so a
// level's resting bodies cost a glance each, not a lookup.
void collectContacts(SceneBackend& scene)
{
    ContactDispatcher& dispatcher = *scene.dispatcher;
    const uint32_t generation = dispatcher.getGeneration();
    scene.untouchedPairs.clear();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        if (!dispatcher.isMarked(manifold.getBody0()) && !dispatcher.isMarked(manifold.getBody1()))
            continue;
        RigidActor* a = actorOf(manifold.getBody0());
        RigidActor* b = actorOf(manifold.getBody1());
        if (!a || !b)
            continue;
        bool touches = false;
        for (int p = 0; p < manifold.getNumContacts() && !touches; ++p)
            touches = manifold.getContactPoint(p).getDistance() <= TOUCH_DISTANCE;
        const ActorPair key = orderedPair(a, b);
        if (!touches) {
            scene.untouchedPairs.push_back(key);
            continue;
        }
        // Every manifold of a marked pair is visited, so a pair found
        // touching now is stamped, and one left unstamped touches no more.
        const auto [found, isNew] = scene.touchingPairs.try_emplace(key, generation);
        found->second = generation;
        if (isNew)
            queueTouch(scene, a, b, -1.0f);
    }
    const auto forgetUnlessTouching = [&](const ActorPair& pair) {
        const auto found = scene.touchingPairs.find(pair);
        if (found != scene.touchingPairs.end() && found->second != generation)
            scene.touchingPairs.erase(found);
    };
    for (const ActorPair& pair : scene.untouchedPairs)
        forgetUnlessTouching(pair);
    for (const ActorPair& pair : dispatcher.releasedPairs)
        forgetUnlessTouching(orderedPair(pair.first, pair.second));
    dispatcher.nextGeneration();
}

// The touches found along the last step that this step's contacts missed; a
// pair they find touching was told of by them (now or before).
void reportMissedTouches(SceneBackend& scene)
{
    for (const SweptTouch& touch : scene.sweptTouches) {
        if (!scene.touchingPairs.contains(orderedPair(touch.capsule, touch.other)))
            queueTouch(scene, touch.capsule, touch.other, touch.fraction);
    }
    scene.sweptTouches.clear();
}

// Contacts are found where bodies stand when a step begins, and the sweep of
// preTick stops a capsule only at static objects: at speed it passes through
// a moving deadly block or a thin dynamic goal (or one passes through it)
// between two steps' contacts. So each capsule's motion over the step is
// swept against every dynamic body whose touch it would be told of, both
// moving (and turning) as they did, from where they began. Pairs touching
// when the step began are the contacts' to tell.
void findTouchesAlongMotion(SceneBackend& scene)
{
    for (RigidActor* capsule : scene.capsuleActors) {
        const PhysicsShape* shape = shapeOf(capsule);
        const btCapsuleShapeX grown = touchCapsule(std::get<CapsuleGeometry>(shape->getGeometry()));
        const btTransform& from = capsule->getBackend().stepStart;
        const btTransform& to = capsule->getBackend().body->getWorldTransform();
        btVector3 min, max;
        sweptAabb(grown, from, to, min, max);
        for (RigidActor* other : scene.dynamicActors) {
            const PhysicsShape* otherShape = shapeOf(other);
            if (other == capsule || !canCollide(shape, otherShape, scene.filterShader)
                || !reportsTouch(scene, shape, otherShape))
                continue;
            const btRigidBody& otherBody = *other->getBackend().body;
            if (!otherBody.getCollisionShape()->isConvex() || scene.touchingPairs.contains(orderedPair(capsule, other)))
                continue;
            const auto* convex = static_cast<const btConvexShape*>(otherBody.getCollisionShape());
            const btTransform& otherFrom = other->getBackend().stepStart;
            const btTransform& otherTo = otherBody.getWorldTransform();
            // Bounds first: most bodies are nowhere near.
            btVector3 otherMin, otherMax;
            sweptAabb(*convex, otherFrom, otherTo, otherMin, otherMax);
            if (!TestAabbAgainstAabb2(min, max, otherMin, otherMax))
                continue;
            btVoronoiSimplexSolver simplex;
            btGjkEpaPenetrationDepthSolver depth;
            btContinuousConvexCollision cast(&grown, convex, &simplex, &depth);
            btConvexCast::CastResult hit;
            if (cast.calcTimeOfImpact(from, to, otherFrom, otherTo, hit))
                scene.sweptTouches.push_back({capsule, other, static_cast<float>(hit.m_fraction)});
        }
    }
}

} // namespace physics_scene

using namespace physics_scene;

bool PhysicsScene::fetchResults(bool)
{
    SceneBackend& b = *backend;
    std::vector<PendingContact> contacts;
    contacts.swap(b.pendingContacts);
    if (!b.listener)
        return true;
    for (const PendingContact& contact : contacts) {
        if (contact.pair.events == 0) {
            const bool firstIsTrigger = isTrigger(contact.pair.shapes[0]);
            const int t = firstIsTrigger ? 0 : 1;
            TriggerPair pair{contact.pair.shapes[t], contact.header.actors[t], contact.pair.shapes[1 - t],
                             contact.header.actors[1 - t]};
            b.listener->onTrigger(&pair, 1);
        } else {
            b.listener->onContact(contact.header, &contact.pair, 1);
        }
    }
    return true;
}

} // namespace velorun
