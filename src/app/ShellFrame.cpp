// The frame loop: one frame is the steps runFrameLoop names, in that order,
// over the Shell. Input is read once per frame; the ticks the frame's time
// allows run before anything is drawn; the HUD, the ghost and the sounds
// then follow the frame's time, not the ticks'.
#include "app/Shell.h"

#include "app/BoardLink.h"
#include "app/RunSounds.h"
#include "framework/PrintableText.h"
#include "physics/StartupBodies.h"
#include "render/GhostNode.h"
#include "run/PlaySession.h"
#include "scene/FPCamera.h"
#include "scene/Game.h"
#include "app/GameFrame.h"
#include "world/World.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace velorun {
namespace {

// Closer than this to the player's body, the ghost is not drawn: the two
// capsules overlap and the camera would be inside it.
constexpr float GHOST_OVERLAP_DISTANCE = 2.0f * (PLAYER_RADIUS + PLAYER_HALF_HEIGHT); // units

// The length of the frame just drawn. A clock that steps backwards or returns
// garbage must not push the world backwards: that frame is empty.
double measureFrameTime(double now, double lastTime)
{
    const double length = now - lastTime;
    return std::isfinite(length) && length >= 0.0 ? length : 0.0;
}

// Warnings the session gathered, one line each, then cleared.
void reportWarnings(PlaySession& session)
{
    for (const std::string& warning : session.warnings)
        std::cerr << printableText(warning) << std::endl;
    session.warnings.clear();
}

ShownKeys heldKeys(uint8_t bits)
{
    return {(bits & RUN_KEY_A) != 0, (bits & RUN_KEY_D) != 0, (bits & RUN_KEY_SPACE) != 0};
}

// Before the first frame: what the HUD starts with, the clock and the cursor.
// False when the run to watch cannot be played.
bool startFrames(Shell& shell)
{
    FrameResources& frame = shell.frame;
    frame.hud.title->givesWayTo = &shell.titleGivesWay;
    frame.hud.credits->givesWayTo = &shell.titleGivesWay;
    if (!startWatching(shell))
        return false;
    frame.extras.keysShown = shell.settings.showKeys.value_or(shell.watched != nullptr);
    frame.extras.frameRateShown = shell.settings.showFps;
    shell.lastTime = glfwGetTime();
    glfwSetCursorPos(shell.window, cursorCentre(shell.size.width), cursorCentre(shell.size.height));
    reportWarnings(shell.session);
    showRefusal(shell);
    return true;
}

// The window's events, polled once; the keys held now, before the frame's
// ticks use up its presses.
void readInput(Shell& shell)
{
    RunKeys& keys = shell.keys;
    // No clear of the window: the post pass covers every pixel of it.
    keys.beginFrame();
    glfwPollEvents();

    shell.playedKeys = keys.bits();
    ExtrasHud& extras = shell.frame.extras;
    extras.keysShown = extras.keysShown != keys.keysToggled;
    extras.frameRateShown = extras.frameRateShown != keys.frameRateToggled;
    extras.practiceShown = keys.practice || shell.session.run().practised();
}

// The mouse's move since the last frame turns the view; the cursor goes back
// to the window's centre.
void aimView(Shell& shell)
{
    const WindowSize size = shell.size;
    double x = cursorCentre(size.width);
    double y = cursorCentre(size.height);
    // The first read may still see the cursor where it was before it was
    // put at the centre (a window smaller than the screen, with no
    // window manager): the first frame turns nothing.
    if (!shell.firstFrame)
        glfwGetCursorPos(shell.window, &x, &y);
    shell.firstFrame = false;
    glfwSetCursorPos(shell.window, cursorCentre(size.width), cursorCentre(size.height));
    shell.look.apply(x, y, size.width, size.height);
    shell.camera.setAspectRatio(static_cast<float>(size.width) / static_cast<float>(size.height));
}

// The frame's ticks of play, each setting the view its input holds, then the
// view drawn: the mouse's own now, with no tick's delay.
void playFrame(Shell& shell)
{
    MouseLook& look = shell.look;
    shell.playerInputs.aim(look.yaw, look.pitch);
    // The course list stops the run: no tick runs under it.
    if (!shell.menu.isOpen())
        shell.session.frame(shell.frameTime, shell.playerInputs);
    if (const std::optional<float> facing = shell.session.takeRespawnFacing())
        look.face(*facing);
    // The next frame's ticks turn from the view gone back to.
    if (const std::optional<ViewAngles> back = shell.session.takeRestoredView()) {
        look.yaw = back->yaw;
        look.pitch = back->pitch;
        shell.playerInputs.aim(look.yaw, look.pitch);
    }
    shell.camera.setYawPitch(look.yaw, look.pitch);
}

// The frame's ticks, played or watched. False when a watched run's seek
// could not build the level again.
bool runTicks(Shell& shell)
{
    if (shell.watch)
        return watchFrame(shell);
    playFrame(shell);
    return true;
}

// The HUD and the camera's zoom advance by the frame's time; the texts are
// set from the run as it is drawn.
void updateHud(Shell& shell)
{
    const PlaySession& session = shell.session;
    FrameResources& frame = shell.frame;
    const float frameTime = static_cast<float>(shell.frameTime);
    const Game& game = *session.world().game;
    frame.hudRoot.update(frameTime);
    shell.camera.advanceZoom(frameTime);
    shell.titleGivesWay = game.finished || shell.menu.isOpen();
    frame.hud.timer->setText(session.timerText());
    // Someone watching a run has nothing to start.
    frame.runHud.startHint->setText(!shell.watch && session.showsStartHint() ? HUD_START_HINT_TEXT : "");
    reportWarnings(shell.session);
    updateRunHud(frame.runHud, horizontalSpeed(session.run().velocity()), session.bestTime(),
                 session.finishDifference());
    updateRunMarks(frame.runHud, shell.board.splitShown(session.splitShown()), session.run().outcome().deaths);
    frame.postProcessing->flash = deathFlash(session.sinceDeath());
    // Watching has no best: its place says what is being watched, and how far.
    if (shell.watch)
        updateWatchHud(shell);
    updateExtrasHud(frame.extras, heldKeys(shell.watch ? watchedKeys(shell) : shell.playedKeys), shell.frameTime);
}

// The best run's body at this run's time. The ghost's node and its shader
// variant are made the first time there is a best to show, so a game without
// one draws exactly what it drew before. It goes right after the level, so
// the HUD is drawn over it, and it steps aside while it overlaps the player
// (at the start, or standing at the finish): seen from inside, it would only
// veil the view.
void updateGhost(Shell& shell)
{
    const PlaySession& session = shell.session;
    GhostNode*& ghost = shell.ghost;
    if (ghost == nullptr && !session.bestTrack().empty()) {
        GameNode& contentRoot = *session.world().contentRoot;
        ghost = new GhostNode(PLAYER_RADIUS, PLAYER_HALF_HEIGHT);
        auto& children = contentRoot.children;
        auto after = std::find(children.begin(), children.end(), session.levelRoot());
        children.insert(after == children.end() ? after : after + 1, ghost);
        ghost->parent = &contentRoot;
    }
    if (ghost == nullptr)
        return;
    if (shell.keys.ghostToggled)
        ghost->shown = !ghost->shown;
    const std::optional<glm::vec3> at = positionAt(session.bestTrack(), session.drawnTime());
    ghost->hasPosition = at && glm::distance(*at, session.run().position()) > GHOST_OVERLAP_DISTANCE;
    if (at)
        ghost->setPosition(*at);
}

// The board's side of the frame: the world line on the HUD, the record's
// ghost (and its key), the runs kept this frame handed to the sender.
void updateBoard(Shell& shell)
{
    shell.board.frame(shell.session, shell.keys.recordGhostToggled);
}

// The sounds of the frame's ticks, heard from the camera.
void playSounds(Shell& shell)
{
    const bool standingStill = shell.watch ? shell.watch->isPaused() || shell.watch->ended() : shell.menu.isOpen();
    playRunSounds(shell.audio, shell.session.takeEvents(), shell.session, shell.camera, standingStill);
}

// The scene off screen, the post pass, then the HUD over it.
void drawFrame(Shell& shell)
{
    FrameResources& frame = shell.frame;
    drawGameFrame(*shell.session.world().game, shell.camera, frame.directionalLight, frame.pointLight,
                  *frame.postProcessing, &frame.hudRoot);
}

// The frame's length, for the next frame's ticks; then the picture shown.
void endFrame(Shell& shell)
{
    // Measured before the swap: the swap's wait belongs to the next frame.
    const double now = glfwGetTime();
    shell.frameTime = measureFrameTime(now, shell.lastTime);
    shell.lastTime = now;
    glfwSwapBuffers(shell.window);
}

} // namespace

