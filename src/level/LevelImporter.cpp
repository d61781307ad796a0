#include "level/LevelImporter.h"

#include "level/AssetTreeIOSystem.h"
#include "level/CollisionGeometry.h"
#include "level/LevelTextures.h"
#include "level/ObjNameLimits.h"
#include "level/ObjectMetadata.h"
#include "level/TextureLookup.h"
#include "physics/PhysicsNode.h"
#include "render/CTexture.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/MeshData.h"
#include "render/MonoShader.h"
#include "render/TextureMaterial.h"
#include "scene/Game.h"

#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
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
// Shininess of a material that carries none: a soft highlight.
constexpr float DEFAULT_SHININESS = 16.0f;

struct LevelMesh {
    MeshData data; // positions centred on the centroid
    glm::vec3 centroid{0.0f};
    uint32_t faceCount = 0;
};

// Point and line primitives survive triangulation; they must not reach the
// cooker as triangles, and a mesh without vertices has no centroid.
void checkTriangles(const aiMesh& mesh)
{
    if (mesh.mNumVertices == 0)
        throw std::runtime_error("the mesh has no vertices");
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        if (mesh.mFaces[f].mNumIndices != 3)
            throw std::runtime_error("the mesh has point or line faces; only triangles are supported");
    }
}

LevelMesh readMesh(const aiMesh& mesh)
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

glm::vec3 colourOr(const aiMaterial* material, const char* key, unsigned type, unsigned index, glm::vec3 fallback)
{
    aiColor3D colour;
    if (material != nullptr && material->Get(key, type, index, colour) == AI_SUCCESS)
        return glm::vec3(colour.r, colour.g, colour.b);
    return fallback;
}

// What one import shares between its objects.
struct LevelContext {
    PhysicsEngine& engine;
    const aiScene& scene;
    const LevelLoadOptions& options;
    const ObjNameOverruns& overruns;
    LevelTextures textures;
};

const aiMaterial* materialOf(const aiScene& scene, const aiMesh& mesh)
{
    return mesh.mMaterialIndex < scene.mNumMaterials ? scene.mMaterials[mesh.mMaterialIndex] : nullptr;
}

// The model reader drops a texture name over its limit: the object would be
// drawn untextured without a word.
void checkTextureName(const LevelContext& level, const aiMesh& mesh)
{
    const aiMaterial* material = materialOf(level.scene, mesh);
    if (material == nullptr || level.overruns.textureNames.empty())
        return;
    aiString name;
    if (material->Get(AI_MATKEY_NAME, name) != AI_SUCCESS)
        return;
    const auto overrun = level.overruns.textureNames.find(name.C_Str());
    if (overrun != level.overruns.textureNames.end())
        throw std::runtime_error("the texture of its material " + overrun->first + ": "
                                 + nameLimitReason(overrun->second));
}

// One texture per file (or embedded texture) in a level, shared by the
// objects that name it.
std::shared_ptr<CTexture> loadTexture(LevelContext& level, const aiMaterial* material)
{
    aiString name;
    if (material == nullptr || material->GetTextureCount(aiTextureType_DIFFUSE) == 0
        || material->GetTexture(aiTextureType_DIFFUSE, 0, &name) != AI_SUCCESS)
        return nullptr;
    const std::string path(name.C_Str());
    if (const int embedded = findEmbeddedTexture(level.scene, path); embedded >= 0)
        return level.textures.embedded(level.scene, embedded);
    if (const std::string file = findLevelTextureFile(path, level.options.findAsset); !file.empty())
        return level.textures.fromFile(file);
    std::cerr << "Could not find texture file: " << path << std::endl;
    return nullptr;
}

std::shared_ptr<Material> makeMaterial(LevelContext& level, const aiMesh& mesh, const ShaderDefines& defines)
{
    const aiMaterial* material = materialOf(level.scene, mesh);
    const glm::vec3 ambient = colourOr(material, AI_MATKEY_COLOR_AMBIENT, glm::vec3(0.0f));
    // Colour comes from the texture (or the ambient term): diffuse stays white.
    const glm::vec3 diffuse(1.0f);
    const glm::vec3 specular = colourOr(material, AI_MATKEY_COLOR_SPECULAR, glm::vec3(0.0f));
    float shininess = DEFAULT_SHININESS;
    if (material != nullptr)
        material->Get(AI_MATKEY_SHININESS, shininess);

    std::shared_ptr<CTexture> texture = loadTexture(level, material);
    std::shared_ptr<MonoShader> shader = getShader(defines);
    if (texture)
        return std::make_shared<TextureMaterial>(shader, ambient, diffuse, specular, shininess, texture);
    return std::make_shared<Material>(shader, ambient, diffuse, specular, shininess);
}

