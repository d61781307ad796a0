#pragma once
// A body in a physics scene, static or dynamic, with one shape. Its pose is a
// Transform; its user data is free for the game (the game points it at the
// PhysicsNode bound to the actor). Made by Physics, owned by Physics.
#include "PhysicsTypes.h"

#include <memory>
#include <span>

namespace velorun {

class PhysicsScene;
struct ActorBackend;

class RigidActor {
public:
    RigidActor(const RigidActor&) = delete;
    RigidActor& operator=(const RigidActor&) = delete;

    ActorType getType() const { return type; }
    Transform getGlobalPose() const;
    // Moves the actor at once; a dynamic actor is woken when autowake holds.
    void setGlobalPose(const Transform& pose, bool autowake = true);
    // Changes whenever the pose may have changed: it was set, or the body
    // was awake for a step. A body that moved in a step is still awake when
    // the step ends, so a sleeping body whose revision is unchanged is where
    // it was.
    uint32_t getPoseRevision() const;

    // One shape per actor: false when one is attached already, or when the
    // geometry cannot belong to this kind of actor (a triangle mesh on a
    // dynamic actor).
    bool attachShape(PhysicsShape& shape);
    std::span<PhysicsShape* const> getShapes() const;

    // The scene it was added to, or null.
    PhysicsScene* getScene() const { return scene; }

    void* userData = nullptr;

    // Layer-internal.
    ActorBackend& getBackend() const { return *backend; }
    void setScene(PhysicsScene* owner) { scene = owner; }

protected:
    RigidActor(ActorType type, const Transform& pose);
    ~RigidActor();

    ActorType type;
    PhysicsShape* shape = nullptr;
    PhysicsScene* scene = nullptr;
    std::unique_ptr<ActorBackend> backend;
};

} // namespace velorun
