#pragma once
// One linked variant of the material shader pair ("assets/shaders/texture.vert"
// and ".frag"), compiled with a header that defines exactly its symbols.
// Variants are made only by getShader and kept in shaderRegistry for the whole
// run, so meshes with equal symbol sets share one program. GL objects are never
// deleted. A compile error ends the process (standard error, exit 1).
#include "ShaderDefines.h"

#include <GL/glew.h>
#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velorun {

class FPCamera;
struct DirectionalLight;
struct PointLight;
class MonoShader;

// Every variant built so far, in key order (the empty set first). The main
// loop walks it once a frame for setFrameUniforms.
extern std::map<ShaderDefines, std::shared_ptr<MonoShader>> shaderRegistry;

// The variant for this symbol set, built and registered on first use.
std::shared_ptr<MonoShader> getShader(ShaderDefines defines);

// "#version 330\n" then "#define <symbol>\n" per symbol, in set order.
std::string shaderHeader(const ShaderDefines& defines);

class MonoShader {
public:
    GLuint program = 0;
    ShaderDefines defines;

    void use() const;
    // Asked of the GL on every call; -1 when the program lacks the uniform.
    GLint getUniformLocation(const std::string& name) const;
    bool hasDefine(const std::string& name) const;

    // Upload to the program that is current now (call use first). A uniform the
    // program lacks is skipped silently.
    void setUniform(const std::string& name, const glm::mat4& value) const;
    void setUniform(const std::string& name, const glm::mat3& value) const;
    void setUniform(const std::string& name, const glm::vec3& value) const;
    void setUniform(const std::string& name, std::int32_t value) const;
    void setUniform(const std::string& name, std::uint32_t value) const;
    void setUniform(const std::string& name, float value) const;

    // The values shared by every mesh of a frame: both view-projections (the
    // previous one read before the camera refreshes it), camera position, the
    // two lights, the debug views, and "time" (milliseconds since start) for
    // "ANIM", "BLOBBY" and "PROC" variants.
    void setFrameUniforms(FPCamera& camera, const DirectionalLight& dirL, const PointLight& pointL) const;

private:
    explicit MonoShader(ShaderDefines variantDefines);
    friend std::shared_ptr<MonoShader> getShader(ShaderDefines defines);
};

} // namespace velorun
