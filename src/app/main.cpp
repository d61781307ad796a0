// The entry point: reads the command line, opens the one window with its GL
// context, starts the framework, builds the scene and hands it to the frame
// loop (ShellFrame.cpp) until the window is closed or Escape is released.
// Progress and start-up errors go to standard output, one flushed line each;
// a start-up failure prints "ERROR: " and the reason, waits for Enter and
// exits 1.
#include "app/BoardLink.h"
#include "app/Shell.h"

#include "app/WindowServices.h"
#include "audio/Audio.h"
#include "framework/AssetPath.h"
#include "framework/PrintableText.h"
#include "gl/Framework.h"
#include "level/LevelLint.h"
#include "run/LevelChecksum.h"
#include "run/PlaySession.h"
#include "run/Tick.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "world/World.h"

#include <GLFW/glfw3.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velorun {
namespace {

// Files the game cannot draw a frame without, looked for before any window
// opens: a game that does not find them says where it looked, rather than
// failing later on a shader compiled from nothing.
const std::vector<std::string> SHADER_FILES = {"assets/shaders/texture.vert", "assets/shaders/texture.frag",
                                               "assets/shaders/post.vert",    "assets/shaders/post.frag",
                                               "assets/shaders/text.vert",    "assets/shaders/text.frag"};

// Why the game refused a level maker's level, as velorun-lint puts it first.
std::string refusalLine(const std::string& path, const std::string& importerLine)
{
    for (const LintEntry& entry : lintLevel(path).entries) {
        if (entry.severity == LintSeverity::Error)
            return formatEntry(path, entry);
    }
    return importerLine;
}

int run(int argc, char** argv)
{
    reportFileSizeLimitAsWriteError();
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.ok()) {
        std::cerr << commandLine.error << std::endl;
        return 1;
    }
    if (commandLine.options.help) {
        std::cout << helpText() << "\n" << std::flush;
        return 0;
    }
    if (commandLine.options.version) {
        std::cout << versionText() << std::flush;
        return 0;
    }
    if (commandLine.options.runs)
        return listKeptRuns();

    // The player's settings fill in what the command line left out. A bad
    // key costs one line and its default; the game goes on.
    const SettingsRead settingsRead = readSettingsFile(defaultSettingsPath());
    for (const std::string& warning : settingsRead.warnings)
        std::cerr << printableText(warning) << std::endl;
    const Settings& settings = settingsRead.settings;
    if (const std::optional<int> code = runBoardCommand(commandLine.options, settings))
        return *code;
    Options options = applySettings(settings, commandLine);
    if (!fetchBoardReplay(options.replay, settings))
        return 1;

    if (const std::string missing = missingGameFiles(SHADER_FILES); !missing.empty())
        return failStartup(missing);

    // A run to watch is checked before any window opens: a damaged file or a
    // run of no level found stops here with one line, like velorun-sim's.
    RunFile watched;
    const auto watchProblem = [&options](const std::string& problem) {
        std::cerr << "velorun: " << printableText(options.replay) << ": " << printableText(problem) << std::endl;
        return 1;
    };
    if (!options.replay.empty()) {
        if (const std::string problem = readWatchedRun(options.replay, watched); !problem.empty())
            return watchProblem(problem);
    }
    bool makersLevel = !options.level.empty();
    const LevelSource level = options.replay.empty() ? levelToPlay(options)
                                                     : watchedRunLevel(watched, options, makersLevel);
    // The level's files are read once: its checksum, what is drawn and the
    // bodies of every restart (and seek) come from the same bytes.
    const auto levelFiles = std::make_shared<LevelFiles>(level.path);
    if (!options.replay.empty()) {
        if (const std::string problem = checkWatchedRun(watched, *levelFiles, !options.level.empty());
            !problem.empty())
            return watchProblem(problem);
    }

    GLFWwindow* window = nullptr;
    WindowSize size{options.width, options.height};
    if (const std::string problem = openWindow(commandLine, settings, options, window, size); !problem.empty())
        return failStartup(problem);
    FrameResources frame;
    if (const std::string problem = startDrawing(window, size, settings, frame); !problem.empty())
        return failStartup(problem);

    // A local of the entry point, destroyed first at shutdown.
    std::optional<FPCamera> camera(std::in_place);
    camera->name = "camera";
    camera->wideFov = settings.fieldOfView;
    camera->fov = settings.fieldOfView;
    // The HUD reads the Game shown through the global instance.
    const World world = buildWorld(window, *camera, options.cheat);
    Game* game = world.game;
    game->becomeInstance();
    glfwSetWindowUserPointer(window, game);
    GameNode* levelRoot = nullptr;
    std::vector<std::string> textureProblems;
    if (const std::string levelError = loadLevelInto(world, levelRoot, level, makersLevel, *levelFiles,
                                                     textureProblems);
        !levelError.empty()) {
        if (!makersLevel)
            return failStartup(levelError);
        // A level maker's own level: the checker's first error (the
        // importer's own line when the checker finds none), and no waiting
        // for a key.
        glfwTerminate();
        std::cerr << printableText(refusalLine(level.path, levelError)) << std::endl;
        return 1;
    }
    frame.hud = createHud(frame.hudRoot, &game->finished);
    frame.runHud = createRunHud(frame.hudRoot, &game->finished);
    frame.extras = createExtrasHud(frame.hudRoot);
    frame.directionalLight = {glm::vec3(0.8f), glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f))};
    frame.pointLight = {glm::vec3(1.0f), glm::vec3(0.0f, -3.0f, 0.0f), glm::vec3(1.0f, 0.4f, 0.1f)};

    const bool watching = !options.replay.empty();
    const WindowKeys windowKeys(window);
    RunKeys keys(windowKeys, watching);
    game->keyFilter = [&keys](int key, int action) { return keys.claim(key, action); };
    // Watching keeps no run of its own.
    const RunStore store(watching ? std::string() : defaultRunsFolder());
    if (!watching)
        removeLeftovers(store.getFolder(), std::time(nullptr));
    std::string checksumProblem;
    std::optional<uint64_t> checksum;
    if (!watching) {
        checksum = levelChecksum(*levelFiles, checksumProblem);
        if (!checksum)
            std::cerr << "Runs will not be kept: " << printableText(level.path) << ": "
                      << printableText(checksumProblem) << std::endl;
    }
    // A version 1 run is watched with the variable frame step it was made with.
    const float tickLength = !watching ? TICK_LENGTH : watched.fixedTick() ? watched.tickLength : 0.0f;
    // Watching plays the file it was checked against, never another.
    PlaySession session(SessionSetup{world, &*camera, levelRoot, bodiesOf(level, levelFiles), checksum, &keys,
                                     watching ? nullptr : &store, tickLength,
                                     watching ? std::nullopt : std::optional<LevelSource>(level)});
    session.noteTextureProblems(textureProblems);
    BoardLink board(settings, watching);
    board.attachHud(frame.hudRoot, &game->finished);
    session.onKept = board.keptRuns();

    Audio audio;
    startAudio(audio, settings);

    int exitCode = 0;
    {
        // What the frame loop keeps goes before the camera and the framework.
        Shell shell(window, size, *camera, session, keys, frame, watching ? &watched : nullptr,
                    std::filesystem::path(options.replay).filename().string(), settings, audio, store, board);
        exitCode = runFrameLoop(shell);
    }

    camera.reset();
    shutdownFramework();
    glfwTerminate();
    return exitCode;
}

} // namespace
} // namespace velorun

int main(int argc, char** argv)
{
    return velorun::run(argc, argv);
}
