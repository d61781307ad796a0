#pragma once
// Layer-internal: the Bullet objects behind our physics types. Included only
// by the layer's own .cpp files.
#include "PhysicsShape.h"
#include "PhysicsTypes.h"
#include "RigidActor.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velorun {

class SimulationEventListener;

inline btVector3 toBt(const glm::vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 toGlm(const btVector3& v)
{
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(const glm::quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat toGlm(const btQuaternion& q)
{
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform toBt(const Transform& t)
{
    return btTransform(toBt(t.q), toBt(t.p));
}

struct ShapeBackend {
    std::unique_ptr<btCollisionShape> shape;
    // Triangle meshes only: the mesh view Bullet reads and the edge info that
    // smooths contacts on shared edges.
    std::unique_ptr<btTriangleIndexVertexArray> meshView;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    bool isCapsule = false;
};

struct ActorBackend {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btEmptyShape> placeholder; // until a shape is attached
    // Dynamic state kept by us rather than by Bullet (see RigidDynamic.h).
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    glm::vec3 pendingAcceleration{0.0f}; // from forces and accelerations, applied next step
    uint32_t lockFlags = 0;
    uint32_t poseRevision = 0; // see RigidActor::getPoseRevision
    btTransform stepStart = btTransform::getIdentity(); // dynamic bodies: the pose the last step began from
};

using ActorPair = std::pair<RigidActor*, RigidActor*>;

struct ActorPairHash {
    std::size_t operator()(const ActorPair& pair) const
    {
        const std::size_t a = std::hash<const void*>()(pair.first);
        return a ^ (std::hash<const void*>()(pair.second) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

// Notes which bodies' contact manifolds may have changed since the touching
// pairs were last collected: both bodies of a pair Bullet collides (only
// pairs with an awake body are collided), and of a manifold made, emptied or
// dropped. A manifold between two unmarked bodies is exactly as it was, so
// the collection can skip it. The mark is the collection's generation in the
// body's second user index, which nothing else of ours or Bullet's uses.
class ContactDispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsCollision(body0, body1))
            return false;
        mark(body0, body1);
        return true;
    }
    btPersistentManifold* getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        mark(body0, body1);
        return btCollisionDispatcher::getNewManifold(body0, body1);
    }
    void clearManifold(btPersistentManifold* manifold) override
    {
        mark(manifold->getBody0(), manifold->getBody1());
        btCollisionDispatcher::clearManifold(manifold);
    }
    void releaseManifold(btPersistentManifold* manifold) override
    {
        mark(manifold->getBody0(), manifold->getBody1());
        releasedPairs.emplace_back(static_cast<RigidActor*>(manifold->getBody0()->getUserPointer()),
                                   static_cast<RigidActor*>(manifold->getBody1()->getUserPointer()));
        btCollisionDispatcher::releaseManifold(manifold);
    }

    uint32_t getGeneration() const { return generation; }
    bool isMarked(const btCollisionObject* body) const { return body->getUserIndex2() == static_cast<int>(generation); }
    // The next collection's marks start afresh.
    void nextGeneration()
    {
        ++generation;
        releasedPairs.clear();
    }

    // Both bodies of every manifold dropped since the last collection.
    std::vector<ActorPair> releasedPairs;

private:
    void mark(const btCollisionObject* body0, const btCollisionObject* body1)
    {
        // Bullet hands out const bodies; the mark is bookkeeping beside them.
        const_cast<btCollisionObject*>(body0)->setUserIndex2(static_cast<int>(generation));
        const_cast<btCollisionObject*>(body1)->setUserIndex2(static_cast<int>(generation));
    }

    uint32_t generation = 0;
};

struct PendingContact {
    ContactPairHeader header;
    ContactPair pair;
};

// A capsule's sweep found it touching another body during a step, the two
// apart when the step began.
struct SweptTouch {
    RigidActor* capsule;
    RigidActor* other;
    float fraction; // of the step's motion
};

struct SceneBackend {
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<ContactDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> overlapFilter;

    glm::vec3 gravity{0.0f};
    SimulationFilterShader filterShader = nullptr;
    SimulationEventListener* listener = nullptr;

    std::vector<RigidActor*> actors;
    std::vector<RigidActor*> dynamicActors;
    std::vector<RigidActor*> staticMeshActors;
    std::vector<RigidActor*> capsuleActors; // dynamic ones, swept each step
    bool edgeInfoDirty = false;

    // Pairs touching at the end of the last step, each with the generation
    // of the collection that last found it touching.
    std::unordered_map<ActorPair, uint32_t, ActorPairHash> touchingPairs;
    std::vector<ActorPair> untouchedPairs; // scratch of collectContacts
    std::vector<PendingContact> pendingContacts;
    // Found along the last step's motion, reported after the next step's
    // contacts unless those find the pair touching.
    std::vector<SweptTouch> sweptTouches;
};

// Both actors of a Bullet collision object pair (null for foreign objects).
inline RigidActor* actorOf(const btCollisionObject* object)
{
    return object ? static_cast<RigidActor*>(object->getUserPointer()) : nullptr;
}

inline PhysicsShape* shapeOf(const RigidActor* actor)
{
    const auto shapes = actor->getShapes();
    return shapes.empty() ? nullptr : shapes.front();
}

} // namespace velorun
