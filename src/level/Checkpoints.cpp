/*
 * Turns flagged level objects into respawn points. Each one's mesh vertices are carried into world
 * space to get a box, the respawn is set over that box, and the route is looked up once, after the
 * objects are gathered, to give every checkpoint its yaw. The actors are held as borrowed
 * pointers, so a list is only usable while the level's actors live.
 */
#include "Checkpoints.h"

#include "framework/SameMath.h"
#include "level/ObjectMetadata.h"
#include "level/Route.h"
#include "physics/ConvexMesh.h"
#include "physics/PhysicsNode.h"
#include "physics/PhysicsShape.h"
#include "physics/RigidActor.h"
#include "physics/TriangleMesh.h"
#include "scene/GameNode.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

namespace velorun {

namespace {

constexpr const char* METADATA_SEPARATOR = "||";

// Points at the mesh's own vertex list, in the shape's local space, instead of copying it; the
// result is null for other geometry and for a geometry that holds no mesh.
const std::vector<glm::vec3>* meshVertices(const PhysicsShape& shape)
{
    const ShapeGeometry& geometry = shape.getGeometry();
    if (const auto* triangles = std::get_if<TriangleMeshGeometry>(&geometry); triangles && triangles->mesh)
        return &triangles->mesh->getVertices();
    if (const auto* hull = std::get_if<ConvexMeshGeometry>(&geometry); hull && hull->mesh)
        return &hull->mesh->getVertices();
    return nullptr;
}

float distanceToSegment(const glm::vec3& point, const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 along = b - a;
    const float length2 = glm::dot(along, along);
    // Clamping keeps the nearest point between a and b, and a zero-length segment takes t = 0
    // rather than dividing by zero. With a = (0, 0, 0), b = (10, 0, 0) and point = (15, 0, 0), t
    // is 1.5, clamped to 1, and the distance is 5.
    const float t = length2 > 0.0f ? glm::clamp(glm::dot(point - a, along) / length2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(point, a + t * along);
}

} // namespace

std::optional<Bounds> actorBounds(const RigidActor& actor)
{
    const auto shapes = actor.getShapes();
    // Only the first shape is measured; further shapes would not widen the box.
    const std::vector<glm::vec3>* vertices = shapes.empty() ? nullptr : meshVertices(*shapes.front());
    if (vertices == nullptr || vertices->empty())
        return std::nullopt;
    const Transform pose = actor.getGlobalPose();
    // Starts inside out, so the first vertex replaces both corners. This relies on the empty list
    // having been turned away above.
    Bounds bounds{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(std::numeric_limits<float>::lowest())};
    for (const glm::vec3& vertex : *vertices) {
        // Each vertex is rotated, not just the corners of a local box, which keeps the box tight
        // around a turned object.
        const glm::vec3 world = pose.q * vertex + pose.p;
        bounds.min = glm::min(bounds.min, world);
        bounds.max = glm::max(bounds.max, world);
    }
    return bounds;
}

glm::vec3 standingOnTop(const Bounds& bounds)
{
    const glm::vec3 centre = 0.5f * (bounds.min + bounds.max);
    // As +y is down, min.y is the top and subtracting moves up: a top at y = 2 puts the centre at
    // 2 - 0.9 - 0.05 = 1.05.
    return {centre.x, bounds.min.y - CHECKPOINT_STANDING_HEIGHT - CHECKPOINT_RESPAWN_MARGIN, centre.z};
}

std::optional<float> routeFacing(const std::vector<glm::vec3>& route, const glm::vec3& point)
{
    std::optional<float> facing;
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t i = 1; i < route.size(); ++i) {
        const glm::vec2 flat(route[i].x - route[i - 1].x, route[i].z - route[i - 1].z);
        // A purely vertical or repeated point gives no direction to look along, however near it
        // is.
        if (flat.x == 0.0f && flat.y == 0.0f)
            continue;
        const float distance = distanceToSegment(point, route[i - 1], route[i]);
        // The strict comparison keeps the earlier segment when two are equally near, as at a
        // shared corner.
        if (distance < nearest) {
            nearest = distance;
            // The view looks along (sin yaw, cos yaw) in x, z.
            facing = sameAtan2(flat.x, flat.y);
        }
    }
    return facing;
}

std::vector<Checkpoint> findCheckpoints(const GameNode& levelRoot)
{
    std::vector<Checkpoint> checkpoints;
    for (const GameNode* child : levelRoot.children) {
        const auto* node = dynamic_cast<const PhysicsNode*>(child);
        // Only names with metadata are read: the checker's reading writes nothing.
        if (node == nullptr || node->getActor() == nullptr || child->name.find(METADATA_SEPARATOR) == std::string::npos)
            continue;
        if (!checkObjectMetadata(child->name).metadata.flags.contains(FLAG_CHECKPOINT))
            continue;
        const std::optional<Bounds> bounds = actorBounds(*node->getActor());
        if (!bounds)
            continue;
        Checkpoint checkpoint;
        checkpoint.actor = node->getActor();
        checkpoint.name = displayNameOf(child->name);
        checkpoint.bounds = *bounds;
        checkpoint.respawn = standingOnTop(*bounds);
        checkpoints.push_back(std::move(checkpoint));
    }
    if (checkpoints.empty())
        return checkpoints;
    std::vector<glm::vec3> route;
    std::string ignored; // a level without a usable route turns no view
    if (findRoute(levelRoot, route, ignored)) {
        for (Checkpoint& checkpoint : checkpoints)
            checkpoint.facing = routeFacing(route, checkpoint.respawn);
    }
    return checkpoints;
}

} // namespace velorun
