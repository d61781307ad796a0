#pragma once
// The game's shell, private to the velorun executable: what main.cpp starts
// and the frame loop runs over, split by concern behind this one header.
//   ShellWindow.cpp  the window, its GL context, the framework, text and sound
//   ShellLevel.cpp   the level to play, loaded into the world
//   ShellFrame.cpp   the frame loop and its steps, the ghost
//   ShellKeys.cpp    the shell's own keys: restart, F5, the course list
//   ShellReplay.cpp  watching a run: the file, its level, its check, its steps
//   ShellRuns.cpp    the --runs listing
// A frame: input polled once, the shell's keys, the view aimed, the frame's
// ticks (played or watched), the HUD and the ghost, sounds, the draw, the
// swap. Everything a frame reads and keeps is in Shell.
#include "app/CommandLine.h"
#include "app/CourseMenu.h"
#include "app/MouseLook.h"
#include "app/RunKeys.h"
#include "app/Settings.h"
#include "app/WatchTimeline.h"
#include "level/LevelFiles.h"
#include "render/DirectionalLight.h"
#include "render/PointLight.h"
#include "render/PostProcessingShaderPipeline.h"
#include "run/Restart.h"
#include "run/RunFile.h"
#include "run/RunStore.h"
#include "run/RunWatch.h"
#include "scene/GameNode.h"
#include "text/Hud.h"
#include "text/TimerText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace velorun {

class AnimatedText;
class Audio;
class BoardLink;
class FPCamera;
class GhostNode;
class PlaySession;
struct World;

constexpr const char* LEVEL_FILE = "assets/models/level.obj";
// Each frame runs the ticks the frame before it lasted; the first one has no
// predecessor.
constexpr double FIRST_FRAME_TIME = 1.0 / 60.0; // seconds

// ---- ShellWindow.cpp ----------------------------------------------------------

// Start-up failure: nothing made so far is released but the window system.
int failStartup(const std::string& message);

// Window size in pixels: the options' size, or the monitor's in full screen.
struct WindowSize {
    int width;
    int height;
};

// GLFW, the window and its GL context, checked against the GL's limits: the
// start-up failure's message, empty when the window is open. Full screen
// takes the primary monitor's size. A size the settings file set, not the
// command line, is named as the file's.
std::string openWindow(const CommandLine& commandLine, const Settings& settings, const Options& options,
                       GLFWwindow*& window, WindowSize& size);
// The sound output, once there is a window. A machine without an audio
// device plays on in silence, after one line that says so.
void startAudio(Audio& audio, const Settings& settings);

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

// The framework, the window's input, the GL state, the fonts and the post
// pass: the start-up failure's message, empty when all started.
std::string startDrawing(GLFWwindow* window, WindowSize size, const Settings& settings, FrameResources& frame);

// ---- ShellLevel.cpp -----------------------------------------------------------

// The level to play: the one --level names, whose textures are looked for in
// the asset tree that holds it, or "assets/models/level.obj" through
// findAssetPath (empty path: not found).
LevelSource levelToPlay(const Options& options);
// Level: loadLevel, then into the world (attachLevel). Everything after this needs a level, so a level
// that cannot be loaded stops the start-up: the message, empty when all went
// well. The shipped level's importer lines go to standard error and the
// message names the file; with oneLine (a level maker's own level) the
// message is the importer's one line, as the checker gives it, and a
// texture that cannot be used is left out with a line in textureProblems
// (the shipped level's ends the game). files: the load's snapshot.
std::string loadLevelInto(const World& world, GameNode*& root, const LevelSource& source, bool oneLine,
                          LevelFiles& files, std::vector<std::string>& textureProblems);

// ---- ShellRuns.cpp ------------------------------------------------------------

// --runs: a line per kept run, newest first, "<name>  <course>  <time>" and
// "  best" on the level's best; or, with exit code 1, the one-line problem
// when the runs folder cannot be listed.
int listKeptRuns();

// ---- ShellReplay.cpp ----------------------------------------------------------

// Reads a run file to watch: a path, or the name of a kept run as --runs
// lists it; the problem in one line, empty when it reads.
std::string readWatchedRun(const std::string& path, RunFile& run);
// The level a watched run was recorded on, when no --level names one: a
// shipped course or a level file played before whose files have the run's
// checksum; the shipped level when none has (the check says so then).
// makersLevel: a level maker's file, whose load problems are given as
// velorun-lint gives them.
LevelSource watchedRunLevel(const RunFile& run, const Options& options, bool& makersLevel);
// Checks that a run to watch was recorded on the level as its files are
// now; the problem in one line, empty when it can be watched.
std::string checkWatchedRun(const RunFile& run, LevelFiles& levelFiles, bool levelNamed);

// ---- ShellFrame.cpp -----------------------------------------------------------

// What the frame loop is given at start-up, and what it keeps from one frame
// to the next. Made where it stays: the HUD holds pointers into it.
struct Shell {
    Shell(GLFWwindow* window, WindowSize size, FPCamera& camera, PlaySession& session, RunKeys& keys,
          FrameResources& frame, const RunFile* watched, std::string watchedName, const Settings& settings,
          Audio& audio, const RunStore& store, BoardLink& board);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Given.
    GLFWwindow* window;
    WindowSize size;
    FPCamera& camera;
    PlaySession& session;
    RunKeys& keys;
    FrameResources& frame;
    const RunFile* watched; // null in play
    std::string watchedName;
    const Settings& settings;
    Audio& audio;
    const RunStore& store;
    BoardLink& board;

    // Kept.
    CourseMenu menu;
    AnimatedText* notice = nullptr;
    // The title and credits give way to the win text, and to the course list.
    bool titleGivesWay = false;
    std::optional<RunWatch> watch;
    ReplayStatus replayStatus;
    bool freeView = false; // while watching: the mouse's view, not the recorded one
    WatchTimeline timeline;
    GhostNode* ghost = nullptr;
    // The run records the view this gives, not the mouse's pixels, so a run
    // replays the same whatever the sensitivity it was played with.
    MouseLook look;
    PlayerTickInputs playerInputs;
    double frameTime;
    double lastTime = 0.0;
    bool firstFrame = true;
    // This frame's: the keys held once the events were polled.
    uint8_t playedKeys = 0;
};

// Returns the exit code: 0 after Escape or the close button, 1 when a restart
// could not rebuild the level.
int runFrameLoop(Shell& shell);

// A restart (or a seek) that could not build the level again ends the game:
// the line that says so; the frame loop then returns 1.
void reportRestartFailure(const RestartError& error);

// ---- ShellKeys.cpp ------------------------------------------------------------

// The shell's own keys of the frame, in play: Backspace, F5, the course list
// (Tab, its moves and choice). False when a restart failed.
bool handleShellKeys(Shell& shell);
// A level the session refused (or drew without a texture), said over the
// game as the notice.
void showRefusal(Shell& shell);

// ---- ShellReplay.cpp: the watching frame ---------------------------------------

// Before the first frame: the run played through for its checkpoints and
// back to its start, and the HUD's replay status and timeline. False when
// the level could not be built again.
bool startWatching(Shell& shell);
// The frame's steps of the watched run, the viewer's keys applied, and the
// view: the recorded one or the mouse's. False when a seek failed.
bool watchFrame(Shell& shell);
// The HUD's replay status and timeline, and the keys the run held.
void updateWatchHud(Shell& shell);
uint8_t watchedKeys(const Shell& shell);

} // namespace velorun
