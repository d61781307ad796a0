#pragma once
// Window-level services installed around the window and its GL context: the
// GLFW error reporter, the GL debug-message reporter, the window key callback
// with the debug toggles, and the cursor mode. Reports go to standard output,
// one flushed line each; none of them ever stops the program.
#include <GL/glew.h>

#include <string>

struct GLFWwindow;

namespace velorun {

// The driver's two chattiest ids (buffer placement and usage hints) that say
// nothing useful: dropped whatever their source, type or severity.
constexpr GLuint GL_DEBUG_ID_BUFFER_INFO = 131185;
constexpr GLuint GL_DEBUG_ID_BUFFER_PERFORMANCE = 131218;

// GLFW error callback: "GLFW error <code>: <description>".
void onGlfwError(int code, const char* description);

// "OpenGL Error: <message> [Source = .., Type = .., Severity = .., ID = ..]",
// with the AMD category values named like their standard counterparts.
std::string formatGlDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 const std::string& message);

// GL debug callback: prints formatGlDebugMessage unless the id is dropped.
void GLAPIENTRY onGlDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 GLsizei length, const GLchar* message, const void* userParam);

// Installs onGlDebugMessage with synchronous delivery, when the driver offers
// debug output at all.
void installGlDebugOutput();

// Window key callback: every event goes to the Game in the window's user
// pointer first; then, on release only, Escape closes the window and N, T, F1
// and F2 flip their debug flags (F1 and F2 also set the GL state).
void onWindowKey(GLFWwindow* window, int key, int scancode, int action, int mods);

// Key callback and a hidden, unbounded (disabled) cursor for mouse look.
void installWindowInput(GLFWwindow* window);

// The largest sizes the GL renders, in pixels: a window beyond any of them
// shows nothing but GL errors.
struct GlSizeLimits {
    int renderbuffer = 0; // GL_MAX_RENDERBUFFER_SIZE
    int texture = 0;      // GL_MAX_TEXTURE_SIZE
    int viewportWidth = 0;  // GL_MAX_VIEWPORT_DIMS
    int viewportHeight = 0; // GL_MAX_VIEWPORT_DIMS
};

// The limits of the current context.
GlSizeLimits queryGlSizeLimits();

// Where each side of the window was set, as the advice to change it names
// it: the command line's option, or the settings file's key.
struct WindowSizeSources {
    std::string width = "--width";
    std::string height = "--height";
};

// One line naming the first limit a width x height frame exceeds, and where
// that side is set; empty when the frame fits.
std::string windowSizeProblem(int width, int height, const GlSizeLimits& limits,
                              const WindowSizeSources& sources = {});

// With a current context: windowSizeProblem against its limits.
std::string checkWindowSize(int width, int height, const WindowSizeSources& sources = {});

// Start-up: enables face culling and line mode for whichever flag is set
// (neither, on a fresh start); GL's defaults stand otherwise.
void applyRasterFlags();

} // namespace velorun
