#include "level/LevelImporter.h"

#include "framework/PrintableText.h"
#include "level/CollisionGeometry.h"
#include "level/LevelFile.h"
#include "level/LevelFiles.h"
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

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velorun {

namespace {

// Shininess of a material that carries none: a soft highlight.
constexpr float DEFAULT_SHININESS = 16.0f;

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

void checkTextureName(const LevelContext& level, const aiMesh& mesh)
{
    if (const std::string problem = textureNameProblem(level.scene, mesh, level.overruns); !problem.empty())
        throw std::runtime_error(problem);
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
    std::vector<std::string>* const problems = level.options.problems;
    if (const std::string file = findLevelTextureFile(path, level.options.findAsset); !file.empty()) {
        if (problems == nullptr)
            return level.textures.fromFile(file);
        std::string problem;
        std::shared_ptr<CTexture> texture = level.textures.fromFile(file, &problem);
        if (!problem.empty())
            problems->push_back("Could not load texture file: " + printableText(file) + ": " + printableText(problem));
        return texture;
    }
    const std::string missing = "Could not find texture file: " + printableText(path);
    if (problems != nullptr)
        problems->push_back(missing);
    else
        std::cerr << missing << std::endl;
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
    const ObjectMetadata metadata = readObjectMetadata(name, level.options.problems);
    if (const std::string problem = meshTriangleProblem(mesh); !problem.empty())
        throw std::runtime_error(problem);
    checkTextureName(level, mesh);
    LevelMesh built = readLevelMesh(mesh);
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
    if (!overruns.objectName.empty())
        throw LevelLoadError(path, overruns.objectName.substr(0, LEVEL_NAME_SHOWN) + "...",
                             nameLimitReason(overruns.objectName.size()));

    LevelContext level{engine, *scene, options, overruns, LevelTextures(&file.budget, options.files)};
    auto root = std::make_unique<PlainNode>(scene->mNumMeshes);
    root->name = rootName(*scene, path);
    std::vector<std::unique_ptr<PhysicsNode, void (*)(PhysicsNode*)>> objects;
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
    for (GameNode* object : root->children)
        deleteObject(static_cast<PhysicsNode*>(object));
    delete static_cast<PlainNode*>(root);
}

} // namespace velorun
