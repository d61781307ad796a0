#pragma once
// One simulated world. simulate(dt) advances it by exactly one step of dt
// seconds (no sub-steps, no fixed step, no clamping; a dt that is not finite
// or is negative steps nothing); fetchResults then delivers the step's
// events to the listener. Actors added to a scene stay in it.
//
// Touches are found where bodies stand when a step begins, so a touch that
// begins during a step is told after the next one. A capsule is also swept
// along each step's motion: static objects stop it there, and a dynamic body
// whose touch it reports, passed through or passing through it between two
// steps' contacts, is told after the next step just the same, with where
// along the motion the touch began (ContactPair::sweptFraction).
#include "PhysicsTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velorun {

class SimulationEventListener;
struct SceneBackend;

class PhysicsScene {
public:
    explicit PhysicsScene(const SceneDesc& desc);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    // False when the actor has no shape or already belongs to a scene.
    bool addActor(RigidActor& actor);

    // Static triangle meshes are smoothed across their seams with each
    // other; that work waits until the next simulate, or is done now by
    // this call (once a whole level is in, so the first frame has no hitch).
    void updateStaticMeshEdges();

    void setSimulationEventCallback(SimulationEventListener* listener);
    SimulationEventListener* getSimulationEventCallback() const;

    glm::vec3 getGravity() const;

    // Steps the world now; events wait for fetchResults.
    void simulate(float dt);
    // Delivers the events of the last simulate. Returns true once they are
    // delivered (the step is already done, so block changes nothing).
    bool fetchResults(bool block = true);

    // The nearest hit along a ray (unitDir normalised) within distance.
    bool raycast(const glm::vec3& origin, const glm::vec3& unitDir, float distance, RaycastHit& hit,
                 const QueryFilter& filter = {}) const;

    // Where along a straight move from `from` to `to` a capsule body (its
    // shape and orientation, centred at the points) first comes within
    // touching distance of an object whose category word holds any of
    // `categories`: the fraction of the move in [0, 1]. False when it never
    // does, or the body is no capsule.
    bool firstTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to, uint32_t categories,
                    float& fraction) const;
    // The same against one object alone, whatever its categories.
    bool firstTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to, const RigidActor& target,
                    float& fraction) const;

    // The scene's dynamic actors, in the order they were added.
    const std::vector<RigidActor*>& getDynamicActors() const;

    // Layer-internal.
    SceneBackend& getBackend() const { return *backend; }

private:
    bool sweepForTouch(const RigidActor& body, const glm::vec3& from, const glm::vec3& to, uint32_t categories,
                       const RigidActor* only, float& fraction) const;

    std::unique_ptr<SceneBackend> backend;
};

} // namespace velorun
