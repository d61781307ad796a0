#include "Checkpoints.h"

#include "framework/SameMath.h"
#include "level/ObjectMetadata.h"
#include "level/Route.h"
#include "physics/ConvexMesh.h"
#include "physics/PhysicsNode.h"
#include "physics/PhysicsShape.h"
#include "physics/Player.h"
#include "physics/RigidActor.h"
#include "physics/TriangleMesh.h"
#include "scene/GameNode.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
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

// The actor's vertices in world space, as its bounds are measured.
std::vector<glm::vec3> worldVertices(const RigidActor& actor, const std::vector<glm::vec3>& vertices)
{
    const Transform pose = actor.getGlobalPose();
    std::vector<glm::vec3> world;
    world.reserve(vertices.size());
    for (const glm::vec3& vertex : vertices)
        world.push_back(pose.q * vertex + pose.p);
    return world;
}

// Twice the signed area of (a, b, p) in x and z. The edge is taken in one
// fixed order of its ends whichever way a triangle runs along it, so the two
// triangles that share an edge weigh a point on it alike: a point on the
// diagonal of a quad lies in one of its halves, never in neither.
double sideOf(const glm::vec3& a, const glm::vec3& b, double px, double pz)
{
    const bool swapped = b.x < a.x || (b.x == a.x && b.z < a.z);
    const glm::vec3& u = swapped ? b : a;
    const glm::vec3& v = swapped ? a : b;
    const double side = (double(v.x) - u.x) * (pz - u.z) - (double(v.z) - u.z) * (px - u.x);
    return swapped ? -side : side;
}

// Where the triangle lies over (x, z), edges included: its y there, none
// when it does not cover the point or stands on edge (a wall).
std::optional<float> heightOver(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, float x, float z)
{
    const double area = sideOf(a, b, c.x, c.z);
    if (area == 0.0)
        return std::nullopt;
    const double wa = sideOf(b, c, x, z);
    const double wb = sideOf(c, a, x, z);
    const double wc = sideOf(a, b, x, z);
    const bool inside = area > 0.0 ? wa >= 0.0 && wb >= 0.0 && wc >= 0.0 : wa <= 0.0 && wb <= 0.0 && wc <= 0.0;
    if (!inside)
        return std::nullopt;
    // A level top is its own height, not one rounded through the weights.
    if (a.y == b.y && b.y == c.y)
        return a.y;
    const double sum = wa + wb + wc;
    const double y = (wa * a.y + wb * b.y + wc * c.y) / sum;
    return glm::clamp(static_cast<float>(y), std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}));
}

// The least y (the topmost, +y down) of the triangles over (x, z).
std::optional<float> topOfTriangles(const std::vector<glm::vec3>& world, const std::vector<uint32_t>& indices, float x,
                                    float z)
{
    std::optional<float> top;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::optional<float> y = heightOver(world[indices[i]], world[indices[i + 1]], world[indices[i + 2]], x, z);
        if (y && (!top || *y < *top))
            top = y;
    }
    return top;
}

// A hull keeps its corners alone. Every triangle of three corners lies
// inside it, and its top face over (x, z) is covered by one of them: the
// least y of them all is the top there. Hulls have at most a few hundred
// corners, and this runs once a load.
std::optional<float> topOfHull(const std::vector<glm::vec3>& world, float x, float z)
{
    std::optional<float> top;
    for (std::size_t i = 0; i < world.size(); ++i)
        for (std::size_t j = i + 1; j < world.size(); ++j)
            for (std::size_t k = j + 1; k < world.size(); ++k) {
                const std::optional<float> y = heightOver(world[i], world[j], world[k], x, z);
                if (y && (!top || *y < *top))
                    top = y;
            }
    return top;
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

std::optional<glm::vec3> standingOnTop(const RigidActor& actor, const Bounds& bounds)
{
    const auto shapes = actor.getShapes();
    if (shapes.empty())
        return std::nullopt;
    const glm::vec3 centre = 0.5f * (bounds.min + bounds.max);
    std::optional<float> top;
    const ShapeGeometry& geometry = shapes.front()->getGeometry();
    if (const auto* triangles = std::get_if<TriangleMeshGeometry>(&geometry); triangles && triangles->mesh)
        top = topOfTriangles(worldVertices(actor, triangles->mesh->getVertices()), triangles->mesh->getIndices(),
                             centre.x, centre.z);
    else if (const auto* hull = std::get_if<ConvexMeshGeometry>(&geometry); hull && hull->mesh)
        top = topOfHull(worldVertices(actor, hull->mesh->getVertices()), centre.x, centre.z);
    if (!top)
        return std::nullopt;
    return glm::vec3(centre.x, *top - CHECKPOINT_STANDING_HEIGHT - CHECKPOINT_RESPAWN_MARGIN, centre.z);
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
        if (const std::optional<glm::vec3> onTop = standingOnTop(*checkpoint.actor, *bounds))
            checkpoint.respawn = *onTop;
        else
            checkpoint.standable = false;
        checkpoints.push_back(std::move(checkpoint));
    }
    if (checkpoints.empty())
        return checkpoints;
    std::vector<glm::vec3> route;
    std::string ignored; // a level without a usable route turns no view
    const bool routed = findRoute(levelRoot, route, ignored);
    for (std::size_t n = 0; n < checkpoints.size(); ++n) {
        Checkpoint& checkpoint = checkpoints[n];
        if (checkpoint.standable) {
            if (routed)
                checkpoint.facing = routeFacing(route, checkpoint.respawn);
        } else if (n == 0) {
            checkpoint.respawn = PLAYER_RESPAWN_POSITION;
        } else {
            checkpoint.respawn = checkpoints[n - 1].respawn;
            checkpoint.facing = checkpoints[n - 1].facing;
        }
    }
    return checkpoints;
}

} // namespace velorun