Shell::Shell(GLFWwindow* window, WindowSize size, FPCamera& camera, PlaySession& session, RunKeys& keys,
             FrameResources& frame, const RunFile* watched, std::string watchedName, const Settings& settings,
             Audio& audio, const RunStore& store, BoardLink& board)
    : window(window), size(size), camera(camera), session(session), keys(keys), frame(frame), watched(watched),
      watchedName(std::move(watchedName)), settings(settings), audio(audio), store(store), board(board),
      menu(frame.hudRoot), playerInputs(keys), frameTime(FIRST_FRAME_TIME)
{
    menu.records = board.records();
    look.radiansPerPixel = settings.mouseSensitivity;
    look.invertVertical = settings.invertVerticalLook;
}

void reportRestartFailure(const RestartError& error)
{
    std::cerr << "ERROR: Restart failed: " << printableText(error.what()) << std::endl;
}

int runFrameLoop(Shell& shell)
{
    if (!startFrames(shell))
        return 1;
    while (!glfwWindowShouldClose(shell.window)) {
        readInput(shell);
        if (!handleShellKeys(shell))
            return 1;
        aimView(shell);
        if (!runTicks(shell))
            return 1;
        updateHud(shell);
        updateGhost(shell);
        updateBoard(shell);
        playSounds(shell);
        drawFrame(shell);
        endFrame(shell);
    }
    return 0;
}

} // namespace velorun
