#pragma once
// A simulated body. Each step applies, in this order: the scene's gravity and
// any force added since the last step, then damping as v *= max(0, 1 - c*dt),
// then contacts. Impulses and velocity changes act at once and wake the body.
// Capsules are swept along their motion before each step so that no speed or
// step length carries them through thin static geometry.
#include "RigidActor.h"

namespace velorun {

class RigidDynamic final : public RigidActor {
public:
    explicit RigidDynamic(const Transform& pose);

    // Mass in mass units; the inertia follows from the attached shape.
    void setMass(float mass);
    float getMass() const;

    void setLinearVelocity(const glm::vec3& velocity, bool autowake = true);
    glm::vec3 getLinearVelocity() const;
    void setAngularVelocity(const glm::vec3& velocity, bool autowake = true);
    glm::vec3 getAngularVelocity() const;

    // Per second; 0 is none, 1/dt stops the body in one step.
    void setLinearDamping(float damping);
    float getLinearDamping() const;
    void setAngularDamping(float damping);
    float getAngularDamping() const;

    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force, bool autowake = true);

    void setRigidDynamicLockFlag(RigidDynamicLockFlag flag, bool value);
    uint32_t getRigidDynamicLockFlags() const;

    void wakeUp();
    bool isSleeping() const;
    // Never put to sleep (the player).
    void setSleepDisabled(bool disabled);
};

} // namespace velorun
