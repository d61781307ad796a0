/*
 * Wraps one Bullet rigid body per actor and keeps mass, damping, lock flags, pending acceleration
 * and a pose revision beside it in the backend. A body starts on an empty placeholder shape;
 * attachShape swaps in the real one before the actor joins a scene and, for a dynamic actor, goes
 * through setMass to derive the inertia. Forces, accelerations and damping are only recorded here,
 * while impulses and velocity setters write to the body at once. Those writes are scaled by the
 * body's lock factors, so locked axes gain no speed.
 */
#include "RigidActor.h"

#include "BulletBackend.h"
#include "PhysicsMaterial.h"
#include "PhysicsScene.h"
#include "RigidDynamic.h"

namespace velorun {

namespace {

// Reads three adjacent lock bits, x first, as a per-axis multiplier: 0 when locked, 1 when free.
// With xBit = 8, flags of 40 (8 + 32) give (0, 1, 0), so each group's x, y and z bits must stay
// consecutive.
btVector3 lockFactor(uint32_t flags, uint32_t xBit)
{
    return btVector3((flags & xBit) ? 0.0f : 1.0f, (flags & (xBit << 1)) ? 0.0f : 1.0f,
                     (flags & (xBit << 2)) ? 0.0f : 1.0f);
}

} // namespace

RigidActor::RigidActor(ActorType type_, const Transform& pose) : type(type_), backend(std::make_unique<ActorBackend>())
{
    // The body keeps only a raw pointer to its shape, so the backend has to own this one.
    backend->placeholder = std::make_unique<btEmptyShape>();
    // Bullet treats a body of mass 0 as static.
    const btScalar mass = type == ActorType::RigidDynamic ? backend->mass : 0.0f;
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, backend->placeholder.get());
    backend->body = std::make_unique<btRigidBody>(info);
    backend->body->setWorldTransform(toBt(pose));
    backend->body->setInterpolationWorldTransform(toBt(pose));
    backend->body->setUserPointer(this);
    if (type == ActorType::RigidDynamic) {
        // Gravity and damping are ours, applied before each step (RigidDynamic.h).
        backend->body->setFlags(backend->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        backend->body->setGravity(btVector3(0, 0, 0));
        backend->body->setDamping(0.0f, 0.0f);
    }
}

RigidActor::~RigidActor() = default;

Transform RigidActor::getGlobalPose() const
{
    const btTransform& t = backend->body->getWorldTransform();
    return Transform{toGlm(t.getOrigin()), toGlm(t.getRotation())};
}

uint32_t RigidActor::getPoseRevision() const
{
    return backend->poseRevision;
}

void RigidActor::setGlobalPose(const Transform& pose, bool autowake)
{
    ++backend->poseRevision;
    btRigidBody& body = *backend->body;
    body.setWorldTransform(toBt(pose));
    body.setInterpolationWorldTransform(toBt(pose));
    if (type == ActorType::RigidDynamic && autowake)
        body.activate(true);
    // The broadphase finds bodies by their stored bounds, which would otherwise still lie at the
    // old pose.
    if (scene)
        scene->getBackend().world->updateSingleAabb(&body);
}

bool RigidActor::attachShape(PhysicsShape& newShape)
{
    // All refusals come before the first write, so a failed attach leaves both the actor and the
    // shape unchanged.
    if (shape || scene || newShape.getActor())
        return false;
    const ShapeGeometry& geometry = newShape.getGeometry();
    const bool concave = std::holds_alternative<TriangleMeshGeometry>(geometry) ||
                         std::holds_alternative<PlaneGeometry>(geometry);
    if (concave && type == ActorType::RigidDynamic)
        return false;

    shape = &newShape;
    newShape.setActor(this);
    btRigidBody& body = *backend->body;
    body.setCollisionShape(newShape.getBackend().shape.get());
    body.setFriction(newShape.getMaterial().dynamicFriction);
    body.setRestitution(newShape.getMaterial().restitution);
    int flags = body.getCollisionFlags();
    if (std::holds_alternative<TriangleMeshGeometry>(geometry))
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK; // internal-edge smoothing
    // Contacts are still detected but push nothing. The trigger flag wins: a shape with both
    // simulation and trigger set gets no response either.
    if (!(newShape.getFlags() & SHAPE_SIMULATION) || (newShape.getFlags() & SHAPE_TRIGGER))
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    // Until now the inertia was zero, which Bullet takes as a body that cannot be turned; the real
    // shape supplies it.
    if (type == ActorType::RigidDynamic)
        static_cast<RigidDynamic*>(this)->setMass(backend->mass);
    return true;
}

std::span<PhysicsShape* const> RigidActor::getShapes() const
{
    if (!shape)
        return {};
    return std::span<PhysicsShape* const>(&shape, 1);
}

RigidDynamic::RigidDynamic(const Transform& pose) : RigidActor(ActorType::RigidDynamic, pose) {}

void RigidDynamic::setMass(float mass)
{
    backend->mass = mass;
    btRigidBody& body = *backend->body;
    btVector3 inertia(0, 0, 0);
    if (shape)
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    // The world-space tensor depends on the local inertia just set and on the current orientation.
    body.updateInertiaTensor();
}

float RigidDynamic::getMass() const
{
    return backend->mass;
}

void RigidDynamic::setLinearVelocity(const glm::vec3& velocity, bool autowake)
{
    btRigidBody& body = *backend->body;
    body.setLinearVelocity(toBt(velocity) * body.getLinearFactor());
    if (autowake)
        body.activate(true);
}

glm::vec3 RigidDynamic::getLinearVelocity() const
{
    return toGlm(backend->body->getLinearVelocity());
}

void RigidDynamic::setAngularVelocity(const glm::vec3& velocity, bool autowake)
{
    btRigidBody& body = *backend->body;
    body.setAngularVelocity(toBt(velocity) * body.getAngularFactor());
    if (autowake)
        body.activate(true);
}

glm::vec3 RigidDynamic::getAngularVelocity() const
{
    return toGlm(backend->body->getAngularVelocity());
}

void RigidDynamic::setLinearDamping(float damping)
{
    // Bullet's own damping stays at 0 from the constructor; setting it here too would slow the
    // body twice.
    backend->linearDamping = damping;
}

float RigidDynamic::getLinearDamping() const
{
    return backend->linearDamping;
}

void RigidDynamic::setAngularDamping(float damping)
{
    backend->angularDamping = damping;
}

float RigidDynamic::getAngularDamping() const
{
    return backend->angularDamping;
}

// Force and Acceleration add up in pendingAcceleration until a step uses them; the other two modes
// change velocity now. With mass 2, a force of 10 adds an acceleration of 5, and an impulse of 10
// adds a speed of 5 at once. A mass of zero or less ignores Force and Impulse, which avoids the
// division.
void RigidDynamic::addForce(const glm::vec3& force, ForceMode mode, bool autowake)
{
    btRigidBody& body = *backend->body;
    const float mass = backend->mass;
    switch (mode) {
    case ForceMode::Force:
        backend->pendingAcceleration += mass > 0.0f ? force / mass : glm::vec3(0.0f);
        break;
    case ForceMode::Acceleration:
        backend->pendingAcceleration += force;
        break;
    case ForceMode::Impulse:
        if (mass > 0.0f)
            body.setLinearVelocity(body.getLinearVelocity() + toBt(force / mass) * body.getLinearFactor());
        break;
    case ForceMode::VelocityChange:
        body.setLinearVelocity(body.getLinearVelocity() + toBt(force) * body.getLinearFactor());
        break;
    }
    if (autowake)
        body.activate(true);
}

void RigidDynamic::setRigidDynamicLockFlag(RigidDynamicLockFlag flag, bool value)
{
    uint32_t& flags = backend->lockFlags;
    flags = value ? (flags | flag) : (flags & ~static_cast<uint32_t>(flag));
    btRigidBody& body = *backend->body;
    body.setLinearFactor(lockFactor(flags, LOCK_LINEAR_X));
    body.setAngularFactor(lockFactor(flags, LOCK_ANGULAR_X));
    // The factors filter only later changes, so speed already held along a newly locked axis must
    // be removed here. Unlocking does not bring it back.
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
}

uint32_t RigidDynamic::getRigidDynamicLockFlags() const
{
    return backend->lockFlags;
}

void RigidDynamic::wakeUp()
{
    backend->body->activate(true);
}

bool RigidDynamic::isSleeping() const
{
    // A body that is merely about to fall asleep still counts as active.
    return !backend->body->isActive();
}

void RigidDynamic::setSleepDisabled(bool disabled)
{
    // Bullet's plain setActivationState refuses to leave DISABLE_DEACTIVATION, so the state has to
    // be forced. Allowing sleep again also leaves the body awake.
    backend->body->forceActivationState(disabled ? DISABLE_DEACTIVATION : ACTIVE_TAG);
}

} // namespace velorun
