// The window, its GL context and what draws into it, made once at start-up.
#include "app/Shell.h"

#include "app/WindowServices.h"
#include "audio/Audio.h"
#include "framework/Fatal.h"
#include "framework/PrintableText.h"
#include "gl/Framework.h"
#include "app/GameFrame.h"
#include "text/TextManager.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <iostream>
#include <string_view>

namespace velorun {
namespace {

constexpr const char* WINDOW_TITLE = "Velorun";
constexpr int WINDOWED_REFRESH_RATE = 120; // Hz; full screen takes the monitor's

void logLine(std::string_view line)
{
    std::cout << line << std::endl;
}

// Context and window hints. Full screen takes the primary monitor in its
// current video mode, whose size replaces the options' from here on.
GLFWmonitor* setWindowHints(const Options& options, WindowSize& size)
{
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
    glfwWindowHint(GLFW_REFRESH_RATE, WINDOWED_REFRESH_RATE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    // No window samples: the scene is drawn off screen, and the post pass
    // smooths its edges.
    if (!options.fullscreen)
        return nullptr;

    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr)
        return nullptr; // GLFW has said why; a window is still better than none
    size = {mode->width, mode->height};
    glfwWindowHint(GLFW_RED_BITS, mode->redBits);
    glfwWindowHint(GLFW_GREEN_BITS, mode->greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, mode->blueBits);
    glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
    return monitor;
}

// Makes the context current and loads the GL entry points; the GLEW error
// text when that fails, empty otherwise.
std::string loadGl(GLFWwindow* window)
{
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE; // the core profile's entry points too
    const GLenum status = glewInit();
    if (status == GLEW_OK)
        return {};
    return reinterpret_cast<const char*>(glewGetErrorString(status));
}

void setInitialGlState()
{
    glClearColor(CLEAR_RED, CLEAR_GREEN, CLEAR_BLUE, 1.0f);
    glEnable(GL_DEPTH_TEST);
    applyRasterFlags();
}

// The window is handed over whatever init returned: the manager needs it for
// the projection even when a font failed.
bool startTextManager(GLFWwindow* window)
{
    logLine("Initializing TextManager...");
    TextManager& textManager = TextManager::instance();
    logLine("Loading fonts...");
    const bool initialised = textManager.init();
    textManager.setWindow(window);
    if (initialised)
        logLine("Done initializing TextManager");
    return initialised;
}

// Made once and kept for the run; its GL objects are never deleted, so
// freeing the object itself at the end touches no GL.
std::unique_ptr<PostProcessingShaderPipeline> startPostProcessing(WindowSize size, double renderScale)
{
    logLine("Setting up PostProcessingShaderPipeline...");
    return std::make_unique<PostProcessingShaderPipeline>(size.width, size.height, static_cast<float>(renderScale));
}

} // namespace

int failStartup(const std::string& message)
{
    glfwTerminate();
    reportAndWait("ERROR: " + printableText(message));
    return 1;
}

std::string openWindow(const CommandLine& commandLine, const Settings& settings, const Options& options,
                       GLFWwindow*& window, WindowSize& size)
{
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit())
        return "Failed to init GLFW";
    logLine("GLFW was initialized.");

    size = {options.width, options.height};
    GLFWmonitor* monitor = setWindowHints(options, size);
    window = glfwCreateWindow(size.width, size.height, WINDOW_TITLE, monitor, nullptr);
    if (window == nullptr)
        return "Failed to create window";
    if (const std::string glewError = loadGl(window); !glewError.empty())
        return "Failed to init GLEW: " + glewError;
    logLine("GLEW was initialized.");
    installGlDebugOutput();
    // A side the settings file set is changed there: the command line's
    // option would only hide the file's value for this one game.
    WindowSizeSources sizeSources;
    const std::string inSettings = " in " + defaultSettingsPath();
    if (!commandLine.given.contains("width") && settings.width != Options{}.width)
        sizeSources.width = std::string("\"") + SETTING_WIDTH + "\"" + inSettings;
    if (!commandLine.given.contains("height") && settings.height != Options{}.height)
        sizeSources.height = std::string("\"") + SETTING_HEIGHT + "\"" + inSettings;
    return checkWindowSize(size.width, size.height, sizeSources);
}

std::string startDrawing(GLFWwindow* window, WindowSize size, const Settings& settings, FrameResources& frame)
{
    if (!initFramework())
        return "Failed to init framework";
    logLine("Framework was initialized.");
    installWindowInput(window);
    setInitialGlState();

    if (!startTextManager(window))
        return "Failed to init TextManager";
    frame.postProcessing = startPostProcessing(size, settings.renderScale);
    return {};
}

void startAudio(Audio& audio, const Settings& settings)
{
    std::string problem;
    if (!audio.start(problem)) {
        std::cerr << "No sound: " << problem << std::endl;
        return;
    }
    audio.setVolume(settings.mute ? 0.0f : static_cast<float>(settings.volume));
}

} // namespace velorun
