/*
 * Turns the window's key events and held keys into one byte of run keys per frame. The order
 * matters: beginFrame clears the one-frame flags, claim collects events, then bits reads the
 * result.
 */
#include "run/RunKeys.h"

#include "run/RunFile.h"

#include <GLFW/glfw3.h>

namespace velorun {

bool RunKeys::claim(int key, int action)
{
    const bool press = action == GLFW_PRESS;
    switch (key) {
    case GLFW_KEY_SPACE:
        spacePressed = spacePressed || (press && !watching);
        return true;
    case GLFW_KEY_A:
    case GLFW_KEY_D:
        return true;
    case GLFW_KEY_W:
    case GLFW_KEY_S:
    case GLFW_KEY_F12:
        return watching;
    case GLFW_KEY_BACKSPACE:
        restartRequested = restartRequested || (press && !watching);
        return true;
    case GLFW_KEY_G:
        // A press flips the flag; a release or repeat leaves it alone. Two presses within one
        // frame cancel out: false, true, false.
        ghostToggled = ghostToggled != press;
        return true;
    default:
        return false;
    }
}

void RunKeys::beginFrame()
{
    spacePressed = false;
    restartRequested = false;
    ghostToggled = false;
}

uint8_t RunKeys::bits() const
{
    if (watching)
        return 0;
    uint8_t keys = 0;
    keys |= held.isHeld(GLFW_KEY_A) ? RUN_KEY_A : 0;
    keys |= held.isHeld(GLFW_KEY_D) ? RUN_KEY_D : 0;
    keys |= held.isHeld(GLFW_KEY_SPACE) ? RUN_KEY_SPACE : 0;
    keys |= spacePressed ? RUN_KEY_SPACE_PRESSED : 0;
    return keys;
}

bool WindowKeys::isHeld(int key) const
{
    return glfwGetKey(window, key) == GLFW_PRESS;
}

} // namespace velorun
