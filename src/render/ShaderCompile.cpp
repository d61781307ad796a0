/*
 * Turns a pair of GLSL sources into one linked program. Both stages go through the same compile
 * step, which ends the process on failure, so the attach and link steps run only with compiled
 * stages.
 */
#include "ShaderCompile.h"

#include <cstdlib>
#include <iostream>

namespace velorun {

namespace {

void compileStage(GLuint shader, const std::string& source, const char* failurePrefix)
{
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        // At most 512 bytes are written, terminator included, so a longer log is cut short.
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::cerr << failurePrefix << log << std::endl;
        std::exit(1);
    }
}

} // namespace

GLuint compileAndLink(GLuint vertexShader, GLuint fragmentShader, const std::string& vertexSource,
                      const std::string& fragmentSource)
{
    compileStage(vertexShader, vertexSource, "Error compiling vertex shader: ");
    compileStage(fragmentShader, fragmentSource, "Error compiling fragment shader: ");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    glValidateProgram(program);
    return program;
}

} // namespace velorun
