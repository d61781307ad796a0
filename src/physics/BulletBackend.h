#pragma once
// Layer-internal: the Bullet objects behind our physics types. Included only
// by the layer's own .cpp files.
#include "PhysicsShape.h"
#include "PhysicsTypes.h"
#include "RigidActor.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <memory>
#include <set>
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
};

using ActorPair = std::pair<RigidActor*, RigidActor*>;

struct PendingContact {
    ContactPairHeader header;
    ContactPair pair;
};

struct SceneBackend {
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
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
    bool edgeInfoDirty = false;

    std::set<ActorPair> touchingPairs; // pairs touching at the end of the last step
    std::vector<PendingContact> pendingContacts;
    double simulatedTime = 0.0;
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
