#pragma once
// The player: a PhysicsNode on a dynamic capsule that turns the tick's command
// (TickCommand: keys and view) into motion once per tick, after the physics
// step, probing the ground in its own body's scene, and tells what it did as
// events (PlayerEvents) where it happens. In normal play the only
// horizontal input is strafing (A, D) relative to the view, plus jumping;
// W, S and flying exist only in debug mode, which F12 toggles when the game
// runs with cheats. Everything the controller applies acts in the next step.
// Below it hangs the camera rig: "cameraOffset" 0.85 above the body's centre,
// and under that the camera.
#include "PhysicsNode.h"
#include "TickCommand.h"
#include "scene/KeyCallbackable.h"
#include "scene/GameNode.h"

#include <glm/glm.hpp>

namespace velorun {

class FPCamera;
class RigidDynamic;

constexpr float PLAYER_JUMP_IMPULSE = 15.0f;      // mass * units/s, up
constexpr float PLAYER_FLY_IMPULSE = 1.0f;        // mass * units/s per tick held, up (debug)
constexpr float PLAYER_ACCELERATION = 100.0f;     // units/s^2 along the input direction
constexpr float PLAYER_BRAKE_DAMPING = 20.0f;     // per second, grounded without input
constexpr float PLAYER_GROUND_PROBE = 1.0f;       // units down from the centre (0.1 past the capsule)
constexpr float PLAYER_CAMERA_HEIGHT = 0.85f;     // units above the centre
const glm::vec3 PLAYER_RESPAWN_POSITION{0.0f, 0.0f, 0.0f};
// Every category but the player's own, so the probe never hits the player.
constexpr uint32_t PLAYER_GROUND_PROBE_FILTER = 0xFFFFFFFE;

class Player final : public PhysicsNode, public KeyCallbackable {
public:
    Player(RigidActor* actor, FPCamera* camera);

    bool jumpRequested = false;
    bool respawnRequested = false;
    FPCamera* camera;
    glm::vec3 moveDirection{0.0f};
    bool debugMode = false;
    bool cheatEnabled = false;
    // What the last controller run's ground probe found (before any jump).
    bool grounded = false;
    // Jumps as the fixed tick plays them. A jump leaves the ground at its
    // full speed: a fall the body still carries as it lands is stopped
    // first, or the impulse only cancels it. After a jump the body is not
    // grounded again until it has landed: it has left the probe's reach, or
    // stopped rising; without that a short step finds the ground still
    // under a body that has just jumped, a second press stacks another
    // impulse, and the brake acts on a rising body. Off for worlds that
    // replay runs of the old variable frame step, recorded without either.
    bool landBeforeNextJump = false;
    bool leavingGround = false;
    // Where a death sends the body: the origin until the run reaches a
    // checkpoint, then the last one reached.
    glm::vec3 respawnPosition = PLAYER_RESPAWN_POSITION;

    // The tick's command, before its physics step: a jump press waits for the
    // ground from now on (a death in the step drops it); the controller below
    // moves by the rest.
    void setCommand(const TickCommand& next);
    // F12 press toggles debug mode with cheats.
    void keyCallback(int key, int scancode, int action, int mods) override;
    // Sends the player back to respawnPosition at the next controller run.
    void die();
    // Puts the body on respawnPosition at once, at rest, as a death's
    // respawn does but with no death (a restart at the last checkpoint).
    void respawnNow();
    // The controller.
    void onUpdate(float dt) override;
    // What the player did since the last call.
    PlayerEvents takeEvents();

private:
    // What a respawn clears: nothing of the motion before it carries on.
    void forgetMotion();
    void placeAtRespawn(RigidDynamic& body);

    PlainNode cameraOffset;
    TickCommand command;
    PlayerEvents events;
    float fallSpeedBefore = 0.0f; // units/s down as the tick's step began
};

} // namespace velorun
