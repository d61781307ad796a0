// The entry point: reads the command line, opens the one window with its GL
// context, starts the framework, builds the scene and runs the frame loop
// until the window is closed or Escape is released. Progress and start-up
// errors go to standard output, one flushed line each; a start-up failure
// prints "ERROR: " and the reason, waits for Enter and exits 1.
#include "app/CommandLine.h"
#include "app/CourseMenu.h"
#include "app/MouseLook.h"
#include "app/RunSounds.h"
#include "app/Settings.h"
#include "app/WatchTimeline.h"
#include "app/WindowServices.h"
#include "audio/Audio.h"
#include "framework/AssetPath.h"
#include "framework/Fatal.h"
#include "framework/PrintableText.h"
#include "gl/Framework.h"
#include "framework/XdgFolder.h"
#include "level/AssetTreeIOSystem.h"
#include "level/LevelFiles.h"
#include "level/LevelImporter.h"
#include "leveldraw/LevelDraw.h"
#include "LevelLint.h"
#include "physics/PhysicsEngine.h"
#include "physics/StartupBodies.h"
#include "render/DirectionalLight.h"
#include "render/GhostNode.h"
#include "render/MonoShader.h"
#include "render/PointLight.h"
#include "render/PostProcessingShaderPipeline.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "scene/GameNode.h"
#include "run/LevelChecksum.h"
#include "run/PlaySession.h"
#include "app/RunKeys.h"
#include "run/RunStore.h"
#include "run/RunWatch.h"
#include "run/Simulation.h"
#include "run/Tick.h"
#include "world/World.h"
#include "text/GameFrame.h"
#include "text/Hud.h"
#include "text/AnimatedText.h"
#include "text/TextManager.h"
#include "text/TimerText.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velorun {
namespace {

constexpr const char* WINDOW_TITLE = "Velorun";
constexpr int WINDOWED_REFRESH_RATE = 120; // Hz; full screen takes the monitor's
// Each frame runs the ticks the frame before it lasted; the first one has no
// predecessor.
constexpr double FIRST_FRAME_TIME = 1.0 / 60.0; // seconds
constexpr const char* LEVEL_FILE = "assets/models/level.obj";
// Files the game cannot draw a frame without, looked for before any window
// opens: a game that does not find them says where it looked, rather than
// failing later on a shader compiled from nothing.
const std::vector<std::string> SHADER_FILES = {"assets/shaders/texture.vert", "assets/shaders/texture.frag",
                                               "assets/shaders/post.vert",    "assets/shaders/post.frag",
                                               "assets/shaders/text.vert",    "assets/shaders/text.frag"};
// Closer than this to the player's body, the ghost is not drawn: the two
// capsules overlap and the camera would be inside it.
constexpr float GHOST_OVERLAP_DISTANCE = 2.0f * (PLAYER_RADIUS + PLAYER_HALF_HEIGHT); // units

void logLine(std::string_view line)
{
    std::cout << line << std::endl;
}

// Start-up failure: nothing made so far is released but the window system.
int failStartup(const std::string& message)
{
    glfwTerminate();
    reportAndWait("ERROR: " + printableText(message));
    return 1;
}

// Window size in pixels: the options' size, or the monitor's in full screen.
struct WindowSize {
    int width;
    int height;
};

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

// What the frame loop draws with, made once at start-up and kept for the run.
struct FrameResources {
    std::unique_ptr<PostProcessingShaderPipeline> postProcessing;
    // The HUD's nodes, the course list and the notice: updated once per drawn
    // frame (their fades are the frame's, not the run's ticks'), drawn after
    // the world.
    PlainNode hudRoot;
    Hud hud{};
    RunHud runHud{};
    ExtrasHud extras{};
    DirectionalLight directionalLight;
    PointLight pointLight;
};

// ---- Start-up steps ---------------------------------------------------------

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

// The sound output, once there is a window. A machine without an audio
// device plays on in silence, after one line that says so.
void startAudio(Audio& audio, const Settings& settings)
{
    std::string problem;
    if (!audio.start(problem)) {
        std::cerr << "No sound: " << problem << std::endl;
        return;
    }
    audio.setVolume(settings.mute ? 0.0f : static_cast<float>(settings.volume));
}

// The level to play: the one --level names, whose textures are looked for in
// the asset tree that holds it, or "assets/models/level.obj" through
// findAssetPath (empty path: not found).
LevelSource levelToPlay(const Options& options)
{
    if (!options.level.empty())
        return {options.level, AssetTreeIOSystem::finderFor(options.level), drawLevel};
    return {findAssetPath(LEVEL_FILE), findAssetPath, drawLevel};
}

// Level: loadLevel, then into the world (attachLevel). Everything after this needs a level, so a level
// that cannot be loaded stops the start-up: the message, empty when all went
// well. The shipped level's importer lines go to standard error and the
// message names the file; with oneLine (a level maker's own level) the
// message is the importer's one line, as the checker gives it, and a
// texture that cannot be used is left out with a line in textureProblems
// (the shipped level's ends the game). files: the load's snapshot.
std::string loadLevelInto(const World& world, GameNode*& root, const LevelSource& source,
                          bool oneLine, LevelFiles& files, std::vector<std::string>& textureProblems)
{
    if (source.path.empty())
        return std::string("Could not find level file: ") + LEVEL_FILE;
    std::string problem;
    try {
        LevelLoadOptions options;
        options.drawing = source.drawing;
        options.findAsset = source.findAsset;
        options.problem = oneLine ? &problem : nullptr;
        options.files = &files;
        options.problems = oneLine ? &textureProblems : nullptr;
        root = loadLevel(source.path, *world.engine, options);
    } catch (const LevelLoadError& error) {
        problem = error.what();
        if (!oneLine)
            std::cerr << printableText(problem) << std::endl;
    }
    if (root == nullptr)
        return oneLine ? problem : "Failed to load level: " + source.path;
    attachLevel(world, root);
    return {};
}

// Why the game refused a level maker's level, as velorun-lint puts it first.
std::string refusalLine(const std::string& path, const std::string& importerLine)
{
    for (const LintEntry& entry : lintLevel(path).entries) {
        if (entry.severity == LintSeverity::Error)
            return formatEntry(path, entry);
    }
    return importerLine;
}

// ---- Frame steps --------------------------------------------------------------

// ---------------------------------------------------------------------------

// The length of the frame just drawn. A clock that steps backwards or returns
// garbage must not push the world backwards: that frame is empty.
double measureFrameTime(double now, double lastTime)
{
    const double length = now - lastTime;
    return std::isfinite(length) && length >= 0.0 ? length : 0.0;
}

// The best run's body at this run's time. The ghost's node and its shader
// variant are made the first time there is a best to show, so a game without
// one draws exactly what it drew before. It goes right after the level, so
// the HUD is drawn over it, and it steps aside while it overlaps the player
// (at the start, or standing at the finish): seen from inside, it would only
// veil the view.
void updateGhost(GhostNode*& ghost, GameNode& contentRoot, GameNode* levelRoot, const PlaySession& session,
                 bool toggled)
{
    if (ghost == nullptr && !session.bestTrack().empty()) {
        ghost = new GhostNode(PLAYER_RADIUS, PLAYER_HALF_HEIGHT);
        auto& children = contentRoot.children;
        auto after = std::find(children.begin(), children.end(), levelRoot);
        children.insert(after == children.end() ? after : after + 1, ghost);
        ghost->parent = &contentRoot;
    }
    if (ghost == nullptr)
        return;
    if (toggled)
        ghost->shown = !ghost->shown;
    const std::optional<glm::vec3> at = positionAt(session.bestTrack(), session.drawnTime());
    ghost->hasPosition = at && glm::distance(*at, session.run().position()) > GHOST_OVERLAP_DISTANCE;
    if (at)
        ghost->setPosition(*at);
}

// A line for the player over the game, for a few seconds: why a level
// they asked for (F5, the course list, a restart after an edit) was not
// loaded, in red; or, in white for a shorter while, that F5 loaded it. Made
// the first time there is one.
constexpr glm::vec3 NOTICE_COLOUR{1.0f, 0.4f, 0.35f}; // the slower time's red
constexpr float NOTICE_HOLD_TIME = 6.0f; // seconds
void showNotice(AnimatedText*& notice, GameNode& parent, const std::string& text,
                glm::vec3 colour = NOTICE_COLOUR, float holdTime = NOTICE_HOLD_TIME)
{
    constexpr glm::vec2 NOTICE_ANCHOR{0.5f, 0.9f}; // fractions of the window
    constexpr float NOTICE_SCALE = 0.5f;
    constexpr float NOTICE_FADE_TIME = 0.5f;
    if (notice == nullptr) {
        notice = new AnimatedText("", holdTime, NOTICE_FADE_TIME, HUD_FONT_ID, NOTICE_ANCHOR, NOTICE_SCALE,
                                  colour);
        notice->setHorizontalAlignment(HorizontalAlignment::Center);
        notice->setVerticalAlignment(VerticalAlignment::Center);
        notice->setRelativePosition(TEXT_POSITION_RELATIVE);
        parent.addChild(notice);
    }
    notice->setText(text);
    notice->color = glm::vec4(colour, 1.0f);
    notice->holdTime = holdTime;
    notice->elapsed = 0.0f;
    notice->alpha = 1.0f;
    notice->fadedOut = false;
}

void reportWarnings(PlaySession& session)
{
    for (const std::string& warning : session.warnings)
        std::cerr << printableText(warning) << std::endl;
    session.warnings.clear();
}

// A watched run's whole length: its time when it reached the goal, else all
// of its steps.
double runLength(const RunFile& run)
{
    if (const std::optional<double> time = runTime(run))
        return *time;
    return stepsLength(run);
}

// The keys the watched run held in the step last played (none before its first).
uint8_t recordedKeys(const RunFile& run, std::size_t played)
{
    if (played == 0)
        return 0;
    if (run.fixedTick())
        return played <= run.ticks.size() ? run.ticks[played - 1].keys : 0;
    return played <= run.frames.size() ? run.frames[played - 1].keys : 0;
}

ShownKeys heldKeys(uint8_t bits)
{
    return {(bits & RUN_KEY_A) != 0, (bits & RUN_KEY_D) != 0, (bits & RUN_KEY_SPACE) != 0};
}

// Returns the exit code: 0 after Escape or the close button, 1 when a restart
// could not rebuild the level.
int runFrameLoop(GLFWwindow* window, WindowSize size, FPCamera& camera, PlaySession& session, RunKeys& keys,
                 FrameResources& frame, const RunFile* watched, const std::string& watchedName,
                 const Settings& settings, Audio& audio, const RunStore& store)
{
    CourseMenu menu(frame.hudRoot);
    AnimatedText* notice = nullptr;
    // The title and credits give way to the win text, and to the course list.
    bool titleGivesWay = false;
    frame.hud.title->givesWayTo = &titleGivesWay;
    frame.hud.credits->givesWayTo = &titleGivesWay;
    std::optional<RunWatch> watch;
    ReplayStatus replayStatus;
    bool freeView = false; // while watching: the mouse's view, not the recorded one
    WatchTimeline timeline;
    if (watched != nullptr) {
        try {
            watch.emplace(session, *watched);
        } catch (const RestartError& error) {
            std::cerr << "ERROR: Restart failed: " << printableText(error.what()) << std::endl;
            return 1;
        }
        replayStatus.name = watchedName;
        replayStatus.steps = watched->stepCount();
        replayStatus.seconds = runLength(*watched);
        std::vector<double> ticks;
        for (double time : watch->checkpointTimes())
            ticks.push_back(time / watch->duration());
        timeline = createWatchTimeline(frame.hudRoot, ticks);
    }
    GhostNode* ghost = nullptr;
    frame.extras.keysShown = settings.showKeys.value_or(watched != nullptr);
    frame.extras.frameRateShown = settings.showFps;
    // The run records the view this gives, not the mouse's pixels, so a run
    // replays the same whatever the sensitivity it was played with.
    MouseLook look;
    look.radiansPerPixel = settings.mouseSensitivity;
    look.invertVertical = settings.invertVerticalLook;
    PlayerTickInputs playerInputs(keys);
    double frameTime = FIRST_FRAME_TIME;
    double lastTime = glfwGetTime();
    glfwSetCursorPos(window, cursorCentre(size.width), cursorCentre(size.height));
    bool firstFrame = true;
    reportWarnings(session);
    if (!session.refused.empty())
        showNotice(notice, frame.hudRoot, std::exchange(session.refused, std::string()));

    while (!glfwWindowShouldClose(window)) {
        // No clear of the window: the post pass covers every pixel of it.
        keys.beginFrame();
        glfwPollEvents();

        // Held now, before the frame's ticks use up its presses.
        const uint8_t playedKeys = keys.bits();
        frame.extras.keysShown = frame.extras.keysShown != keys.keysToggled;
        frame.extras.frameRateShown = frame.extras.frameRateShown != keys.frameRateToggled;
        frame.extras.practiceShown = keys.practice || session.run().practised();

        // After a win there is nothing left to practise: a restart, as Backspace.
        keys.resolveCheckpointRestart(!session.run().splits().empty() && !session.run().finished());
        // Moves first: Down and Enter in one frame choose the course below.
        menu.move(keys.listMoves);
        if (watched == nullptr && (keys.restartRequested || keys.reloadRequested || keys.listChosen)) {
            bool newRun = false;
            try {
                if (keys.listChosen) {
                    menu.close();
                    newRun = session.switchLevel(menu.chosen().source);
                } else if (keys.reloadRequested) {
                    // The player stays as they were, view included.
                    if (session.reload())
                        showNotice(notice, *session.world().contentRoot,
                                   reloadedNotice(session.levelSource()->path), glm::vec3(1.0f),
                                   RELOADED_NOTICE_SECONDS);
                } else {
                    newRun = session.restart();
                }
            } catch (const RestartError& error) {
                std::cerr << "ERROR: Restart failed: " << printableText(error.what()) << std::endl;
                return 1;
            }
            if (!session.refused.empty())
                showNotice(notice, frame.hudRoot, std::exchange(session.refused, std::string()));
            // A new run starts like the first one, not owing the restart's
            // own time, and looking where the first one looked.
            frameTime = FIRST_FRAME_TIME;
            if (newRun) {
                look.restartView();
                playerInputs.startAnew();
            }
        }
        if (watched == nullptr && (keys.listToggled || keys.listClosed)) {
            if (menu.isOpen() || keys.listClosed) {
                menu.close();
            } else {
                std::vector<std::string> problems;
                menu.open(offeredCourses(*session.levelSource(), problems), session.levelSource()->path, &store);
                for (const std::string& problem : problems)
                    std::cerr << printableText(problem) << std::endl;
            }
        }
        menu.frame(); // the bests it shows, a few at a time
        keys.listOpen = menu.isOpen();

        double x = cursorCentre(size.width);
        double y = cursorCentre(size.height);
        // The first read may still see the cursor where it was before it was
        // put at the centre (a window smaller than the screen, with no
        // window manager): the first frame turns nothing.
        if (!firstFrame)
            glfwGetCursorPos(window, &x, &y);
        firstFrame = false;
        glfwSetCursorPos(window, cursorCentre(size.width), cursorCentre(size.height));
        look.apply(x, y, size.width, size.height);
        camera.setAspectRatio(static_cast<float>(size.width) / static_cast<float>(size.height));

        // The frame's ticks, each setting the view its input holds, then the
        // view drawn: the mouse's own now, with no tick's delay.
        if (watch) {
            if (keys.pauseToggled)
                watch->togglePause();
            watch->changeSpeed(keys.speedSteps);
            try {
                watch->seek(keys.seekSteps * WATCH_SEEK_SECONDS);
            } catch (const RestartError& error) {
                std::cerr << "ERROR: Restart failed: " << printableText(error.what()) << std::endl;
                return 1;
            }
            watch->frame(frameTime);
            float yaw = 0.0f;
            float pitch = PITCH_MIN;
            const bool recorded = watch->recordedView(yaw, pitch);
            if (keys.viewToggled) {
                // The free view starts where the recorded one is.
                freeView = !freeView;
                look.yaw = yaw;
                look.pitch = pitch;
            }
            if (freeView)
                camera.setYawPitch(look.yaw, look.pitch);
            else if (recorded || watched->fixedTick())
                camera.setYawPitch(yaw, pitch);
        } else {
            playerInputs.aim(look.yaw, look.pitch);
            // The course list stops the run: no tick runs under it.
            if (!menu.isOpen())
                session.frame(frameTime, playerInputs);
            if (const std::optional<float> facing = session.takeRespawnFacing())
                look.face(*facing);
            // The next frame's ticks turn from the view gone back to.
            if (const std::optional<ViewAngles> back = session.takeRestoredView()) {
                look.yaw = back->yaw;
                look.pitch = back->pitch;
                playerInputs.aim(look.yaw, look.pitch);
            }
            camera.setYawPitch(look.yaw, look.pitch);
        }
        Game& game = *session.world().game;
        frame.hudRoot.update(static_cast<float>(frameTime));
        camera.advanceZoom(static_cast<float>(frameTime));
        titleGivesWay = game.finished || menu.isOpen();
        frame.hud.timer->setText(session.timerText());
        // Someone watching a run has nothing to start.
        frame.runHud.startHint->setText(!watch && session.showsStartHint() ? HUD_START_HINT_TEXT : "");
        reportWarnings(session);
        updateRunHud(frame.runHud, horizontalSpeed(session.run().velocity()), session.bestTime(),
                     session.finishDifference());
        updateRunMarks(frame.runHud, session.splitShown(), session.run().outcome().deaths);
        frame.postProcessing->flash = deathFlash(session.sinceDeath());
        // Watching has no best: its place says what is being watched, and how far.
        if (watch) {
            replayStatus.stepsPlayed = watch->played();
            replayStatus.speed = watch->speed();
            replayStatus.paused = watch->isPaused();
            frame.runHud.best->setText(formatReplayStatus(replayStatus));
            updateWatchTimeline(timeline, session.run().simulatedTime() / watch->duration());
        }
        updateExtrasHud(frame.extras, heldKeys(watch ? recordedKeys(*watched, watch->played()) : playedKeys),
                        frameTime);
        updateGhost(ghost, *session.world().contentRoot, session.levelRoot(), session, keys.ghostToggled);
        const bool standingStill = watch ? watch->isPaused() || watch->ended() : menu.isOpen();
        playRunSounds(audio, session.takeEvents(), session, camera, standingStill);

        // The scene off screen, the post pass, then the HUD over it.
        drawGameFrame(game, camera, frame.directionalLight, frame.pointLight, *frame.postProcessing, &frame.hudRoot);

        // Measured before the swap: the swap's wait belongs to the next frame.
        const double now = glfwGetTime();
        frameTime = measureFrameTime(now, lastTime);
        lastTime = now;
        glfwSwapBuffers(window);
    }
    return 0;
}

// --runs: a line per kept run, newest first, "<name>  <time>" and "  best"
// on the level's best; empty, with the one-line problem, when the runs
// folder cannot be listed.
std::string keptRunsText(const RunStore& store, std::string& problem)
{
    const std::vector<KeptRun> runs = store.listKept(problem);
    if (!problem.empty())
        return {};
    if (runs.empty())
        return "No runs kept in " + store.getFolder() + "\n";
    std::vector<std::string> unread; // a list or index that cannot be read names no course: not worth a line here
    LevelFinder levels = gameLevelFinder(store, unread);
    std::map<uint64_t, std::string> names;
    std::string text;
    for (const KeptRun& run : runs) {
        text += printableText(run.name) + "  ";
        if (run.levelChecksum) {
            auto name = names.find(*run.levelChecksum);
            if (name == names.end()) {
                const std::optional<KnownLevel> level = levels.find(*run.levelChecksum);
                name = names.emplace(*run.levelChecksum, level ? level->name : "unknown level").first;
            }
            text += printableText(name->second) + "  ";
        }
        text += !run.problem.empty() ? "cannot be read: " + printableText(run.problem) : run.time ? formatRunTime(*run.time) : "no finish";
        text += run.best ? "  best\n" : "\n";
    }
    return text;
}

// A run to watch: a path, or the name of a kept run as --runs lists it. A
// bare name that is both a kept run and a file in the working folder is the
// kept run, and taken says so; "./NAME" names the other.
std::string watchedRunPath(const std::string& given, std::string& taken)
{
    std::error_code code;
    const std::string folder = defaultRunsFolder();
    if (given.find_first_of(std::string("/") + FOLDER_SEPARATOR) != std::string::npos || folder.empty())
        return given;
    const std::string kept = folder + FOLDER_SEPARATOR + given;
    if (!std::filesystem::exists(kept, code))
        return given;
    if (std::filesystem::exists(given, code))
        taken = "velorun: " + given + ": watching the kept run " + kept + ", not the file of that name here (./" +
                given + " watches that one)";
    return kept;
}

// Reads a run file to watch; the problem in one line, empty when it reads.
std::string readWatchedRun(const std::string& path, RunFile& run)
{
    std::string problem;
    std::string taken;
    const std::string found = watchedRunPath(path, taken);
    if (!taken.empty())
        std::cerr << taken << std::endl;
    readRunFile(found, run, problem);
    return problem;
}

// The level a watched run was recorded on, when no --level names one: a
// shipped course or a level file played before whose files have the run's
// checksum; the shipped level when none has (the check says so then).
// makersLevel: a level maker's file, whose load problems are given as
// velorun-lint gives them.
LevelSource watchedRunLevel(const RunFile& run, const Options& options, bool& makersLevel)
{
    if (!options.level.empty())
        return levelToPlay(options);
    std::vector<std::string> problems;
    LevelFinder finder = gameLevelFinder(RunStore(defaultRunsFolder()), problems);
    for (const std::string& problem : problems)
        std::cerr << printableText(problem) << std::endl;
    const std::optional<KnownLevel> found = finder.find(run.levelChecksum);
    if (!found)
        return levelToPlay(options);
    makersLevel = !found->shipped;
    if (found->shipped)
        return {found->path, findAssetPath, drawLevel};
    return {found->path, AssetTreeIOSystem::finderFor(found->path), drawLevel};
}

// Checks that a run to watch was recorded on the level as its files are
// now; the problem in one line, empty when it can be watched.
std::string checkWatchedRun(const RunFile& run, LevelFiles& levelFiles, bool levelNamed)
{
    std::string problem;
    const std::string& level = levelFiles.model();
    if (level.empty())
        return std::string("Could not find level file: ") + LEVEL_FILE;
    const std::optional<uint64_t> checksum = levelChecksum(levelFiles, problem);
    if (!checksum)
        return level + ": " + problem;
    if (*checksum != run.levelChecksum && !levelNamed)
        return "recorded on a level that is neither a shipped course nor one played before (as it is now): "
               "name it with --level";
    if (*checksum != run.levelChecksum)
        return "recorded on another level (not " + level + " as it is now)";
    return {};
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
    if (commandLine.options.runs) {
        std::string problem;
        const std::string text = keptRunsText(RunStore(defaultRunsFolder()), problem);
        if (!problem.empty()) {
            std::cerr << "velorun: " << problem << std::endl;
            return 1;
        }
        std::cout << text << std::flush;
        return 0;
    }

    // The player's settings fill in what the command line left out. A bad
    // key costs one line and its default; the game goes on.
    const SettingsRead settingsRead = readSettingsFile(defaultSettingsPath());
    for (const std::string& warning : settingsRead.warnings)
        std::cerr << printableText(warning) << std::endl;
    const Settings& settings = settingsRead.settings;
    const Options options = applySettings(settings, commandLine);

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

    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit())
        return failStartup("Failed to init GLFW");
    logLine("GLFW was initialized.");

