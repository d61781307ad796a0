#include "PhysicsScene.h"

#include "BulletBackend.h"
#include "PhysicsShape.h"
#include "RigidDynamic.h"
#include "SimulationEventListener.h"
#include "TriangleMesh.h"
#include "framework/Clock.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace velorun {

namespace {

// A manifold point this close counts as touching. Exactly 0 flickers: a
// body coming to rest crosses it several times and reports one landing many
// times over.
constexpr btScalar TOUCH_DISTANCE = 0.01f; // units
// Motion into a surface that the discrete contact solver can still undo; the
// sweep only steps in beyond it, so resting contacts keep their weight (and
// with it their friction).
constexpr btScalar SWEEP_ALLOWED_PENETRATION = 0.05f; // units
constexpr int SWEEP_ITERATIONS = 3;
// Edge info hashes a triangle as (part << 21) | index.
constexpr int EDGE_INFO_PART_SHIFT = 31 - MAX_NUM_PARTS_IN_BITS;
constexpr int EDGE_INFO_MAX_PARTS = 1 << MAX_NUM_PARTS_IN_BITS;
// Level files wind their triangles either way, so both sides of a triangle
// count as its front.
constexpr int EDGE_ADJUST_FLAGS = BT_TRIANGLE_CONCAVE_DOUBLE_SIDED | BT_TRIANGLE_CONVEX_DOUBLE_SIDED;

bool canCollide(const PhysicsShape* a, const PhysicsShape* b, SimulationFilterShader shader)
{
    if (!a || !b)
        return false;
    if (!shader)
        return true;
    uint32_t pairFlags = 0;
    return shader(a->getSimulationFilterData(), b->getSimulationFilterData(), pairFlags) == FilterFlag::Default;
}

// The scene's filter shader decides which broadphase pairs exist at all.
class ShaderOverlapFilter final : public btOverlapFilterCallback {
public:
    explicit ShaderOverlapFilter(const SceneBackend& scene_) : scene(scene_) {}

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
    const SceneBackend& scene;
};

bool smoothInternalEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                         const btCollisionObjectWrapper* wrap1, int partId1, int index1)
{
    // Bullet puts the mesh second in convex-against-mesh manifolds.
    btAdjustInternalEdgeContacts(point, wrap1, wrap0, partId1, index1, EDGE_ADJUST_FLAGS);
    return true;
}

// Friction and restitution of a contact are each the average of both
// materials', as the game's tuning assumes.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return 0.5f * (a->getFriction() + b->getFriction());
}

btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return 0.5f * (a->getRestitution() + b->getRestitution());
}

void installGlobalCallbacks()
{
    gContactAddedCallback = smoothInternalEdges;
    gCalculateCombinedFrictionCallback = averageFriction;
    gCalculateCombinedRestitutionCallback = averageRestitution;
}

// A capsule grown by the distance at which contacts count as touching, so a
// touch a sweep of it finds is one the contacts would have found.
btCapsuleShapeX touchCapsule(const CapsuleGeometry& capsule)
{
    return btCapsuleShapeX(capsule.radius + TOUCH_DISTANCE, 2.0f * capsule.halfHeight);
}

glm::vec3 faceNormal(const PhysicsShape& shape, const btTransform& pose, int triangle)
{
    const TriangleMesh& mesh = *std::get<TriangleMeshGeometry>(shape.getGeometry()).mesh;
    const std::vector<uint32_t>& indices = mesh.getIndices();
    const std::vector<glm::vec3>& vertices = mesh.getVertices();
    const std::size_t first = static_cast<std::size_t>(triangle) * 3;
    const btVector3 a = pose * toBt(vertices[indices[first]]);
    const btVector3 b = pose * toBt(vertices[indices[first + 1]]);
    const btVector3 c = pose * toBt(vertices[indices[first + 2]]);
    const btVector3 n = (b - a).cross(c - a);
    return n.fuzzyZero() ? glm::vec3(0.0f) : toGlm(n.normalized());
}

