#pragma once
// The personal best's body, raced against: a translucent capsule of the
// player's size, put each frame where the best run was at the same run time.
// It is drawn after the level, blended over it, and writes neither depth nor
// velocity, so it hides nothing and the motion blur never smears the world
// with it. It has no body in the physics: nothing can touch it.
#include "scene/GameNode.h"

#include <memory>

namespace velorun {

class Geometry;

class GhostNode final : public GameNode {
public:
    // radius and halfHeight as the player's capsule; needs a current GL
    // context. record: the leaderboard record's ghost, tinted gold so that
    // it is told from the personal best's.
    GhostNode(float radius, float halfHeight, bool record = false);
    ~GhostNode();

    bool shown = true;      // G
    bool hasPosition = false; // false until a best run gives it one

    void onDraw() override;

private:
    std::unique_ptr<Geometry> body; // drawn by onDraw between the blend states, not as a child
};

} // namespace velorun
