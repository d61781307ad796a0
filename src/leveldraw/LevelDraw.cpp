/*
 * Gives each level object its drawable part: a geometry with a material, attached as a child of
 * the object's physics node. The drawer made by drawLevel holds the scene, the options and a
 * texture store for one import, and its draw call handles one mesh at a time. For each mesh the
 * material's colours are read, its texture is looked up among the embedded ones and then among
 * files, and a shader is fetched for the object's symbols. Texture problems go to the caller's
 * list when there is one.
 */
#include "leveldraw/LevelDraw.h"

#include "framework/PrintableText.h"
#include "level/LevelFile.h"
#include "level/LevelImporter.h"
#include "level/ObjectMetadata.h"
#include "level/TextureLookup.h"
#include "leveldraw/LevelGlTextures.h"
#include "physics/PhysicsNode.h"
#include "render/CTexture.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/MonoShader.h"
#include "render/TextureMaterial.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <iostream>
#include <memory>
#include <vector>

namespace velorun {

namespace {

// What one import's drawing shares between its objects.
struct LevelDrawContext {
    // Both are references, so the scene and the options must outlive the drawer that holds this
    // context.
    const aiScene& scene;
    const LevelLoadOptions& options;
    LevelGlTextures textures;
};

// Shininess of a material that carries none: a soft highlight.
constexpr float DEFAULT_SHININESS = 16.0f;

// Assimp's AI_MATKEY macros expand to the three arguments key, type and index, which is why calls
// here seem to pass fewer. The fallback covers both a missing material and a missing property.
glm::vec3 colourOr(const aiMaterial* material, const char* key, unsigned type, unsigned index, glm::vec3 fallback)
{
    aiColor3D colour;
    if (material != nullptr && material->Get(key, type, index, colour) == AI_SUCCESS)
        return glm::vec3(colour.r, colour.g, colour.b);
    return fallback;
}

const aiMaterial* materialOf(const aiScene& scene, const aiMesh& mesh)
{
    // An index out of range gives null, which the callers accept: the object then gets black
    // ambient and specular, the default shininess and no texture.
    return mesh.mMaterialIndex < scene.mNumMaterials ? scene.mMaterials[mesh.mMaterialIndex] : nullptr;
}

// One texture per file (or embedded texture) in a level, shared by the
// objects that name it.
std::shared_ptr<CTexture> loadTexture(LevelDrawContext& level, const aiMaterial* material)
{
    aiString name;
    if (material == nullptr || material->GetTextureCount(aiTextureType_DIFFUSE) == 0
        || material->GetTexture(aiTextureType_DIFFUSE, 0, &name) != AI_SUCCESS)
        return nullptr;
    const std::string path(name.C_Str());
    // Embedded textures win over files. A name that matches none, even "*7", goes on to the file
    // search.
    if (const int embedded = findEmbeddedTexture(level.scene, path); embedded >= 0)
        return level.textures.embedded(level.scene, embedded);
    std::vector<std::string>* const problems = level.options.problems;
    if (const std::string file = findLevelTextureFile(path, level.options.findAsset); !file.empty()) {
        if (problems == nullptr)
            return level.textures.fromFile(file);
        std::string problem;
        // A file that failed stays in the store as a null texture, so later objects naming it get
        // null with no problem text: the failure is listed once per file. A missing file never
        // reaches the store and is reported for each object.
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

std::shared_ptr<Material> makeMaterial(LevelDrawContext& level, const aiMesh& mesh, const ShaderDefines& defines)
{
    const aiMaterial* material = materialOf(level.scene, mesh);
    const glm::vec3 ambient = colourOr(material, AI_MATKEY_COLOR_AMBIENT, glm::vec3(0.0f));
    // Colour comes from the texture (or the ambient term): diffuse stays white.
    const glm::vec3 diffuse(1.0f);
    const glm::vec3 specular = colourOr(material, AI_MATKEY_COLOR_SPECULAR, glm::vec3(0.0f));
    float shininess = DEFAULT_SHININESS;
    // Get leaves the variable untouched when the property is absent, so the default set above
    // survives.
    if (material != nullptr)
        material->Get(AI_MATKEY_SHININESS, shininess);

    std::shared_ptr<CTexture> texture = loadTexture(level, material);
    std::shared_ptr<MonoShader> shader = getShader(defines);
    // A null texture is an ordinary result here, and the object is drawn with the plain material.
    if (texture)
        return std::make_shared<TextureMaterial>(shader, ambient, diffuse, specular, shininess, texture);
    return std::make_shared<Material>(shader, ambient, diffuse, specular, shininess);
}


// Lives for one import, so that the texture store in its context can serve every object drawn
// through it.
class GeometryDrawer final : public LevelObjectDrawer {
public:
    // The store receives the budget's address, so the budget has to stay alive as long as textures
    // are being loaded.
    GeometryDrawer(const aiScene& scene, const LevelLoadOptions& options, ReadBudget& budget)
        : level{scene, options, LevelGlTextures(&budget, options.files)}
    {
    }

    void draw(const aiMesh& mesh, const LevelMesh& built, const ObjectMetadata& metadata, const std::string& name,
              PhysicsNode& node) override
    {
        // Held by a unique_ptr until it is named, so an exception on the way frees it; release
        // then hands the raw pointer to the node.
        auto geometry = std::make_unique<Geometry>(built.data, makeMaterial(level, mesh, metadata.shaderDefines));
        geometry->name = name + " geometry";
        node.addChild(geometry.release());
    }

private:
    LevelDrawContext level;
};

} // namespace

std::unique_ptr<LevelObjectDrawer> drawLevel(const aiScene& scene, const LevelLoadOptions& options, ReadBudget& budget)
{
    // Each call starts with an empty texture store, so textures are not shared between two
    // imports.
    return std::make_unique<GeometryDrawer>(scene, options, budget);
}

} // namespace velorun
