#include "PostProcessingShaderPipeline.h"

#include "ShaderCompile.h"
#include "framework/AssetPath.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace velorun {

namespace {

// Two counter-clockwise triangles over the whole screen: x, y, z, u, v.
constexpr GLfloat QUAD_VERTICES[] = {
    -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, //
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, //
    1.0f, -1.0f, 0.0f, 1.0f, 0.0f, //
    -1.0f, 1.0f, 0.0f, 0.0f, 1.0f, //
    1.0f, -1.0f, 0.0f, 1.0f, 0.0f, //
    1.0f, 1.0f, 0.0f, 1.0f, 1.0f, //
};
constexpr GLsizei QUAD_STRIDE = 5 * sizeof(GLfloat);
constexpr GLsizei QUAD_VERTEX_COUNT = 6;

GLuint createTarget(int width, int height, GLenum internalFormat, GLenum format, GLenum type, GLenum attachment)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The edge smoothing reads between pixels, up to the picture's border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    return texture;
}

// Whatever the debug keys set, the quad covers the window: as lines (F1) it
// would leave most of the picture out, and it is no part of the scene to cull
// (F2). The modes are put back for the next frame's scene.
class FilledQuadState {
public:
    FilledQuadState()
    {
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        culling = glIsEnabled(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_CULL_FACE);
    }
    ~FilledQuadState()
    {
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
        if (culling)
            glEnable(GL_CULL_FACE);
    }
    FilledQuadState(const FilledQuadState&) = delete;
    FilledQuadState& operator=(const FilledQuadState&) = delete;

private:
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    GLboolean culling = GL_FALSE;
};

// Stretches the post pass's picture over the window, filtered: a textured
// quad costs a software renderer a fraction of a filtered blit.
constexpr const char* UPSCALE_FRAGMENT = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D screenTexture;
void main()
{
    fragColor = vec4(texture(screenTexture, uv).rgb, 1.0);
}
)";

// The source with "#define name" after its version line, which must stay first.
std::string withDefine(const std::string& source, const std::string& name)
{
    const std::size_t lineEnd = source.find('\n');
    return source.substr(0, lineEnd + 1) + "#define " + name + "\n" + source.substr(lineEnd + 1);
}

} // namespace

PostProcessingShaderPipeline::PostProcessingShaderPipeline(int width, int height, float renderScale)
    : windowWidth(width), windowHeight(height),
      drawnWidth(std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * renderScale)))),
      drawnHeight(std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * renderScale))))
{
    const bool scaled = drawnWidth != width || drawnHeight != height;
    if (scaled) {
        glGenFramebuffers(1, &scaledFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, scaledFramebuffer);
        scaledTexture = createTarget(drawnWidth, drawnHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_ATTACHMENT0);
    }
    width = drawnWidth;
    height = drawnHeight;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The lit colour never leaves 0..1 on its way to the window, so eight bits
    // a channel hold it; half as many bytes to write and read as half floats.
    colorTexture = createTarget(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_ATTACHMENT0);
    // Motion is signed and only two-dimensional.
    velocityTexture = createTarget(width, height, GL_RG16F, GL_RG, GL_FLOAT, GL_COLOR_ATTACHMENT1);
    const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, drawBuffers);

    glGenRenderbuffers(1, &depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::cout << "ERROR::FRAMEBUFFER:: Framebuffer is not complete!" << std::endl;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const std::string vertexSource = readTextFile(findAssetPath("assets/shaders/post.vert"));
    const std::string fragmentSource = readTextFile(findAssetPath("assets/shaders/post.frag"));
    program = compileAndLink(glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER), vertexSource,
                             fragmentSource);
    stillProgram = compileAndLink(glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER), vertexSource,
                                  withDefine(fragmentSource, "STILL_VIEW"));
    if (scaledFramebuffer != 0)
        upscaleProgram = compileAndLink(glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER),
                                        vertexSource, UPSCALE_FRAGMENT);

    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadBuffer);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof QUAD_VERTICES, QUAD_VERTICES, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, QUAD_STRIDE, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, QUAD_STRIDE, reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
    glBindVertexArray(0);
}

void PostProcessingShaderPipeline::begin()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (scaledFramebuffer != 0)
        glViewport(0, 0, drawnWidth, drawnHeight);
    if (!sceneMoves) {
        // Nothing will read the velocity: it is neither cleared nor written.
        const GLenum colourOnly[] = {GL_COLOR_ATTACHMENT0, GL_NONE};
        glDrawBuffers(2, colourOnly);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour went into both targets; where nothing is drawn the
    // velocity must read zero instead.
    const GLfloat noMotion[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glClearBufferfv(GL_COLOR, 1, noMotion);
}

void PostProcessingShaderPipeline::end()
{
    glBindFramebuffer(GL_FRAMEBUFFER, scaledFramebuffer);
    const GLuint drawing = sceneMoves ? program : stillProgram;
    glProgramUniform1f(drawing, glGetUniformLocation(drawing, "flash"), flash);
    drawQuad(drawing, {{colorTexture, "screenTexture"}, {velocityTexture, "velocityTexture"}});
    if (scaledFramebuffer != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
        drawQuad(upscaleProgram, {{scaledTexture, "screenTexture"}});
        glActiveTexture(GL_TEXTURE1);
    }
}

void PostProcessingShaderPipeline::drawQuad(GLuint quadProgram,
                                            std::initializer_list<std::pair<GLuint, const char*>> textures) const
{
    glDisable(GL_DEPTH_TEST);
    glUseProgram(quadProgram);
    glBindVertexArray(quadVao);
    GLint unit = 0;
    for (const auto& [texture, name] : textures) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(glGetUniformLocation(quadProgram, name), unit);
        ++unit;
    }
    {
        const FilledQuadState filled;
        glDrawArrays(GL_TRIANGLES, 0, QUAD_VERTEX_COUNT);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
}

} // namespace velorun