// Whether a sweep or a line from a body's shape may stop at this object: not
// the body itself, not a shape without contact response, and only what the
// filter lets the body collide with.
bool blocksCentreQuery(const btCollisionObject* object, const btCollisionObject* self, const PhysicsShape* selfShape,
                       SimulationFilterShader shader)
{
    if (object == self || (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
        return false;
    const RigidActor* actor = actorOf(object);
    return actor && canCollide(selfShape, shapeOf(actor), shader);
}

// The nearest static surface a sweep would push into by more than the
// allowed penetration. Surfaces it slides along or moves away from are not
// hits, so a wall behind a floor contact is still found.
class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    SweepCallback(const btCollisionObject* self_, const PhysicsShape* selfShape_, const btVector3& motion_,
                  SimulationFilterShader shader_)
        : ClosestConvexResultCallback(btVector3(0, 0, 0), motion_), self(self_), selfShape(selfShape_),
          motion(motion_), shader(shader_)
    {
        m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ClosestConvexResultCallback::needsCollision(proxy)
            && blocksCentreQuery(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, selfShape, shader);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject* object = result.m_hitCollisionObject;
        btVector3 contactNormal = normalInWorldSpace
                                      ? result.m_hitNormalLocal
                                      : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (contactNormal.dot(motion) >= 0)
            return m_closestHitFraction; // moving away from it
        btVector3 normal = contactNormal;
        const PhysicsShape* shape = shapeOf(actorOf(object));
        if (shape && std::holds_alternative<TriangleMeshGeometry>(shape->getGeometry()) && result.m_localShapeInfo) {
            // The face, not the contact direction: at a triangle's edge the
            // contact points sideways and would throw the body upwards.
            const glm::vec3 face = faceNormal(*shape, object->getWorldTransform(),
                                              result.m_localShapeInfo->m_triangleIndex);
            if (glm::dot(face, face) > 0.0f)
                normal = toBt(face);
        }
        if (normal.dot(motion) > 0)
            normal = -normal;
        const btScalar into = -normal.dot(motion);
        if (into * (1.0f - result.m_hitFraction) <= SWEEP_ALLOWED_PENETRATION)
            return m_closestHitFraction;
        if (result.m_hitFraction < m_closestHitFraction) {
            hitNormal = normal;
            hitInto = into;
        }
        return ClosestConvexResultCallback::addSingleResult(result, true);
    }

    btVector3 hitNormal{0, 0, 0};
    btScalar hitInto = 0;

private:
    const btCollisionObject* self;
    const PhysicsShape* selfShape;
    btVector3 motion;
    SimulationFilterShader shader;
};

// The first static triangle the capsule's centre line would cross this step,
// reached a radius early. Bullet's convex cast misses a wall now and then
// where the body's start lies beside the edge between two of the wall's
// triangles and its hit lies beyond it (3 of 10,000 random shots at thin
// walls); a ray against the triangles themselves does not.
class CentreLineCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    CentreLineCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self_,
                       const PhysicsShape* selfShape_, SimulationFilterShader shader_)
        : ClosestRayResultCallback(from, to), self(self_), selfShape(selfShape_), shader(shader_)
    {
        m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return ClosestRayResultCallback::needsCollision(proxy)
            && blocksCentreQuery(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, selfShape, shader);
    }

private:
    const btCollisionObject* self;
    const PhysicsShape* selfShape;
    SimulationFilterShader shader;
};

// Keeps a fast capsule from passing through thin static geometry: where its
// motion this step would carry it into a surface, the velocity into that
// surface is cut so that the step ends at the surface. Bullet's own
// continuous collision only follows a sphere inside the body.
void sweepCapsule(SceneBackend& scene, RigidActor& actor, btScalar dt)
{
    btRigidBody& body = *actor.getBackend().body;
    const auto* convex = static_cast<const btConvexShape*>(body.getCollisionShape());
    const btTransform from = body.getWorldTransform();
    for (int i = 0; i < SWEEP_ITERATIONS; ++i) {
        btVector3 velocity = body.getLinearVelocity();
        const btVector3 motion = velocity * dt;
        if (motion.length() <= SWEEP_ALLOWED_PENETRATION)
            return;
        btTransform to = from;
        to.setOrigin(from.getOrigin() + motion);
        SweepCallback callback(&body, shapeOf(&actor), motion, scene.filterShader);
        scene.world->convexSweepTest(convex, from, to, callback);
        btVector3 n = callback.hitNormal;
        btScalar allowedInto = callback.hitInto * callback.m_closestHitFraction;
        if (!callback.hasHit()) {
            const btScalar radius = static_cast<const btCapsuleShape*>(convex)->getRadius();
            const btVector3 lineEnd = to.getOrigin() + motion.normalized() * radius;
            CentreLineCallback line(from.getOrigin(), lineEnd, &body, shapeOf(&actor), scene.filterShader);
            scene.world->rayTest(from.getOrigin(), lineEnd, line);
            if (!line.hasHit())
                return;
            n = line.m_hitNormalWorld.dot(motion) > 0 ? -line.m_hitNormalWorld : line.m_hitNormalWorld;
            const btScalar height = n.dot(from.getOrigin() - line.m_hitPointWorld); // of the centre above the face
            allowedInto = std::max(btScalar(0), height - radius);
        }
        velocity -= n * velocity.dot(n);
        velocity -= n * (allowedInto / dt);
        body.setLinearVelocity(velocity);
    }
}

