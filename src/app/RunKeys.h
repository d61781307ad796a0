#pragma once
// The keys a run carries (A, D, Space) reach the world only through the run's
// tick step, as velorun-sim plays them back; the game's key filter claims
// the window's events for them here. A key pressed since the last tick
// counts for the next one even when it was let go again before it (a tap
// shorter than a tick): a Space press is that tick's press bit, a pressed A
// or D is held for it. Backspace asks for a restart and G shows or hides the
// ghost, once per frame; K and F6 show or hide the keys display and the
// frame-rate counter. While a recorded run is watched, the player's
// movement keys and F12 are claimed and do nothing, except that Space pauses;
// Left and Right seek, Up and Down change the speed, F switches between the
// recorded view and the mouse's (each counted once per frame). In play, F5
// asks for the level to be loaded again and Tab opens or closes the list of
// courses; while the list is open, Up and Down move in it, Enter chooses,
// Escape closes it (and does not reach the window), and the run's keys do
// nothing. P switches practice mode (Practice.h); in it C saves and V goes
// back, each handed to the frame's last tick. Shift+Backspace asks for a
// restart at the last checkpoint touched.
#include "run/Tick.h"
#include "scene/KeyState.h"

#include <cstdint>

struct GLFWwindow;

namespace velorun {

class RunKeys final : public KeyState {
public:
    // held: where held keys are read (the window's own state in the game).
    explicit RunKeys(const KeyState& held, bool watching = false) : held(held), watching(watching) {}

    // Game::keyFilter: true for the events it takes.
    bool claim(int key, int action);
    // Before the window's events of a frame are polled.
    void beginFrame();
    // The next tick's key bits (RUN_KEY_*), after the events were polled.
    uint8_t bits() const;
    // The same, for the tick about to run: the presses are used up.
    uint8_t takeTickBits();
    // The practice bits (RUN_PRACTICE_*) for the tick about to run: ON while
    // practice mode is on; what was asked since the last tick that took it,
    // on the frame's last tick, where the view the frame ends on is the
    // one the player sees.
    uint8_t takePracticeBits(bool lastOfFrame);
    // After the events: Shift+Backspace restarts at the last checkpoint in
    // a tick when there is one to go back to, else as Backspace does.
    void resolveCheckpointRestart(bool checkpointReached);

    bool isHeld(int key) const override { return held.isHeld(key); }

    bool restartRequested = false;
    bool checkpointRestartRequested = false; // Shift+Backspace
    bool practice = false;                   // practice mode, switched by P
    bool ghostToggled = false;
    bool recordGhostToggled = false; // H: the board's record's ghost
    // K and F6, in play and while watching: the HUD's keys display and
    // frame-rate counter on or off.
    bool keysToggled = false;
    bool frameRateToggled = false;
    bool reloadRequested = false;
    bool listToggled = false;
    // Set by the caller while the course list is open.
    bool listOpen = false;
    int listMoves = 0; // Down less Up presses (and repeats)
    bool listChosen = false;
    bool listClosed = false;
    // While watching.
    bool pauseToggled = false;
    bool viewToggled = false;
    int seekSteps = 0;  // Right less Left presses (and repeats)
    int speedSteps = 0; // Up less Down presses

private:
    bool claimWatchKey(int key, int action);
    bool claimListKey(int key, int action);

    const KeyState& held;
    bool watching;
    bool spacePressed = false;
    bool aPressed = false;
    bool dPressed = false;
    bool escapeTaken = false; // its press closed the list: its release is ours too
    uint8_t practiceAsked = 0; // RUN_PRACTICE_* not yet taken by a tick
};

// The game's inputs for a frame's ticks: the view turned from where the last
// frame left it to where the mouse has it now, each tick taking the view of
// the moment it ends at, so a turn gives every tick the same share whether
// a frame holds one tick or five; the keys as RunKeys has them for each tick.
class PlayerTickInputs final : public TickInputs {
public:
    explicit PlayerTickInputs(RunKeys& keys) : keys(keys) {}

    // Where the mouse has the view for this frame.
    void aim(float yaw, float pitch);
    // A new run's first frame turns from nowhere: its ticks all take the
    // view it is aimed at.
    void startAnew() { aimed = false; }
    std::optional<RunTick> next(const TickSlot& slot) override;

private:
    RunKeys& keys;
    float fromYaw = 0.0f;
    float fromPitch = 0.0f;
    float toYaw = 0.0f;
    float toPitch = 0.0f;
    bool aimed = false;
};

// Held keys as the window has them.
class WindowKeys final : public KeyState {
public:
    explicit WindowKeys(GLFWwindow* window) : window(window) {}
    bool isHeld(int key) const override;

private:
    GLFWwindow* window;
};

} // namespace velorun
