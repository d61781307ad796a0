/*
 * Turns a level model into a tree of physics nodes, one per mesh, under a plain root. loadLevel
 * has the file read first, and a failed read gives null; after that, trouble with an object leaves
 * as a LevelLoadError. For each mesh, buildObject checks it, converts it, makes its actor and lets
 * the optional drawer add to the node, with LevelContext carrying what those steps share.
 * destroyLevel takes the finished tree apart through the same deleteObject that clears up after a
 * failed load.
 */
#include "level/LevelImporter.h"

#include "framework/PrintableText.h"
#include "level/CollisionGeometry.h"
#include "level/LevelFile.h"
#include "level/LevelFiles.h"
#include "level/ObjNameLimits.h"
#include "level/ObjectMetadata.h"
#include "physics/PhysicsNode.h"

#include <assimp/scene.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velorun {

namespace {

// What one import shares between its objects.
struct LevelContext {
    PhysicsEngine& engine;
    const aiScene& scene;
    const ObjNameOverruns& overruns;
    LevelObjectDrawer* drawer; // null: nothing is drawn
    std::vector<std::string>* problems; // null: metadata problems go to standard error
};

void checkTextureName(const LevelContext& level, const aiMesh& mesh)
{
    if (const std::string problem = textureNameProblem(level.scene, mesh, level.overruns); !problem.empty())
        throw std::runtime_error(problem);
}

// Nodes stay owned here until the whole level is built: an object that fails
// takes the ones before it with it.
std::unique_ptr<PhysicsNode> buildObject(LevelContext& level, const aiMesh& mesh, const std::string& name)
{
    const ObjectMetadata metadata = readObjectMetadata(name, level.problems);
    // This check and the texture name check throw before the actor exists, so a mesh refused here
    // leaves no body to free.
    if (const std::string problem = meshTriangleProblem(mesh); !problem.empty())
        throw std::runtime_error(problem);
    checkTextureName(level, mesh);
    LevelMesh built = readLevelMesh(mesh);
    RigidActor* actor = buildCollisionActor(level.engine, built.data.positions, built.data.indices, built.faceCount,
                                            metadata.flags, built.centroid);
    auto node = std::make_unique<PhysicsNode>(actor);
    if (level.drawer != nullptr)
        level.drawer->draw(mesh, built, metadata, name, *node);
    node->setPosition(built.centroid);
    node->name = name;
    return node;
}

// Frees what buildObject made, with what the drawing hung below it.
void deleteObject(PhysicsNode* node)
{
    const std::unique_ptr<PhysicsNode> owned(node);
    for (GameNode* child : node->children)
        delete child;
}

std::string rootName(const aiScene& scene, const std::string& path)
{
    if (scene.mName.length > 0)
        return std::string(scene.mName.C_Str());
    // An unnamed scene loaded from assets/models/level.obj gets a root called "level".
    return std::filesystem::path(path).stem().string();
}

} // namespace

GameNode* loadLevel(const std::string& path, PhysicsEngine& engine, const LevelLoadOptions& options)
{
    // Has to outlive the loop below: the scene, the overruns and the budget given to the drawer
    // are all reached through it.
    LevelFile file;
    if (!readLevelFile(path, options.memoryFiles, file, options.files)) {
        if (options.problem != nullptr) {
            *options.problem = file.error;
            return nullptr;
        }
        std::cerr << printableText(file.error) << std::endl;
        std::cerr << "\t Path: " << printableText(path) << "\n" << std::flush;
        return nullptr;
    }
    const aiScene* scene = file.scene;
    const ObjNameOverruns& overruns = file.overruns;
    // One overlong object name refuses the whole level before any node is made. The message shows
    // its first LEVEL_NAME_SHOWN characters, while the reason is worked out from the full length.
    if (!overruns.objectName.empty())
        throw LevelLoadError(path, overruns.objectName.substr(0, LEVEL_NAME_SHOWN) + "...",
                             nameLimitReason(overruns.objectName.size()));

    const std::unique_ptr<LevelObjectDrawer> drawer
        = options.drawing != nullptr ? options.drawing(*scene, options, file.budget) : nullptr;
    LevelContext level{engine, *scene, overruns, drawer.get(), options.problems};
    auto root = std::make_unique<PlainNode>(scene->mNumMeshes);
    root->name = rootName(*scene, path);
    // The deleter is deleteObject so that drawn children are freed with their node when a later
    // mesh fails.
    std::vector<std::unique_ptr<PhysicsNode, void (*)(PhysicsNode*)>> objects;
    // With room reserved, emplace_back does not reallocate, so a node just released from its
    // unique_ptr cannot be lost to a failed allocation.
    objects.reserve(scene->mNumMeshes);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        const std::string name = levelObjectName(mesh, m);
        try {
            objects.emplace_back(buildObject(level, mesh, name).release(), deleteObject);
        } catch (const std::exception& error) {
            // What was built so far is freed: start-up stops on this.
            throw LevelLoadError(path, name, error.what());
        }
    }
    for (auto& object : objects)
        root->addChild(object.release());
    return root.release();
}

void destroyLevel(GameNode* root)
{
    // The cast is unchecked: the root's direct children must all be PhysicsNodes, as loadLevel
    // leaves them.
    for (GameNode* object : root->children)
        deleteObject(static_cast<PhysicsNode*>(object));
    delete static_cast<PlainNode*>(root);
}

} // namespace velorun