void preTick(btDynamicsWorld* world, btScalar dt)
{
    SceneBackend& scene = *static_cast<SceneBackend*>(world->getWorldUserInfo());
    const btVector3 gravity = toBt(scene.gravity);
    for (RigidActor* actor : scene.dynamicActors) {
        ActorBackend& backend = actor->getBackend();
        btRigidBody& body = *backend.body;
        // A sleeping body may be woken, and moved, within the step.
        backend.stepStart = body.getWorldTransform();
        if (!body.isActive())
            continue;
        ++backend.poseRevision;
        btVector3 linear = body.getLinearVelocity();
        linear += (gravity + toBt(backend.pendingAcceleration)) * dt * body.getLinearFactor();
        backend.pendingAcceleration = glm::vec3(0.0f);
        linear *= std::max(btScalar(0), btScalar(1) - backend.linearDamping * dt);
        body.setLinearVelocity(linear);
        body.setAngularVelocity(body.getAngularVelocity() *
                                std::max(btScalar(0), btScalar(1) - backend.angularDamping * dt));
        if (actor->getShapes().front()->getBackend().isCapsule)
            sweepCapsule(scene, *actor, dt);
    }
}

// Edge info for every static mesh of the scene at once, each mesh one part
// of a combined mesh in world space, so that the seam between two separate
// meshes is smoothed like an edge inside one.
void rebuildEdgeInfo(SceneBackend& scene)
{
    const std::vector<RigidActor*>& actors = scene.staticMeshActors;
    for (std::size_t start = 0; start < actors.size(); start += EDGE_INFO_MAX_PARTS) {
        const std::size_t end = std::min(actors.size(), start + EDGE_INFO_MAX_PARTS);
        std::vector<std::vector<btScalar>> worldVertices(end - start);
        btTriangleIndexVertexArray combined;
        for (std::size_t i = start; i < end; ++i) {
            const RigidActor& actor = *actors[i];
            const TriangleMesh& mesh = *std::get<TriangleMeshGeometry>(shapeOf(&actor)->getGeometry()).mesh;
            const btTransform pose = actor.getBackend().body->getWorldTransform();
            std::vector<btScalar>& out = worldVertices[i - start];
            out.reserve(mesh.getVertices().size() * 3);
            for (const glm::vec3& v : mesh.getVertices()) {
                const btVector3 w = pose * toBt(v);
                out.insert(out.end(), {w.x(), w.y(), w.z()});
            }
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(mesh.getTriangleCount());
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.getIndices().data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(mesh.getVertices().size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(out.data());
            part.m_vertexStride = 3 * sizeof(btScalar);
            combined.addIndexedMesh(part, PHY_INTEGER);
        }
        btBvhTriangleMeshShape all(&combined, true, true);
        btTriangleInfoMap combinedInfo;
        btGenerateInternalEdgeInfo(&all, &combinedInfo);
        for (std::size_t i = start; i < end; ++i)
            shapeOf(actors[i])->getBackend().edgeInfo->clear();
        for (int k = 0; k < combinedInfo.size(); ++k) {
            const int key = combinedInfo.getKeyAtIndex(k).getUid1();
            const std::size_t part = static_cast<std::size_t>(key >> EDGE_INFO_PART_SHIFT);
            const int triangle = key & ((1 << EDGE_INFO_PART_SHIFT) - 1);
            btTriangleInfoMap& target = *shapeOf(actors[start + part])->getBackend().edgeInfo;
            target.insert(triangle, *combinedInfo.getAtIndex(k));
        }
    }
    scene.edgeInfoDirty = false;
}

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

bool passesQueryFilter(const FilterData& shape, const FilterData& query)
{
    const bool anyWord = query.word0 || query.word1 || query.word2 || query.word3;
    if (!anyWord)
        return true;
    return (shape.word0 & query.word0) || (shape.word1 & query.word1) || (shape.word2 & query.word2) ||
           (shape.word3 & query.word3);
}

class RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& filter_)
        : ClosestRayResultCallback(from, to), filter(filter_)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const RigidActor* actor = actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        const PhysicsShape* shape = actor ? shapeOf(actor) : nullptr;
        if (!shape || !(shape->getFlags() & SHAPE_SCENE_QUERY))
            return false;
        const bool isStatic = actor->getType() == ActorType::RigidStatic;
        if ((isStatic && !filter.staticShapes) || (!isStatic && !filter.dynamicShapes))
            return false;
        return passesQueryFilter(shape->getQueryFilterData(), filter.data);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction < m_closestHitFraction)
            faceIndex = result.m_localShapeInfo ? static_cast<uint32_t>(result.m_localShapeInfo->m_triangleIndex)
                                                : 0xFFFFFFFF;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    uint32_t faceIndex = 0xFFFFFFFF;