    WindowSize size{options.width, options.height};
    GLFWmonitor* monitor = setWindowHints(options, size);
    GLFWwindow* window = glfwCreateWindow(size.width, size.height, WINDOW_TITLE, monitor, nullptr);
    if (window == nullptr)
        return failStartup("Failed to create window");
    if (const std::string glewError = loadGl(window); !glewError.empty())
        return failStartup("Failed to init GLEW: " + glewError);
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
    if (const std::string sizeError = checkWindowSize(size.width, size.height, sizeSources); !sizeError.empty())
        return failStartup(sizeError);

    if (!initFramework())
        return failStartup("Failed to init framework");
    logLine("Framework was initialized.");
    installWindowInput(window);
    setInitialGlState();

    if (!startTextManager(window))
        return failStartup("Failed to init TextManager");
    FrameResources frame;
    frame.postProcessing = startPostProcessing(size, settings.renderScale);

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
    const std::string& levelPath = level.path;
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
            std::cerr << "Runs will not be kept: " << printableText(levelPath) << ": " << printableText(checksumProblem)
                      << std::endl;
    }
    // A version 1 run is watched with the variable frame step it was made with.
    const float tickLength = !watching ? TICK_LENGTH : watched.fixedTick() ? watched.tickLength : 0.0f;
    // Watching plays the file it was checked against, never another.
    PlaySession session(SessionSetup{world, &*camera, levelRoot, bodiesOf(level, levelFiles), checksum, &keys,
                                     watching ? nullptr : &store, tickLength,
                                     watching ? std::nullopt : std::optional<LevelSource>(level)});
    session.noteTextureProblems(textureProblems);

    Audio audio;
    startAudio(audio, settings);

    const int exitCode
        = runFrameLoop(window, size, *camera, session, keys, frame, watching ? &watched : nullptr,
                       std::filesystem::path(options.replay).filename().string(), settings, audio, store);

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
