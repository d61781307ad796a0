#pragma once
// The level model file becomes a subtree of the scene: a plain root named
// after the scene (or the file's stem) with one PhysicsNode per mesh, in the
// file's mesh order, named with the mesh's whole name ("Node <index>" when it
// has none) and placed at the mesh's centroid. Each node is bound to a fresh
// physics actor built from the mesh's triangles (buildCollisionActor). With
// options.drawing (a program that draws: leveldraw/LevelDraw.h), each node
// also carries what draws it, made in the same pass; without, nothing here
// needs GL.
//
// The actors are made by the engine given, the one of the world the level is
// for, and not added to any scene: hand the root to
// PhysicsEngine::addPhysicsNodes. Files are read only from inside the asset
// tree that holds the level (AssetTreeIOSystem).
//
// Failures:
// - the file cannot be imported (unreadable, outside the asset tree, or
//   failing Assimp's validation: a mesh without vertices, a face index
//   beyond the mesh's vertices): "ERROR::ASSIMP::<importer error>" and
//   "\t Path: <path>" on stderr, and the result is null; likewise a
//   material library with a statement before its first "newmtl", which
//   would crash the model reader: "ERROR::MATERIAL::<library>: line N: ...";
//   an OBJ face of more than LEVEL_FACE_VERTEX_LIMIT corners:
//   "ERROR::FACE::<model>: line N: ..."; a file of the level that is not a
//   regular file or over LEVEL_FILE_MAX_BYTES, or the level's files over
//   LEVEL_FILES_MAX_BYTES together: "ERROR::FILE::<file>: ..."; a path
//   that does not end in ".obj" (levels are OBJ files), before anything is
//   read: "ERROR::FORMAT::<path>: ...";
// - an object cannot be built (metadata element that is not a string, point
//   or line faces, cooking failure, an OBJ object or texture name longer than
//   the model reader keeps, textures over the level's pixel budget or taking
//   its files over their byte budget): throws
//   LevelLoadError, whose what() is one line naming the file and the object;
//   the nodes built so far are freed;
// - malformed metadata and missing textures are reported on stderr (in
//   options.problems when set) and the object is built plain or
//   untextured; with options.problems, so is a texture file that cannot be
//   read or decoded, or has a number of channels the game does not draw
//   (without, that ends the program as CTexture does).
#include "level/LevelDrawing.h"
#include "level/LevelLoadError.h"
#include "level/TextureLookup.h"
#include "scene/GameNode.h"

#include <map>
#include <string>
#include <vector>

namespace velorun {

class LevelFiles;
class PhysicsEngine;

struct LevelLoadOptions {
    // Set: what draws the objects (drawLevel, leveldraw/LevelDraw.h), which
    // needs a current GL context. Null: the same nodes, names, order,
    // centroids and actors with nothing drawn below them (the headless
    // programs, and every import of a level's bodies again).
    LevelDrawing drawing = nullptr;
    // Where the drawing looks for texture files ("assets/..." in, a file or
    // "" out).
    AssetFinder findAsset = findAssetPath;
    // Set: the level's files are these, by name (path is the model's name
    // in it), and nothing is read from disk. Feeds made-up levels to the
    // importer.
    const std::map<std::string, std::string>* memoryFiles = nullptr;
    // Set: why a null result came, in one line, here rather than on
    // standard error (a level reloaded during play must not stop the game).
    std::string* problem = nullptr;
    // Set: the load's snapshot the level's files are read through and kept
    // in (its model, libraries and textures), for its checksum and later
    // imports of its bodies to see the same bytes. Else the files are read
    // for this import alone.
    LevelFiles* files = nullptr;
    // Set (a level the player chose): what the level is built despite, one
    // line each, in file order, here rather than on standard error, for the
    // player to see: malformed metadata ("[IMPORTANT] Error parsing object
    // metadata (<name>): <reason>"), and the textures the objects are drawn
    // without: "Could not find texture file: <name>" for a missing one,
    // "Could not load texture file: <file>: <reason>" for one that cannot be
    // read or decoded or has a number of channels the game does not draw.
    std::vector<std::string>* problems = nullptr;
};

// path: a model file, normally findAssetPath("assets/models/level.obj").
GameNode* loadLevel(const std::string& path, PhysicsEngine& engine, const LevelLoadOptions& options = {});

// Frees a level loadLevel made: its nodes, their bodies and what hangs below
// them (drawn children: the GL context they were made in must be current).
void destroyLevel(GameNode* root);

} // namespace velorun
