#pragma once
// The seam between a level's bodies and what draws them. The importer
// (LevelImporter.h) reads the model and builds each object's node and body
// without GL; a program that draws hands it a LevelDrawing (the drawn
// level's drawLevel, leveldraw/LevelDraw.h), whose drawer hangs each
// object's drawn children below its node in the same pass, from the same
// model, so one read of the files makes both.
#include <memory>
#include <string>

struct aiMesh;
struct aiScene;

namespace velorun {

class PhysicsNode;
class ReadBudget;
struct LevelLoadOptions;
struct LevelMesh;
struct ObjectMetadata;

// What draws the objects of one import.
class LevelObjectDrawer {
public:
    virtual ~LevelObjectDrawer() = default;
    // Called for each object, in the file's order, once its body is built:
    // hangs what draws it below node (freed with the level: destroyLevel).
    // An exception refuses the object as a body that cannot be built does.
    virtual void draw(const aiMesh& mesh, const LevelMesh& built, const ObjectMetadata& metadata,
                      const std::string& name, PhysicsNode& node)
        = 0;
};

// Makes one import's drawer, from the model as read, the load's options and
// what the level's files have read so far (textures count against it).
using LevelDrawing = std::unique_ptr<LevelObjectDrawer> (*)(const aiScene& scene, const LevelLoadOptions& options,
                                                             ReadBudget& budget);

} // namespace velorun
