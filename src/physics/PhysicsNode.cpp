#include "PhysicsNode.h"

#include "RigidDynamic.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace velorun {

namespace {

// Bodies stand up by a quarter turn about +z (a capsule's axis is its local
// x); the node undoes that turn so a standing body reads as unrotated.
constexpr float EIGHTH_TURN = 0.7853982f; // radians, half the angle of the quarter turn
const glm::quat BODY_TO_NODE(std::cos(EIGHTH_TURN), 0.0f, 0.0f, -std::sin(EIGHTH_TURN));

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
        }
        if (!showsPose || !body->isSleeping() || body->getPoseRevision() != shownRevision) {
            const Transform pose = body->getGlobalPose();
            setPosition(pose.p);
            setRotation(pose.q * BODY_TO_NODE);
            shownRevision = body->getPoseRevision();
            showsPose = true;
        }
    }
    GameNode::update(dt);
}

} // namespace velorun
