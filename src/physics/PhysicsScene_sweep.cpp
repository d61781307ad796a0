#include "PhysicsScene_local.h"

#include "TriangleMesh.h"

#include <algorithm>

namespace velorun::physics_scene {

namespace {

// Motion into a surface that the discrete contact solver can still undo; the
// sweep only steps in beyond it, so resting contacts keep their weight (and
// with it their friction).
constexpr btScalar SWEEP_ALLOWED_PENETRATION = 0.05f; // units
constexpr int SWEEP_ITERATIONS = 3;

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

} // namespace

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

} // namespace velorun::physics_scene
