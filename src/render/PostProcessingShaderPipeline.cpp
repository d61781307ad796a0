#include "PostProcessingShaderPipeline.h"

#include "ShaderCompile.h"
#include "framework/AssetPath.h"

#include <iostream>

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

GLuint createTarget(int width, int height, GLenum type, GLenum attachment)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, width, height, 0, GL_RGB, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    return texture;
}

} // namespace

PostProcessingShaderPipeline::PostProcessingShaderPipeline(int width, int height)
{
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    colorTexture = createTarget(width, height, GL_UNSIGNED_BYTE, GL_COLOR_ATTACHMENT0);
    velocityTexture = createTarget(width, height, GL_FLOAT, GL_COLOR_ATTACHMENT1);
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
    const GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    program = compileAndLink(vertexShader, fragmentShader, vertexSource, fragmentSource);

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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour went into both targets; where nothing is drawn the
    // velocity must read zero instead.
    const GLfloat noMotion[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glClearBufferfv(GL_COLOR, 1, noMotion);
}

void PostProcessingShaderPipeline::end()
{
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(program);
    glBindVertexArray(quadVao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, velocityTexture);
    glUniform1i(glGetUniformLocation(program, "screenTexture"), 0);
    glUniform1i(glGetUniformLocation(program, "velocityTexture"), 1);
    glDrawArrays(GL_TRIANGLES, 0, QUAD_VERTEX_COUNT);
    glBindVertexArray(0);
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
}

} // namespace velorun
