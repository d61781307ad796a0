#pragma once
// One linked variant of the material shader pair ("assets/shaders/texture.vert"
// and ".frag"), compiled with a header that defines exactly its symbols.
// Variants are made only by getShader and kept in shaderRegistry for the whole
// run, so meshes with equal symbol sets share one program. GL objects are never
// deleted. A compile error ends the process (standard error, exit 1).
#include "framework/ShaderDefines.h"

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

// What every variant sees of one frame's view.
struct FrameView {
    glm::mat4 previousViewProjection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    std::uint32_t timeMilliseconds = 0; // the animated variants' "time"
};

// The frame's view, read once: the camera's previous view-projection (equal
// to the current one on its first frame), then the current one, which the
// camera keeps as the next frame's previous. Reading them per variant would
// give every variant after the first no motion at all.
FrameView frameView(FPCamera& camera);

// The animated shaders' clock from milliseconds since start. It wraps after
// 1193 hours, the most whole hours a 32-bit count holds, rather than at 2^32:
// the shaders' motions repeat on the hour, so they run on across the wrap.
std::uint32_t shaderClock(std::int64_t milliseconds);

// frameView, then setFrameUniforms on every variant in registry order; the
// view is returned.
FrameView setAllFrameUniforms(FPCamera& camera, const DirectionalLight& dirL, const PointLight& pointL);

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

    // The values shared by every mesh of a frame: both view-projections,
    // camera position, the two lights, the debug views, and "time" for
    // "ANIM", "BLOBBY" and "PROC" variants.
    void setFrameUniforms(const FrameView& view, const DirectionalLight& dirL, const PointLight& pointL) const;

private:
    explicit MonoShader(ShaderDefines variantDefines);
    friend std::shared_ptr<MonoShader> getShader(ShaderDefines defines);
};

} // namespace velorun
