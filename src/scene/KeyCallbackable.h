#pragma once

namespace velorun {

// A keyboard receiver registered with the Game. Arguments are GLFW's: key
// code, platform scancode, action (release 0, press 1, repeat 2), modifiers.
class KeyCallbackable {
public:
    virtual void keyCallback(int key, int scancode, int action, int mods) = 0;

protected:
    ~KeyCallbackable() = default;
};

} // namespace velorun
