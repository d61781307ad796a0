/*
 * Builds the player's capsule and the death plane through the engine's Physics, which must already
 * exist because it is dereferenced unchecked. Each body gets its filter data before addActor puts
 * it into the scene. The same data goes into the simulation and query slots, and the contact rules
 * read the query one.
 */
#include "StartupBodies.h"

#include "FilterData.h"
#include "PhysicsEngine.h"
#include "PhysicsShape.h"
#include "RigidDynamic.h"
#include "RigidStatic.h"
#include "framework/SameMath.h"

#include <cmath>

namespace velorun {

glm::quat standingRotation()
{
    // A quaternion holds the cosine and sine of half the angle: w and z are both about 0.7071,
    // which turns (1, 0, 0) into (0, 1, 0).
    constexpr float EIGHTH_TURN = 0.7853982f; // radians, half the angle of the quarter turn
    return glm::quat(sameCos(EIGHTH_TURN), 0.0f, 0.0f, sameSin(EIGHTH_TURN));
}

RigidDynamic* createPlayerActor(PhysicsEngine& engine)
{
    Physics& physics = *engine.physics;
    PhysicsMaterial* material = physics.createMaterial(0.0f, 0.0f, 0.0f);
    PhysicsShape* shape = physics.createShape(CapsuleGeometry{PLAYER_RADIUS, PLAYER_HALF_HEIGHT}, *material, false,
                                              SHAPE_SIMULATION | SHAPE_SCENE_QUERY | SHAPE_VISUALIZATION);
    shape->setSimulationFilterData(PLAYER_FILTER_DATA);
    shape->setQueryFilterData(PLAYER_FILTER_DATA);

    RigidDynamic* actor = physics.createRigidDynamic(Transform{});
    actor->attachShape(*shape);
    actor->setGlobalPose(Transform{PLAYER_START_POSITION, standingRotation()});
    actor->wakeUp();
    actor->setMass(PLAYER_MASS);
    actor->setRigidDynamicLockFlag(LOCK_ANGULAR_X, true);
    actor->setRigidDynamicLockFlag(LOCK_ANGULAR_Y, true);
    actor->setRigidDynamicLockFlag(LOCK_ANGULAR_Z, true);
    // The player must react to keys at any moment, resting or not.
    actor->setSleepDisabled(true);
    engine.addActor(actor);
    return actor;
}

RigidStatic* createDeathPlane(PhysicsEngine& engine)
{
    Physics& physics = *engine.physics;
    PhysicsMaterial* material = physics.createMaterial(1.0f, 1.0f, 0.0f);
    // The plane is where normal · p + distance = 0: -y + 10 = 0 gives y = 10. The start position,
    // y = -10, gives 20, on the positive side.
    RigidStatic* plane = physics.createPlane(Plane{glm::vec3(0.0f, -1.0f, 0.0f), DEATH_PLANE_HEIGHT}, *material);
    // The plane arrives with its shape already attached, so the filter data is set on that one.
    PhysicsShape* shape = plane->getShapes().front();
    shape->setSimulationFilterData(DEATH_PLANE_FILTER_DATA);
    shape->setQueryFilterData(DEATH_PLANE_FILTER_DATA);
    engine.addActor(plane);
    return plane;
}

} // namespace velorun
