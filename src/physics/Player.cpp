/*
 * Moves the player's dynamic body from a stored command by setting its velocity, damping and
 * impulses. setCommand must run before the physics step, since it samples the fall speed that the
 * step's contacts may remove; onUpdate runs after it, probes the ground and compares the result
 * with the previous run's to find landings. A death only raises a request that the next onUpdate
 * carries out. Events gather across runs until takeEvents hands them over.
 */
#include "Player.h"

#include "PhysicsEngine.h"
#include "RigidDynamic.h"
#include "framework/Clock.h"
#include "framework/SameMath.h"
#include "scene/FPCamera.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace velorun {

Player::Player(RigidActor* actor_, FPCamera* camera_) : PhysicsNode(actor_), camera(camera_)
{
    cameraOffset.name = "cameraOffset";
    cameraOffset.setPosition(glm::vec3(0.0f, -PLAYER_CAMERA_HEIGHT, 0.0f));
    addChild(&cameraOffset);
    cameraOffset.addChild(camera);
}

void Player::setCommand(const TickCommand& next)
{
    command = next;
    // Only ever set here: a later command without a press must not cancel a jump still waiting for
    // the ground.
    if (command.jumpPressed)
        jumpRequested = true;
    if (actor->getType() == ActorType::RigidDynamic)
        fallSpeedBefore = static_cast<RigidDynamic*>(actor)->getLinearVelocity().y;
}

void Player::keyCallback(int key, int, int action, int)
{
    if (action == GLFW_PRESS && key == GLFW_KEY_F12 && cheatEnabled) {
        std::cout << "Toggled debug mode!" << std::endl;
        debugMode = !debugMode;
    }
}

PlayerEvents Player::takeEvents()
{
    // Emptying the record also clears died, which holds back the landing event in onUpdate until
    // then.
    return std::exchange(events, PlayerEvents{});
}

void Player::forgetMotion()
{
    // Moves the node only; the body follows in placeAtRespawn.
    setPosition(respawnPosition);
    jumpRequested = false;
    leavingGround = false;
    moveDirection = glm::vec3(0.0f);
}

void Player::placeAtRespawn(RigidDynamic& body)
{
    // Keeps the body's rotation, and only the linear velocity is zeroed.
    body.setGlobalPose(Transform{respawnPosition, body.getGlobalPose().q});
    body.setLinearVelocity(glm::vec3(0.0f));
    skipInterpolation();
}

void Player::die()
{
    forgetMotion();
    respawnRequested = true;
    events.died = true;
}

void Player::respawnNow()
{
    if (actor->getType() != ActorType::RigidDynamic)
        return;
    forgetMotion();
    // Drops a pending death's request, or the next onUpdate would place the body a second time.
    respawnRequested = false;
    placeAtRespawn(*static_cast<RigidDynamic*>(actor));
}

void Player::onUpdate(float dt)
{
    if (actor->getType() != ActorType::RigidDynamic) {
        std::cerr << "Player actor is not of type eRIGID_DYNAMIC" << std::endl;
        return;
    }
    auto* body = static_cast<RigidDynamic*>(actor);

    // Comes before the ground probe, so the probe starts from the respawn position.
    if (respawnRequested) {
        respawnRequested = false;
        placeAtRespawn(*body);
    }

    const float step = usableStep(dt);
    const SameQuat view = sameViewRotation(command.yaw, command.pitch);
    const glm::quat q(view.w, view.x, view.y, view.z);
    // Up is -y. Neither strafe nor level forward is normalised here: only
    // their sum is, below.
    const glm::vec3 forward = q * glm::vec3(0.0f, 0.0f, -1.0f);
    // Both vectors are horizontal and shrink equally as the view tilts: forward (0, 0.6, -0.8)
    // gives strafe (-0.8, 0, 0) and levelForward (0, 0, -0.8), so diagonals keep their angle.
    const glm::vec3 strafe = glm::cross(forward, glm::vec3(0.0f, -1.0f, 0.0f));
    const glm::vec3 levelForward = glm::cross(glm::vec3(0.0f, -1.0f, 0.0f), strafe);

    QueryFilter probeFilter;
    probeFilter.data = FilterData{PLAYER_GROUND_PROBE_FILTER, 0, 0, 0};
    RaycastHit hit;
    const PhysicsScene* scene = body->getScene();
    bool onGround = scene && scene->raycast(body->getGlobalPose().p, glm::vec3(0.0f, 1.0f, 0.0f),
                                            PLAYER_GROUND_PROBE, hit, probeFilter);
    if (leavingGround) {
        // +y is down: a body still moving up has not come back down yet.
        if (!onGround || body->getLinearVelocity().y >= 0.0f)
            leavingGround = false;
        else
            onGround = false;
    }
    // A respawn may put the body on the ground: that is no landing.
    if (onGround && !grounded && !events.died) {
        events.landed = true;
        // Keeps the hardest landing until the events are taken: 6 then 4 stays 6. A rising body
        // counts as 0.
        events.landingSpeed = std::max(events.landingSpeed, std::max(0.0f, fallSpeedBefore));
    }
    grounded = onGround;

    moveDirection = glm::vec3(0.0f);
    if (debugMode && command.forward)
        moveDirection += levelForward;
    if (debugMode && command.back)
        moveDirection -= levelForward;
    if (command.strafeLeft)
        moveDirection -= strafe;
    if (command.strafeRight)
        moveDirection += strafe;

    // A jump asked for in the air waits for the ground.
    if (jumpRequested && onGround) {
        jumpRequested = false;
        // Landing, the body can still carry the fall that the step's sweep
        // let it make onto the ground; the impulse would only cancel it and
        // the jump be lost on the ground.
        if (landBeforeNextJump) {
            glm::vec3 velocity = body->getLinearVelocity();
            if (velocity.y > 0.0f) {
                // With mass 1 and a fall of 5, the impulse of 15 would otherwise leave only 10
                // upwards.
                velocity.y = 0.0f;
                body->setLinearVelocity(velocity);
            }
        }
        body->addForce(glm::vec3(0.0f, -PLAYER_JUMP_IMPULSE, 0.0f), ForceMode::Impulse);
        // Keeps the brake below off the jump; grounded still holds what the probe found.
        onGround = false;
        leavingGround = landBeforeNextJump;
        events.jumped = true;
    }
    if (debugMode && command.jumpHeld)
        body->addForce(glm::vec3(0.0f, -PLAYER_FLY_IMPULSE, 0.0f), ForceMode::Impulse);

    // Opposite keys cancel to exactly zero, which must not be divided by.
    if (!(moveDirection.x == 0.0f && moveDirection.y == 0.0f && moveDirection.z == 0.0f))
        moveDirection *= 1.0f / std::sqrt(glm::dot(moveDirection, moveDirection));

    if (onGround && moveDirection.x == 0.0f && moveDirection.z == 0.0f) {
        body->setLinearDamping(PLAYER_BRAKE_DAMPING);
        return;
    }
    // Damping persists on the body, so an earlier brake has to be lifted here.
    body->setLinearDamping(0.0f);
    body->addForce(glm::vec3(moveDirection.x * PLAYER_ACCELERATION * step, 0.0f,
                             moveDirection.z * PLAYER_ACCELERATION * step),
                   ForceMode::VelocityChange);
}

} // namespace velorun
