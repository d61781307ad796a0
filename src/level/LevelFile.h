#pragma once
// The steps of a level import that decide whether a file and its objects can
// be used, shared by the importer (which stops at the first problem) and the
// level checker (which reports them all): reading the model through the asset
// tree, the checks on each mesh, and the mesh's vertices centred for cooking.
// Nothing here needs the game, a physics engine or a GL context.
#include "framework/FileLimits.h"
#include "framework/ReadBudget.h"
#include "level/ObjNameLimits.h"
#include "framework/MeshData.h"

#include <assimp/Importer.hpp>

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <string>

struct aiMesh;
struct aiScene;

namespace velorun {

class LevelFiles;

// At most this many bytes of an over-long name stand for it in a message.
constexpr std::size_t LEVEL_NAME_SHOWN = 40;

// The model file as Assimp read it, with the names its reader would drop.
struct LevelFile {
    // What the level's files have read so far: the model and its libraries
    // here, its textures after (LevelTextures). Outlives the importer.
    ReadBudget budget{LEVEL_FILES_MAX_BYTES, "the level's files"};
    Assimp::Importer importer; // owns scene
    const aiScene* scene = nullptr;
    ObjNameOverruns overruns;
    // When scene is null: why, as the importer writes it ("ERROR::ASSIMP::...",
    // "ERROR::MATERIAL::...", "ERROR::FACE::...", "ERROR::FILE::..." or
// "ERROR::FORMAT::..."), one
    // line without the path.
    std::string error;
};

// Reads path through an AssetTreeIOSystem (over memoryFiles when given, else
// through the load's snapshot files when given). Levels are OBJ files: a
// path that does not end in ".obj" (any case) is refused before anything is
// read ("ERROR::FORMAT::<path>: ..."), and the model reader gets no other
// format's reader to fall back on. False with file.error set when the file
// cannot be imported: among others a file of the level that is not a regular file or is over
// LEVEL_FILE_MAX_BYTES, files over the level's budget together
// ("ERROR::FILE::<file>: ..."), and an OBJ face over LEVEL_FACE_VERTEX_LIMIT
// corners ("ERROR::FACE::<model>: line N: ..."), both found before the model
// reader runs where it can be. An OBJ name over the limit is left in
// file.overruns for the caller.
bool readLevelFile(const std::string& path, const std::map<std::string, std::string>* memoryFiles, LevelFile& file,
                   LevelFiles* files = nullptr);

// The mesh's name, or "Node <index>" when it has none.
std::string levelObjectName(const aiMesh& mesh, unsigned index);

// Why the mesh cannot be cooked as triangles ("the mesh has no vertices",
// "the mesh has point or line faces; only triangles are supported"), or "".
std::string meshTriangleProblem(const aiMesh& mesh);

// Why the mesh's material texture name was dropped by the model reader
// ("the texture of its material <name>: the name is N bytes long; ..."), or "".
std::string textureNameProblem(const aiScene& scene, const aiMesh& mesh, const ObjNameOverruns& overruns);

struct LevelMesh {
    MeshData data; // positions centred on the centroid
    glm::vec3 centroid{0.0f};
    uint32_t faceCount = 0;
};

// The mesh's vertices, normals, texture coordinates and indices, centred on
// the average of its vertices. The mesh has passed meshTriangleProblem.
LevelMesh readLevelMesh(const aiMesh& mesh);

} // namespace velorun
