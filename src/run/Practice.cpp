/*
 * Copies the player's body motion and controller flags into a PracticeState and writes them back,
 * so a field added to one direction needs adding to the other.
 */
#include "run/Practice.h"

#include "physics/Player.h"
#include "physics/RigidDynamic.h"

namespace velorun {

namespace {

// The cast is unchecked: the player's actor must be a RigidDynamic.
RigidDynamic& bodyOf(const World& world)
{
    return *static_cast<RigidDynamic*>(world.player->getActor());
}

} // namespace

PracticeState savePractice(const World& world, ViewAngles view)
{
    const RigidDynamic& body = bodyOf(world);
    const Player& player = *world.player;
    PracticeState state;
    state.pose = body.getGlobalPose();
    state.velocity = body.getLinearVelocity();
    state.angularVelocity = body.getAngularVelocity();
    state.view = view;
    state.grounded = player.grounded;
    state.leavingGround = player.leavingGround;
    state.jumpRequested = player.jumpRequested;
    return state;
}

// Leaves state.view unapplied; the session hands the restored view to the caller's mouse look
// through takeRestoredView.
void restorePractice(const World& world, const PracticeState& state)
{
    RigidDynamic& body = bodyOf(world);
    Player& player = *world.player;
    body.setGlobalPose(state.pose);
    body.setLinearVelocity(state.velocity);
    body.setAngularVelocity(state.angularVelocity);
    player.setPosition(state.pose.p);
    player.skipInterpolation();
    // Overwrites what the controller holds now: a jump pending at the save is pending again after
    // each restore.
    player.grounded = state.grounded;
    player.leavingGround = state.leavingGround;
    player.jumpRequested = state.jumpRequested;
    // A death in the same tick has already sent the body back: nothing waits.
    player.respawnRequested = false;
}

} // namespace velorun
