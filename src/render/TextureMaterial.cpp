/*
 * Adds the diffuse texture to the uniforms that the base Material sets.
 */
#include "TextureMaterial.h"

#include "CTexture.h"
#include "MonoShader.h"

namespace velorun {

TextureMaterial::TextureMaterial(std::shared_ptr<MonoShader> shader, glm::vec3 ambientColor, glm::vec3 diffuseColor,
                                 glm::vec3 specularColor, float specularAlpha, std::shared_ptr<CTexture> texture)
    : Material(std::move(shader), ambientColor, diffuseColor, specularColor, specularAlpha)
    , texture(std::move(texture))
{
}

TextureMaterial::~TextureMaterial() = default;

void TextureMaterial::setUniforms()
{
    Material::setUniforms();
    if (shader->hasDefine("NO_TEXTURE"))
        return;
    // Past the early return texture must not be null; a NO_TEXTURE shader never gets here, so
    // there the pointer is not touched.
    texture->bind(0);
    shader->setUniform("diffuseTexture", std::int32_t(0));
}

} // namespace velorun
