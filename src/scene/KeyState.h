#pragma once

namespace velorun {

// Where held keys are read from. The game reads the window; tests and the
// headless simulator set their own source so the world runs without one.
class KeyState {
public:
    // True while the key (a GLFW key code) is held down.
    virtual bool isHeld(int key) const = 0;

protected:
    ~KeyState() = default;
};

} // namespace velorun
