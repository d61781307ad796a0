#include "PhysicsNode.h"

#include "RigidDynamic.h"
#include "StartupBodies.h"


#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace velorun {

namespace {

// Bodies stand up by a quarter turn about +z (a capsule's axis is its local
// x); the node undoes that turn so a standing body reads as unrotated.
const glm::quat BODY_TO_NODE(standingRotation().w, 0.0f, 0.0f, -standingRotation().z);

} // namespace

PhysicsNode::PhysicsNode(RigidActor* actor_) : actor(actor_), startPosition(actor_->getGlobalPose().p)
{
    actor->userData = this;
}

void PhysicsNode::update(float dt)
{
    if (actor->getType() == ActorType::RigidDynamic) {
        auto* body = static_cast<RigidDynamic*>(actor);
        if (resetRequested) {
            resetRequested = false;
            body->setGlobalPose(Transform{startPosition, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
            body->setLinearVelocity(glm::vec3(0.0f));
            snapNext = true;
        }
        previousTickPosition = tickPosition;
        previousTickRotation = tickRotation;
        if (!showsPose || !body->isSleeping() || body->getPoseRevision() != shownRevision) {
            const Transform pose = body->getGlobalPose();
            tickPosition = pose.p;
            tickRotation = pose.q * BODY_TO_NODE;
            shownRevision = body->getPoseRevision();
            showsPose = true;
        }
        if (snapNext) {
            previousTickPosition = tickPosition;
            previousTickRotation = tickRotation;
            snapNext = false;
        }
        // Also undoes a pose drawn between ticks.
        setPosition(tickPosition);
        setRotation(tickRotation);
    }
    GameNode::update(dt);
}

void PhysicsNode::showBetweenTicks(float alpha)
{
    if (actor->getType() != ActorType::RigidDynamic || !showsPose)
        return;
    // A body at rest stays exactly where it is: a blend of two equal poses
    // need not give the pose back bit for bit.
    if (previousTickPosition == tickPosition && previousTickRotation == tickRotation) {
        setPosition(tickPosition);
        setRotation(tickRotation);
        return;
    }
    setPosition(glm::mix(previousTickPosition, tickPosition, alpha));
    setRotation(glm::slerp(previousTickRotation, tickRotation, alpha));
}

} // namespace velorun
