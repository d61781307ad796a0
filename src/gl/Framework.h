#pragma once
// Framework start-up and teardown. Start-up checks that a GL context is
// current and that the loader offers OpenGL 3.0, makes the built-in colour
// program current when no program is, and uploads the built-in teapot.
// Nothing in the game draws with either; the checks are what matters.
#include "FrameworkShader.h"
#include "Teapot.h"

#include <memory>

namespace velorun {

// The colour program, when start-up made one; none otherwise.
extern std::unique_ptr<FrameworkShader> colorShader;
extern TeapotMesh teapotMesh;

// Call with the window's context current, after the GL loader started.
// Writes "No context available. Exiting." or "GLEW not available. Exiting."
// to standard output and returns false when a check fails.
bool initFramework();

// Deletes the teapot's buffers and the colour program (leaving no program
// current). Call once, before the window system is terminated.
void shutdownFramework();

} // namespace velorun
