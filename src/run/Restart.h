#pragma once
// Backspace in the game: the world goes back to exactly its start state. The
// engine, player and death plane are made anew (renewWorld), then the level's
// bodies are imported again without graphics, and each new level node adopts
// the drawn children (its Geometry) of the old node in its place, so nothing
// is uploaded to GL twice. The bodies come into being in the same order as
// at start-up, which makes the restarted world play bit for bit like a fresh
// one: a run recorded after any number of restarts replays in velorun-sim.
#include "world/World.h"

#include <functional>
#include <stdexcept>

namespace velorun {

class FPCamera;
class GameNode;

// Imports the level's nodes and bodies, without graphics, on the current
// Game's engine; null or an exception when it cannot.
using LevelBodiesLoader = std::function<GameNode*()>;

struct RestartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// levelRoot: the level's root in world.contentRoot. Returns the new level
// root, in the old one's place among the content root's children. The old
// level nodes are destroyed. Throws RestartError when the import fails or no
// longer matches the drawn level (the file changed since it was loaded); the
// world then holds no level, so the caller must stop.
GameNode* restartWorld(World& world, FPCamera& camera, GameNode* levelRoot, const LevelBodiesLoader& importBodies);

} // namespace velorun
