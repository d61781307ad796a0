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
    shaderRegistry.emplace(std::move(defines), shader);
    return shader;
}

std::string shaderHeader(const ShaderDefines& defines)
{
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
    if (vertexShader == 0 || fragmentShader == 0) {
        std::cerr << "Error creating shader" << std::endl;
        std::exit(1);
    }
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

void MonoShader::setUniform(const std::string& name, std::uint32_t value) const
{
    glUniform1ui(getUniformLocation(name), value);
}

void MonoShader::setUniform(const std::string& name, float value) const
{
    glUniform1f(getUniformLocation(name), value);
}

void MonoShader::setFrameUniforms(FPCamera& camera, const DirectionalLight& dirL, const PointLight& pointL) const
{
    use();
    // The previous matrix must be read first: asking for the current one
    // replaces it. Only the first variant of a frame therefore sees motion.
    setUniform("prevViewProjMatrix", camera.getPrevViewProjectionMatrix());
    setUniform("viewProjMatrix", camera.getViewProjectionMatrix());
    setUniform("camera_world", camera.getWorldPosition());
    setUniform("dirL.color", dirL.color);
    setUniform("dirL.direction", dirL.direction);
    setUniform("pointL.color", pointL.color);
    setUniform("pointL.position", pointL.position);
    setUniform("pointL.attenuation", pointL.attenuation);
    setUniform("draw_normals", std::int32_t(drawNormals ? 1 : 0));
    setUniform("draw_texcoords", std::int32_t(drawTexcoords ? 1 : 0));
    if (hasDefine("ANIM") || hasDefine("BLOBBY") || hasDefine("PROC")) {
        const std::int64_t milliseconds = (systemTicks() - startTime) / TICKS_PER_MILLISECOND;
        setUniform("time", static_cast<std::uint32_t>(milliseconds)); // low 32 bits
    }
}

} // namespace velorun
