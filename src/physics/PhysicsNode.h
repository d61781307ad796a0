#pragma once
// A scene node bound to one physics actor. After each physics step, a node
// whose actor is dynamic copies the actor's pose into its own position and
// rotation, so its children (a drawable, the player's camera rig) follow the
// body. A static actor is never read back. The actor's user data points back
// here, so contact events holding only a shape can reach the node.
#include "scene/GameNode.h"

#include <glm/glm.hpp>

namespace velorun {

class RigidActor;

class PhysicsNode : public GameNode {
public:
    // The actor must already have its starting pose: that position is where
    // requestReset puts it back.
    explicit PhysicsNode(RigidActor* actor);
    // Virtual because a restart destroys the level's nodes, and the player
    // is a PhysicsNode too.
    virtual ~PhysicsNode() = default;

    RigidActor* getActor() const { return actor; }
    // Puts a dynamic body back at its start, unturned and still, at the next
    // update. A static body ignores it.
    void requestReset() { resetRequested = true; }

    void update(float dt) override;

    // A dynamic node drawn between the body's poses after the last two
    // updates (ticks): alpha 0 shows the earlier, 1 the later. The next
    // update puts the node back on its body.
    void showBetweenTicks(float alpha);
    // The body was moved rather than carried (a respawn): its next pose is
    // not reached by a path from the one before.
    void skipInterpolation() { snapNext = true; }

    RigidActor* actor;
    glm::vec3 startPosition;
    bool resetRequested = false;

private:
    // The pose shown is the body's as of this revision; a level's resting
    // bodies are not read back every frame.
    uint32_t shownRevision = 0;
    bool showsPose = false;
    glm::vec3 tickPosition{0.0f};
    glm::quat tickRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 previousTickPosition{0.0f};
    glm::quat previousTickRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool snapNext = true;
};

} // namespace velorun
