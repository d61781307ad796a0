/*
 * Holds plain surface values and sends all four to the shared shader variant on each setUniforms
 * call; nothing is cached, so a changed field takes effect at the next call.
 */
#include "Material.h"

#include "MonoShader.h"

namespace velorun {

Material::Material(std::shared_ptr<MonoShader> shader, glm::vec3 ambientColor, glm::vec3 diffuseColor,
                   glm::vec3 specularColor, float specularAlpha)
    : shader(std::move(shader))
    , ambientColor(ambientColor)
    , diffuseColor(diffuseColor)
    , specularColor(specularColor)
    , specularAlpha(specularAlpha)
{
}

Material::~Material() = default;

void Material::setUniforms()
{
    shader->setUniform("specularAlpha", specularAlpha);
    shader->setUniform("ambientColor", ambientColor);
    shader->setUniform("diffuseColor", diffuseColor);
    shader->setUniform("specularColor", specularColor);
}

} // namespace velorun