// Nodes stay owned here until the whole level is built: an object that fails
// takes the ones before it with it.
std::unique_ptr<PhysicsNode> buildObject(LevelContext& level, const aiMesh& mesh, const std::string& name)
{
    const ObjectMetadata metadata = readObjectMetadata(name);
    checkTriangles(mesh);
    checkTextureName(level, mesh);
    LevelMesh built = readMesh(mesh);
    RigidActor* actor = buildCollisionActor(level.engine, built.data.positions, built.data.indices, built.faceCount,
                                            metadata.flags, built.centroid);
    auto node = std::make_unique<PhysicsNode>(actor);
    if (level.options.graphics) {
        auto geometry = std::make_unique<Geometry>(built.data, makeMaterial(level, mesh, metadata.shaderDefines));
        geometry->name = name + " geometry";
        node->addChild(geometry.release());
    }
    node->setPosition(built.centroid);
    node->name = name;
    return node;
}

// Frees what buildObject made; PhysicsNode's only child is its Geometry.
void deleteObject(PhysicsNode* node)
{
    const std::unique_ptr<PhysicsNode> owned(node);
    for (GameNode* child : node->children)
        delete static_cast<Geometry*>(child);
}

bool isObjFile(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& ch : extension)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return extension == ".obj";
}

// At most this many bytes of an over-long name go into the message.
constexpr std::size_t NAME_SHOWN = 40;

std::string rootName(const aiScene& scene, const std::string& path)
{
    if (scene.mName.length > 0)
        return std::string(scene.mName.C_Str());
    return std::filesystem::path(path).stem().string();
}

} // namespace

GameNode* loadLevel(const std::string& path, const LevelLoadOptions& options)
{
    Game* game = Game::instance();
    if (game == nullptr || game->getPhysicsEngine() == nullptr)
        throw std::logic_error("loadLevel needs the game and its physics engine");
    PhysicsEngine& engine = *game->getPhysicsEngine();

    Assimp::Importer importer;
    importer.SetIOHandler(options.memoryFiles != nullptr ? new AssetTreeIOSystem(*options.memoryFiles)
                                                         : new AssetTreeIOSystem(AssetTreeIOSystem::rootFor(path)));
    // Read before the model reader: some of what it finds would crash it.
    ObjNameOverruns overruns;
    if (isObjFile(path))
        overruns = findObjNameOverruns(*importer.GetIOHandler(), path);
    if (!overruns.statementBeforeMaterial.empty()) {
        std::cerr << "ERROR::MATERIAL::" << overruns.statementBeforeMaterial << std::endl;
        std::cerr << "\t Path: " << path << "\n" << std::flush;
        return nullptr;
    }

    const aiScene* scene = importer.ReadFile(path, SAFE_IMPORT_FLAGS);
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || scene->mRootNode == nullptr) {
        std::cerr << "ERROR::ASSIMP::" << importer.GetErrorString() << std::endl;
        std::cerr << "\t Path: " << path << "\n" << std::flush;
        return nullptr;
    }
    if (!overruns.objectName.empty())
        throw LevelLoadError(path, overruns.objectName.substr(0, NAME_SHOWN) + "...",
                             nameLimitReason(overruns.objectName.size()));

    LevelContext level{engine, *scene, options, overruns, {}};
    auto root = std::make_unique<PlainNode>(scene->mNumMeshes);
    root->name = rootName(*scene, path);
    std::vector<std::unique_ptr<PhysicsNode, void (*)(PhysicsNode*)>> objects;
    objects.reserve(scene->mNumMeshes);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        const std::string name
            = mesh.mName.length > 0 ? std::string(mesh.mName.C_Str()) : "Node " + std::to_string(m);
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

} // namespace velorun