private:
    QueryFilter filter;
};

// Hits of a swept shape against the objects of some categories only (or one
// object alone), as early as they come; a start already in touch is a hit at 0.
class CategorySweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    CategorySweepCallback(const btCollisionObject* self_, uint32_t categories_, const RigidActor* only_ = nullptr)
        : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), self(self_), categories(categories_),
          only(only_)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self)
            return false;
        const RigidActor* actor = actorOf(object);
        if (only != nullptr)
            return actor == only;
        const PhysicsShape* shape = actor ? shapeOf(actor) : nullptr;
        return shape && (shape->getSimulationFilterData().word0 & categories);
    }

private:
    const btCollisionObject* self;
    uint32_t categories;
    const RigidActor* only;
};

} // namespace

bool PhysicsScene::firstTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to,
                              uint32_t categories, float& fraction) const
{
    return sweepForTouch(body, from, to, categories, nullptr, fraction);
}

bool PhysicsScene::firstTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to,
                              const RigidActor& target, float& fraction) const
{
    return sweepForTouch(body, from, to, 0, &target, fraction);
}

bool PhysicsScene::sweepForTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to,
                                 uint32_t categories, const RigidActor* only, float& fraction) const
{
    const PhysicsShape* shape = shapeOf(&body);
    const auto* capsule = shape ? std::get_if<CapsuleGeometry>(&shape->getGeometry()) : nullptr;
    if (capsule == nullptr)
        return false;
    // The touch found here is the one the rules were told of.
    const btCapsuleShapeX grown = touchCapsule(*capsule);
    const btCollisionObject* self = body.getBackend().body.get();
    const btMatrix3x3 basis = self->getWorldTransform().getBasis();
    const btTransform start(basis, toBt(from));
    const btTransform end(basis, toBt(to));
    CategorySweepCallback callback(self, categories, only);
    // A sweep with no length finds nothing; a tiny one still finds a touch
    // already there.
    btTransform target = end;
    if ((toBt(to) - toBt(from)).length2() < SIMD_EPSILON)
        target.setOrigin(toBt(from) + btVector3(0, SIMD_EPSILON, 0));
    backend->world->convexSweepTest(&grown, start, target, callback);
    if (!callback.hasHit())
        return false;
    fraction = std::clamp(static_cast<float>(callback.m_closestHitFraction), 0.0f, 1.0f);
    return true;
}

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
    b.world->setInternalTickCallback(preTick, &b, true);
    b.overlapFilter = std::make_unique<ShaderOverlapFilter>(b);
    b.world->getPairCache()->setOverlapFilterCallback(b.overlapFilter.get());
    b.gravity = desc.gravity;
    b.filterShader = desc.filterShader;
}

PhysicsScene::~PhysicsScene()
{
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
    b.simulatedTime += dt;
    collectContacts(b);
    reportMissedTouches(b);
    findTouchesAlongMotion(b);
}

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

bool PhysicsScene::raycast(const glm::vec3& origin, const glm::vec3& unitDir, float distance, RaycastHit& hit,
                           const QueryFilter& filter) const
{
    if (!(distance > 0.0f) || !std::isfinite(distance))
        return false;
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + unitDir * distance);
    RayCallback callback(from, to, filter);
    backend->world->rayTest(from, to, callback);
    if (!callback.hasHit())
        return false;
    hit.actor = actorOf(callback.m_collisionObject);
    hit.shape = hit.actor ? shapeOf(hit.actor) : nullptr;
    hit.position = toGlm(callback.m_hitPointWorld);
    hit.normal = toGlm(callback.m_hitNormalWorld);
    hit.distance = callback.m_closestHitFraction * distance;
    hit.faceIndex = callback.faceIndex;
    return true;
}

double PhysicsScene::getSimulatedTime() const
{
    return backend->simulatedTime;
}

} // namespace velorun
