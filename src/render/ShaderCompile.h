#pragma once
// The two procedures every GL program of the game is built with: the
// material variants, the post-processing pass and the text pass.
#include "framework/ShaderFile.h"

#include <GL/glew.h>

#include <string>

namespace velorun {

// Compiles the two given shader objects from their sources, attaches them to a
// new program and links it. A stage that fails to compile ends the process
// (exit 1) with "Error compiling vertex shader: " or "Error compiling fragment
// shader: " and the info log on standard error. Link status is not checked.
GLuint compileAndLink(GLuint vertexShader, GLuint fragmentShader, const std::string& vertexSource,
                      const std::string& fragmentSource);

} // namespace velorun
