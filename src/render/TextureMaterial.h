#pragma once
// A material with a diffuse texture on unit 0. Variants built with
// "NO_TEXTURE" draw it untextured: then nothing is bound and
// "diffuseTexture" is not set.
#include "Material.h"

namespace velorun {

class CTexture;

class TextureMaterial final : public Material {
public:
    TextureMaterial(std::shared_ptr<MonoShader> shader, glm::vec3 ambientColor, glm::vec3 diffuseColor,
                    glm::vec3 specularColor, float specularAlpha, std::shared_ptr<CTexture> texture);
    ~TextureMaterial() override;

    std::shared_ptr<CTexture> texture;

    void setUniforms() override;
};

} // namespace velorun
