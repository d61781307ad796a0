#include "level/LevelFile.h"

#include "level/AssetTreeIOSystem.h"

#include <assimp/BaseImporter.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <filesystem>
#include <vector>

namespace velorun {

namespace {

constexpr unsigned IMPORT_FLAGS = aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_FlipUVs;
static_assert(IMPORT_FLAGS == 0x800028);
// Level files are shared between players. Assimp's readers pass on face
// indices beyond a mesh's vertices (PLY does), and generating normals would
// then read past the vertex array; validation runs before any other step
// and refuses such a file (and meshes without vertices) as not importable.
constexpr unsigned SAFE_IMPORT_FLAGS = IMPORT_FLAGS | aiProcess_ValidateDataStructure;

bool isObjFile(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& ch : extension)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return extension == ".obj";
}

const aiMaterial* materialOf(const aiScene& scene, const aiMesh& mesh)
{
    return mesh.mMaterialIndex < scene.mNumMaterials ? scene.mMaterials[mesh.mMaterialIndex] : nullptr;
}

// Assimp picks a reader by a file's contents when its name does not decide:
// with the OBJ reader alone, a level's bytes never reach another format's
// (some of which follow references to other files, or inflate a small file
// into gigabytes).
void keepOnlyObjReader(Assimp::Importer& importer)
{
    Assimp::BaseImporter* const obj = importer.GetImporter("obj");
    std::vector<Assimp::BaseImporter*> others;
    for (std::size_t i = 0; i < importer.GetImporterCount(); ++i) {
        if (Assimp::BaseImporter* reader = importer.GetImporter(i); reader != obj)
            others.push_back(reader);
    }
    // Unregistering hands a reader back to its caller.
    for (Assimp::BaseImporter* reader : others) {
        if (importer.UnregisterLoader(reader) == AI_SUCCESS)
            delete reader;
    }
}

} // namespace

bool readLevelFile(const std::string& path, const std::map<std::string, std::string>* memoryFiles, LevelFile& file,
                   LevelFiles* files)
{
    if (!isObjFile(path)) {
        file.error = "ERROR::FORMAT::" + path + ": a level is an OBJ model (a file ending in .obj)";
        return false;
    }
    Assimp::Importer& importer = file.importer;
    keepOnlyObjReader(importer);
    auto* io = memoryFiles != nullptr
        ? new AssetTreeIOSystem(*memoryFiles)
        : new AssetTreeIOSystem(AssetTreeIOSystem::rootFor(path), &file.budget, path, files);
    importer.SetIOHandler(io);
    // Read before the model reader: some of what it finds would crash it,
    // or keep it busy for minutes.
    file.overruns = findObjNameOverruns(*io, path);
    // The scan opened what the model reader will, as often: counted once.
    io->stopCounting();
    if (!io->problem().empty()) {
        file.error = "ERROR::FILE::" + io->problem();
        return false;
    }
    if (!file.overruns.statementBeforeMaterial.empty()) {
        file.error = "ERROR::MATERIAL::" + file.overruns.statementBeforeMaterial;
        return false;
    }
    if (!file.overruns.faceOverLimit.empty()) {
        file.error = "ERROR::FACE::" + file.overruns.faceOverLimit;
        return false;
    }
    const aiScene* scene = importer.ReadFile(path, SAFE_IMPORT_FLAGS);
    if (!io->problem().empty()) {
        file.error = "ERROR::FILE::" + io->problem();
        return false;
    }
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || scene->mRootNode == nullptr) {
        // The model reader's own error names no line: the scan's suspect does.
        const std::string error = importer.GetErrorString();
        file.error = "ERROR::ASSIMP::"
            + (file.overruns.syntaxSuspect.empty() ? error : file.overruns.syntaxSuspect + " (" + error + ")");
        return false;
    }
    file.scene = scene;
    return true;
}

std::string levelObjectName(const aiMesh& mesh, unsigned index)
{
    return mesh.mName.length > 0 ? std::string(mesh.mName.C_Str()) : "Node " + std::to_string(index);
}

// Point and line primitives survive triangulation; they must not reach the
// cooker as triangles, and a mesh without vertices has no centroid.
std::string meshTriangleProblem(const aiMesh& mesh)
{
    if (mesh.mNumVertices == 0)
        return "the mesh has no vertices";
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        if (mesh.mFaces[f].mNumIndices != 3)
            return "the mesh has point or line faces; only triangles are supported";
    }
    return {};
}

// The model reader drops a texture name over its limit: the object would be
// drawn untextured without a word.
std::string textureNameProblem(const aiScene& scene, const aiMesh& mesh, const ObjNameOverruns& overruns)
{
    const aiMaterial* material = materialOf(scene, mesh);
    if (material == nullptr || overruns.textureNames.empty())
        return {};
    aiString name;
    if (material->Get(AI_MATKEY_NAME, name) != AI_SUCCESS)
        return {};
    const auto overrun = overruns.textureNames.find(name.C_Str());
    if (overrun == overruns.textureNames.end())
        return {};
    return "the texture of its material " + overrun->first + ": " + nameLimitReason(overrun->second);
}

LevelMesh readLevelMesh(const aiMesh& mesh)
{
    LevelMesh result;
    MeshData& data = result.data;
    data.positions.reserve(mesh.mNumVertices);
    data.normals.reserve(mesh.mNumVertices);
    data.texcoords.reserve(mesh.mNumVertices);
    const bool hasTexcoords = mesh.HasTextureCoords(0);
    glm::vec3 sum(0.0f);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        const aiVector3D& p = mesh.mVertices[v];
        data.positions.emplace_back(p.x, p.y, p.z);
        sum += glm::vec3(p.x, p.y, p.z);
        const aiVector3D n = mesh.HasNormals() ? mesh.mNormals[v] : aiVector3D(0.0f);
        data.normals.emplace_back(n.x, n.y, n.z);
        const aiVector3D uv = hasTexcoords ? mesh.mTextureCoords[0][v] : aiVector3D(0.0f);
        data.texcoords.emplace_back(uv.x, uv.y);
    }
    result.centroid = sum / static_cast<float>(mesh.mNumVertices);
    for (glm::vec3& position : data.positions)
        position -= result.centroid;

    data.indices.reserve(static_cast<std::size_t>(mesh.mNumFaces) * 3);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        data.indices.insert(data.indices.end(), face.mIndices, face.mIndices + face.mNumIndices);
    }
    result.faceCount = mesh.mNumFaces;
    return result;
}

} // namespace velorun
