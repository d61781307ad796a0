#pragma once
// Checkpoints: level objects flagged "CHECKPOINT", numbered in the order they
// stand in the level file. A run that touches the next one in that order
// respawns there from then on: standing on top of the object, at the centre
// of its bounding box, facing along the course's route (its segment nearest
// the checkpoint), the view level. Without a route the view is not turned.
//
//   const std::vector<Checkpoint> checkpoints = findCheckpoints(*levelRoot);
//   // checkpoints[0] is CP 1; checkpoints[0].respawn is where a death goes.
//
// Everything is read from the level's nodes as the importer builds them (the
// whole mesh name, an actor per node), with or without graphics.
#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <vector>

namespace velorun {

class GameNode;
class RigidActor;

// Above the height at which the capsule's feet meet the top, so that the
// respawned body drops onto the checkpoint instead of starting inside it.
constexpr float CHECKPOINT_RESPAWN_MARGIN = 0.05f; // units
// The player's centre above its feet (half the capsule's height).
constexpr float CHECKPOINT_STANDING_HEIGHT = 0.9f; // units

struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

struct Checkpoint {
    const RigidActor* actor = nullptr;
    std::string name; // the display name (before "||")
    Bounds bounds;
    glm::vec3 respawn{0.0f};     // the body's centre after a death once reached
    std::optional<float> facing; // yaw (radians) along the route there; none without a route
};

// The world-space bounding box of an actor's one mesh (triangle mesh or hull),
// none for any other shape.
std::optional<Bounds> actorBounds(const RigidActor& actor);

// Where a body stands on top of these bounds (+y is down): centred in x and
// z, CHECKPOINT_STANDING_HEIGHT plus the margin above the top.
glm::vec3 standingOnTop(const Bounds& bounds);

// The yaw that looks along the horizontal direction of the route's segment
// nearest point (segments with no horizontal length are passed over); none
// when the route has no such segment. Yaw 0 looks along +z, yaw pi/2 along +x.
std::optional<float> routeFacing(const std::vector<glm::vec3>& route, const glm::vec3& point);

// The checkpoints below a level root (its direct children), in file order.
// An object whose metadata the importer refused, or whose shape is no mesh,
// is none.
std::vector<Checkpoint> findCheckpoints(const GameNode& levelRoot);

} // namespace velorun
