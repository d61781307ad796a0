#pragma once
// The surface values of one mesh (Phong colours and shininess) and the shader
// variant it is drawn with. setUniforms uploads them into that variant, which
// the caller has made current. Materials never touch GL objects' lifetimes.
#include <glm/glm.hpp>

#include <memory>

namespace velorun {

class MonoShader;

class Material {
public:
    Material(std::shared_ptr<MonoShader> shader, glm::vec3 ambientColor, glm::vec3 diffuseColor,
             glm::vec3 specularColor, float specularAlpha);
    virtual ~Material();

    std::shared_ptr<MonoShader> shader;
    glm::vec3 ambientColor;
    glm::vec3 diffuseColor;
    glm::vec3 specularColor;
    float specularAlpha; // shininess exponent

    // "specularAlpha", "ambientColor", "diffuseColor", "specularColor".
    virtual void setUniforms();

protected:
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;
};

} // namespace velorun
