#pragma once
// Layer-internal: what the files of PhysicsScene share. The scene is one
// class split by concern: the step inside Bullet's globals (PhysicsScene.cpp),
// the pre-tick sweep (_sweep), the edges smoothed across meshes (_edges), the
// contact events (_contacts) and the queries (_queries).
#include "BulletBackend.h"
#include "PhysicsShape.h"

namespace velorun::physics_scene {

// A manifold point this close counts as touching. Exactly 0 flickers: a
// body coming to rest crosses it several times and reports one landing many
// times over.
constexpr btScalar TOUCH_DISTANCE = 0.01f; // units

inline bool canCollide(const PhysicsShape* a, const PhysicsShape* b, SimulationFilterShader shader)
{
    if (!a || !b)
        return false;
    if (!shader)
        return true;
    uint32_t pairFlags = 0;
    return shader(a->getSimulationFilterData(), b->getSimulationFilterData(), pairFlags) == FilterFlag::Default;
}

// A capsule grown by the distance at which contacts count as touching, so a
// touch a sweep of it finds is one the contacts would have found.
inline btCapsuleShapeX touchCapsule(const CapsuleGeometry& capsule)
{
    return btCapsuleShapeX(capsule.radius + TOUCH_DISTANCE, 2.0f * capsule.halfHeight);
}

// Bullet's internal tick callback: our gravity, damping and forces, then the
// capsules' sweep, before each step.
void preTick(btDynamicsWorld* world, btScalar dt);

// Bullet's contact-added callback: contacts on a static mesh follow its
// smoothed edges.
bool smoothInternalEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int partId0, int index0,
                         const btCollisionObjectWrapper* wrap1, int partId1, int index1);
void rebuildEdgeInfo(SceneBackend& scene);

void collectContacts(SceneBackend& scene);
void reportMissedTouches(SceneBackend& scene);
void findTouchesAlongMotion(SceneBackend& scene);

} // namespace velorun::physics_scene
