#pragma once
// Plain values shared by the physics layer's classes: poses, flags, query and
// contact records, scene and cooking settings. Everything here is our own;
// the Bullet types behind them never leave src/physics.
#include "FilterData.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace velorun {

class CpuDispatcher;
class PhysicsShape;
class RigidActor;

// A rigid pose: rotate by q, then translate by p.
struct Transform {
    glm::vec3 p{0.0f};
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f}; // identity (glm takes w first)
};

enum class ActorType { RigidStatic, RigidDynamic };

// How addForce reads its vector: a force or an acceleration acts over the
// next step; an impulse or a velocity change is applied at once.
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// Rotation and translation locks of a dynamic body.
enum RigidDynamicLockFlag : uint32_t {
    LOCK_LINEAR_X = 1 << 0,
    LOCK_LINEAR_Y = 1 << 1,
    LOCK_LINEAR_Z = 1 << 2,
    LOCK_ANGULAR_X = 1 << 3,
    LOCK_ANGULAR_Y = 1 << 4,
    LOCK_ANGULAR_Z = 1 << 5,
};

// Shape flags. Visualisation is accepted and ignored.
enum ShapeFlag : uint8_t {
    SHAPE_SIMULATION = 1 << 0,
    SHAPE_SCENE_QUERY = 1 << 1,
    SHAPE_TRIGGER = 1 << 2,
    SHAPE_VISUALIZATION = 1 << 3,
};

// Pair flags a filter shader returns. The layer always solves contacts
// discretely; only NOTIFY_TOUCH_FOUND changes what it does.
namespace PairFlag {
constexpr uint32_t SOLVE_CONTACT = 1 << 0;
constexpr uint32_t NOTIFY_TOUCH_FOUND = 1 << 2;
constexpr uint32_t DETECT_DISCRETE_CONTACT = 1 << 10;
constexpr uint32_t CONTACT_DEFAULT = SOLVE_CONTACT | DETECT_DISCRETE_CONTACT; // 0x401
} // namespace PairFlag

// What a filter shader decides about a candidate pair.
enum class FilterFlag { Default, Kill, Suppress };

// Called for each candidate pair of shapes with both simulation filter data;
// writes the pair flags. Must be a pure function of its arguments.
using SimulationFilterShader = FilterFlag (*)(const FilterData& filterData0, const FilterData& filterData1,
                                              uint32_t& pairFlags);

// Which shapes a scene query looks at. A filter with any non-zero word only
// hits shapes whose query filter data shares a set bit with it, word by word.
struct QueryFilter {
    FilterData data;
    bool staticShapes = true;
    bool dynamicShapes = true;
};

struct RaycastHit {
    RigidActor* actor = nullptr;
    PhysicsShape* shape = nullptr;
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    uint32_t faceIndex = 0xFFFFFFFF; // the triangle of a mesh hit, else all ones
};

// Contact events name actors and shapes in one fixed order per pair.
struct ContactPairHeader {
    RigidActor* actors[2] = {nullptr, nullptr};
};

namespace ContactEvent {
constexpr uint32_t TOUCH_FOUND = 1 << 2;
}

struct ContactPair {
    PhysicsShape* shapes[2] = {nullptr, nullptr};
    uint32_t events = 0;
    // A touch the step's contacts could not see, found along the motion of
    // the step before (a fast body passed through or by the other one): how
    // far into that step's motion it began, in [0, 1]. Negative for a touch
    // the contacts found.
    float sweptFraction = -1.0f;
};

struct TriggerPair {
    PhysicsShape* triggerShape = nullptr;
    RigidActor* triggerActor = nullptr;
    PhysicsShape* otherShape = nullptr;
    RigidActor* otherActor = nullptr;
};

// The scale the world is authored in: typical object size and speed.
struct TolerancesScale {
    float length = 1.0f;
    float speed = 10.0f;
};

struct SceneDesc {
    explicit SceneDesc(const TolerancesScale& scale_) : scale(scale_) {}
    TolerancesScale scale;
    glm::vec3 gravity{0.0f}; // units/s^2
    CpuDispatcher* cpuDispatcher = nullptr;
    SimulationFilterShader filterShader = nullptr; // null: every pair collides, nothing is reported
};

struct CookingParams {
    explicit CookingParams(const TolerancesScale& scale_) : scale(scale_) {}
    TolerancesScale scale;
    // Most hull vertices a convex mesh may keep.
    uint32_t convexVertexLimit = 255;
};

// The plane n . x + d = 0; its solid side lies against n.
struct Plane {
    glm::vec3 n{0.0f, 1.0f, 0.0f};
    float d = 0.0f;
};

} // namespace velorun
