/*
 * Builds the material shader variants on demand and feeds them each frame. getShader looks a
 * symbol set up in shaderRegistry and builds a program on a miss; setAllFrameUniforms takes one
 * FrameView from the camera and sends it, with the lights and debug flags, to every registered
 * program. The setUniform overloads write to whichever program is bound, so setFrameUniforms binds
 * its own first. Afterwards the registry's last variant is still bound, and a mesh has to call use
 * on its own variant before uploading more.
 */
#include "MonoShader.h"

#include "DebugFlags.h"
#include "DirectionalLight.h"
#include "PointLight.h"
#include "ShaderCompile.h"
#include "framework/AssetPath.h"
#include "framework/Clock.h"
#include "scene/FPCamera.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstdlib>
#include <iostream>

namespace velorun {

namespace {

constexpr std::int64_t TICKS_PER_MILLISECOND = 10'000; // 100 ns ticks
constexpr std::int64_t MILLISECONDS_PER_HOUR = 3'600'000;
// The integer division drops the part hour: 4,294,967,296 / 3,600,000 gives 1193, so the wrap lies
// at 4,294,800,000 ms, which still fits 32 bits.
constexpr std::int64_t SHADER_CLOCK_WRAP = (std::int64_t(1) << 32) / MILLISECONDS_PER_HOUR * MILLISECONDS_PER_HOUR;

} // namespace

std::map<ShaderDefines, std::shared_ptr<MonoShader>> shaderRegistry;

std::shared_ptr<MonoShader> getShader(ShaderDefines defines)
{
    const auto found = shaderRegistry.find(defines);
    if (found != shaderRegistry.end())
        return found->second;
    // Built before it is registered: a variant that fails to compile ends the
    // process and is never seen by anyone.
    std::shared_ptr<MonoShader> shader(new MonoShader(defines));
    // The key is moved only now, after the constructor has taken its own copy of the set; the
    // pointer is copied, so map and caller share the variant.
    shaderRegistry.emplace(std::move(defines), shader);
    return shader;
}

std::string shaderHeader(const ShaderDefines& defines)
{
    // GLSL accepts the version directive only ahead of all other code, so the shader files put
    // after this header can carry none of their own.
    std::string header = "#version 330\n";
    for (const std::string& symbol : defines)
        header += "#define " + symbol + "\n";
    return header;
}

MonoShader::MonoShader(ShaderDefines variantDefines)
{
    const std::string vertexPath = findAssetPath("assets/shaders/texture.vert");
    const std::string fragmentPath = findAssetPath("assets/shaders/texture.frag");
    const std::string vertexText = readTextFile(vertexPath);
    const std::string fragmentText = readTextFile(fragmentPath);
    const std::string header = shaderHeader(variantDefines);

    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    // glCreateShader returns 0 when it fails.
    if (vertexShader == 0 || fragmentShader == 0) {
        std::cerr << "Error creating shader" << std::endl;
        std::exit(1);
    }
    // Both stages get the same header, so vertex and fragment code agree on which symbols are
    // defined.
    program = compileAndLink(vertexShader, fragmentShader, header + vertexText, header + fragmentText);
    defines = std::move(variantDefines);
}

void MonoShader::use() const
{
    glUseProgram(program);
}

GLint MonoShader::getUniformLocation(const std::string& name) const
{
    return glGetUniformLocation(program, name.c_str());
}

bool MonoShader::hasDefine(const std::string& name) const
{
    return defines.count(name) != 0;
}

void MonoShader::setUniform(const std::string& name, const glm::mat4& value) const
{
    // No transpose: glm stores matrices column by column, as GL reads them.
    glUniformMatrix4fv(getUniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void MonoShader::setUniform(const std::string& name, const glm::mat3& value) const
{
    glUniformMatrix3fv(getUniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}

void MonoShader::setUniform(const std::string& name, const glm::vec3& value) const
{
    glUniform3f(getUniformLocation(name), value.x, value.y, value.z);
}

void MonoShader::setUniform(const std::string& name, std::int32_t value) const
{
    glUniform1i(getUniformLocation(name), value);
}

// For uniforms declared uint; GL refuses this call on an int or float uniform and leaves its value
// as it was.
void MonoShader::setUniform(const std::string& name, std::uint32_t value) const
{
    glUniform1ui(getUniformLocation(name), value);
}

void MonoShader::setUniform(const std::string& name, float value) const
{
    glUniform1f(getUniformLocation(name), value);
}

FrameView frameView(FPCamera& camera)
{
    FrameView view;
    // The previous matrix must be read first: asking for the current one
    // replaces it.
    view.previousViewProjection = camera.getPrevViewProjectionMatrix();
    view.viewProjection = camera.getViewProjectionMatrix();
    view.cameraPosition = camera.getWorldPosition();
    // Ticks are 100 ns long, so 25,000,000 of them since startTime make 2,500 ms.
    view.timeMilliseconds = shaderClock((systemTicks() - startTime) / TICKS_PER_MILLISECOND);
    return view;
}

std::uint32_t shaderClock(std::int64_t milliseconds)
{
    // At 4,294,800,000 ms the result is 0 again. The count must not be negative: % keeps the sign,
    // and the cast would turn -1 into 4,294,967,295.
    return static_cast<std::uint32_t>(milliseconds % SHADER_CLOCK_WRAP);
}

FrameView setAllFrameUniforms(FPCamera& camera, const DirectionalLight& dirL, const PointLight& pointL)
{
    const FrameView view = frameView(camera);
    for (const auto& [defines, shader] : shaderRegistry)
        shader->setFrameUniforms(view, dirL, pointL);
    return view;
}

void MonoShader::setFrameUniforms(const FrameView& view, const DirectionalLight& dirL, const PointLight& pointL) const
{
    use();
    setUniform("prevViewProjMatrix", view.previousViewProjection);
    setUniform("viewProjMatrix", view.viewProjection);
    setUniform("camera_world", view.cameraPosition);
    setUniform("dirL.color", dirL.color);
    setUniform("dirL.direction", dirL.direction);
    setUniform("pointL.color", pointL.color);
    setUniform("pointL.position", pointL.position);
    setUniform("pointL.attenuation", pointL.attenuation);
    setUniform("draw_normals", std::int32_t(drawNormals ? 1 : 0));
    setUniform("draw_texcoords", std::int32_t(drawTexcoords ? 1 : 0));
    // Other variants skip the clock's lookup and upload.
    if (hasDefine("ANIM") || hasDefine("BLOBBY") || hasDefine("PROC"))
        setUniform("time", view.timeMilliseconds);
}

} // namespace velorun
