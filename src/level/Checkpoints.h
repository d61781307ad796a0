#pragma once
// Checkpoints: level objects flagged "CHECKPOINT", numbered in the order they
// stand in the level file. A run that touches the next one in that order
// respawns there from then on: standing on the object's own surface straight
// under the centre of its bounding box (the topmost there), facing along the
// course's route (its segment nearest the checkpoint), the view level.
// Without a route the view is not turned. A checkpoint with nothing of its
// own under that centre (two platforms under one name, which the model reader
// makes one object, or a ring) would drop every respawn into the gap: a death
// after it goes where it went before, to the checkpoint before or the origin.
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
    // False when nothing of it lies under the centre of its bounds: respawn
    // and facing are those of the checkpoint before (the origin and none
    // for the first).
    bool standable = true;
};

// The world-space bounding box of an actor's one mesh (triangle mesh or hull),
// none for any other shape.
std::optional<Bounds> actorBounds(const RigidActor& actor);

// Where a body stands on the actor's own top (+y is down, so the top is the
// least y): a probe straight down through the centre of its bounds (in x and
// z) meets the actor's topmost triangle there, or, for a hull, its top face;
// the body's centre is CHECKPOINT_STANDING_HEIGHT plus the margin above that
// point. A flat top gives its own height exactly. None when nothing of the
// actor lies under the centre, or it has no mesh.
std::optional<glm::vec3> standingOnTop(const RigidActor& actor, const Bounds& bounds);

// The yaw that looks along the horizontal direction of the route's segment
// nearest point (segments with no horizontal length are passed over); none
// when the route has no such segment. Yaw 0 looks along +z, yaw pi/2 along +x.
std::optional<float> routeFacing(const std::vector<glm::vec3>& route, const glm::vec3& point);

// The checkpoints below a level root (its direct children), in file order.
// An object whose metadata the importer refused, or whose shape is no mesh,
// is none. One that is not standable keeps the respawn of the one before.
std::vector<Checkpoint> findCheckpoints(const GameNode& levelRoot);

} // namespace velorun
