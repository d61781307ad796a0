#pragma once
// The keys a run carries (A, D, Space) reach the world only through the run's
// frame step, as velorun-sim plays them back; the game's key filter claims
// the window's events for them here. A Space press within a frame is the
// frame's press bit even when the key was let go again before the frame
// ended, a tap. Backspace asks for a restart and G shows or hides the ghost.
// While a recorded run is watched, the player's movement keys and F12 are
// claimed and do nothing.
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
    // This frame's key bits (RUN_KEY_*), after the events were polled.
    uint8_t bits() const;

    bool isHeld(int key) const override { return held.isHeld(key); }

    bool restartRequested = false;
    bool ghostToggled = false;

private:
    const KeyState& held;
    bool watching;
    bool spacePressed = false;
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
