/*
 * Reports GLFW and GL trouble on standard output, checks the window's size against the GL's
 * limits, and turns key releases into debug toggles. GL messages reach onGlDebugMessage, which
 * drops two ids and has the rest worded through the three name lookups. The size check reads the
 * current context's limits and compares both sides with them. The wireframe and culling flags are
 * shared: applyRasterFlags puts them into GL at start-up and onWindowKey flips them later, so flag
 * and GL state must change together. GL-related calls need a current context with its entry points
 * loaded.
 */
#include "WindowServices.h"

#include "DebugFlags.h"
#include "scene/Game.h"

#include <GLFW/glfw3.h>

#include <iostream>

namespace velorun {
namespace {

// Takes AMD categories beside the standard sources because AMD's older debug extension has one
// category where the standard has a source and a type. A category that tells only the type, such
// as GL_DEBUG_CATEGORY_DEPRECATION_AMD, comes out as "Unknown" here and is named by typeName.
const char* sourceName(GLenum source)
{
    switch (source) {
    case GL_DEBUG_SOURCE_API:
    case GL_DEBUG_CATEGORY_API_ERROR_AMD:
        return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
    case GL_DEBUG_CATEGORY_WINDOW_SYSTEM_AMD:
        return "Window System";
    case GL_DEBUG_SOURCE_SHADER_COMPILER:
    case GL_DEBUG_CATEGORY_SHADER_COMPILER_AMD:
        return "Shader Compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY:
        return "Third Party";
    case GL_DEBUG_SOURCE_APPLICATION:
    case GL_DEBUG_CATEGORY_APPLICATION_AMD:
        return "Application";
    case GL_DEBUG_SOURCE_OTHER:
    case GL_DEBUG_CATEGORY_OTHER_AMD:
        return "Other";
    default:
        return "Unknown";
    }
}

const char* typeName(GLenum type)
{
    switch (type) {
    case GL_DEBUG_TYPE_ERROR:
        return "Error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
    case GL_DEBUG_CATEGORY_DEPRECATION_AMD:
        return "Deprecated Behavior";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
    case GL_DEBUG_CATEGORY_UNDEFINED_BEHAVIOR_AMD:
        return "Undefined Behavior";
    case GL_DEBUG_TYPE_PORTABILITY:
        return "Portability";
    case GL_DEBUG_TYPE_PERFORMANCE:
    case GL_DEBUG_CATEGORY_PERFORMANCE_AMD:
        return "Performance";
    case GL_DEBUG_TYPE_OTHER:
    case GL_DEBUG_CATEGORY_OTHER_AMD:
        return "Other";
    default:
        return "Unknown";
    }
}

const char* severityName(GLenum severity)
{
    switch (severity) {
    case GL_DEBUG_SEVERITY_HIGH:
        return "High";
    case GL_DEBUG_SEVERITY_MEDIUM:
        return "Medium";
    case GL_DEBUG_SEVERITY_LOW:
        return "Low";
    default:
        return "Unknown";
    }
}

} // namespace

void onGlfwError(int code, const char* description)
{
    // The code prints in decimal: GLFW_NOT_INITIALIZED, 0x00010001, reads 65537.
    std::cout << "GLFW error " << code << ": " << description << std::endl;
}

std::string formatGlDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 const std::string& message)
{
    return "OpenGL Error: " + message + " [Source = " + sourceName(source) + ", Type = " +
           typeName(type) + ", Severity = " + severityName(severity) +
           ", ID = " + std::to_string(id) + "]";
}

void GLAPIENTRY onGlDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity,
                                 GLsizei length, const GLchar* message, const void*)
{
    if (id == GL_DEBUG_ID_BUFFER_INFO || id == GL_DEBUG_ID_BUFFER_PERFORMANCE)
        return;
    // A negative length means the text ends at its null character; otherwise exactly length
    // characters are copied.
    const std::string text = length >= 0 ? std::string(message, static_cast<std::size_t>(length))
                                         : std::string(message);
    std::cout << formatGlDebugMessage(source, type, id, severity, text) << std::endl;
}

