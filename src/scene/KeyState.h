#pragma once

namespace velorun {

// Where held keys are read from: the window in the game (RunKeys, the keys a
// run does not carry); a tick takes its keys from its command instead.
class KeyState {
public:
    // True while the key (a GLFW key code) is held down.
    virtual bool isHeld(int key) const = 0;

protected:
    ~KeyState() = default;
};

} // namespace velorun