void installGlDebugOutput()
{
    // GLEW fills this pointer in glewInit, so an earlier call would find it null and install
    // nothing, without a word.
    if (glDebugMessageCallback == nullptr)
        return;
    glDebugMessageCallback(onGlDebugMessage, nullptr);
    // The callback then runs inside the GL call that caused the message, so reports keep the order
    // of the calls. GL_DEBUG_OUTPUT is not enabled here: it starts enabled only in a debug
    // context, which the window hints ask for.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
}

GlSizeLimits queryGlSizeLimits()
{
    GlSizeLimits limits;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits.renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.texture);
    // This one query writes two values, width then height, so it needs an array.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    limits.viewportWidth = viewport[0];
    limits.viewportHeight = viewport[1];
    return limits;
}

std::string windowSizeProblem(int width, int height, const GlSizeLimits& limits, const WindowSizeSources& sources)
{
    // The frame is drawn into textures and renderbuffers of the window's size
    // before it reaches the screen, so each of their limits applies too.
    const struct {
        const char* side;
        const std::string& source;
        int size;
        const char* limitName;
        int limit;
    } checks[] = {
        {"width", sources.width, width, "GL_MAX_VIEWPORT_DIMS", limits.viewportWidth},
        {"height", sources.height, height, "GL_MAX_VIEWPORT_DIMS", limits.viewportHeight},
        {"width", sources.width, width, "GL_MAX_TEXTURE_SIZE", limits.texture},
        {"height", sources.height, height, "GL_MAX_TEXTURE_SIZE", limits.texture},
        {"width", sources.width, width, "GL_MAX_RENDERBUFFER_SIZE", limits.renderbuffer},
        {"height", sources.height, height, "GL_MAX_RENDERBUFFER_SIZE", limits.renderbuffer},
    };
    // The first failure wins, and a size equal to its limit passes. With both sides 20000 and
    // every limit 16384, the line names the width and GL_MAX_VIEWPORT_DIMS.
    for (const auto& check : checks) {
        if (check.size > check.limit)
            return std::string("Window ") + check.side + " " + std::to_string(check.size) +
                   " is more than this GL can render (" + check.limitName + " is " + std::to_string(check.limit) +
                   "); choose a smaller " + check.source;
    }
    return {};
}

std::string checkWindowSize(int width, int height, const WindowSizeSources& sources)
{
    return windowSizeProblem(width, height, queryGlSizeLimits(), sources);
}

void applyRasterFlags()
{
    if (backfaceCulling)
        glEnable(GL_CULL_FACE);
    if (wireframe)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

void onWindowKey(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    // The game (and through it the player and the camera) sees every event
    // before the window-level toggles are considered; a key it takes for
    // itself (Escape closing the course list) stops there.
    if (auto* game = static_cast<Game*>(glfwGetWindowUserPointer(window)); game && game->onKey(key, scancode, action, mods))
        return;
    // One keystroke flips a flag once: its press and any repeats while held are ignored here.
    if (action != GLFW_RELEASE)
        return;

    switch (key) {
    case GLFW_KEY_N:
        // Only the flag changes, as for T; unlike F1 and F2, no GL state goes with it.
        drawNormals = !drawNormals;
        break;
    case GLFW_KEY_T:
        drawTexcoords = !drawTexcoords;
        break;
    case GLFW_KEY_ESCAPE:
        // Only marks the window as closing; it stays open until the code that polls this mark ends
        // the loop.
        glfwSetWindowShouldClose(window, GLFW_TRUE);
        break;
    case GLFW_KEY_F1:
        wireframe = !wireframe;
        glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
        break;
    case GLFW_KEY_F2:
        backfaceCulling = !backfaceCulling;
        if (backfaceCulling)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        break;
    default:
        break;
    }
}

void installWindowInput(GLFWwindow* window)
{
    // Keys may arrive before the window's user pointer is set; onWindowKey then finds no Game and
    // goes straight to the toggles.
    glfwSetKeyCallback(window, onWindowKey);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
}

} // namespace velorun
