/*
 * Window key events become two kinds of state here. Presses of A, D and Space and the practice
 * requests are latched until a tick takes them, while toggles, list moves and seek steps last one
 * frame. A frame calls beginFrame, passes the polled events to claim, then settles a checkpoint
 * restart; after that PlayerTickInputs is aimed and its next gives each tick its view and keys.
 * Held keys are read live through KeyState, not rebuilt from events.
 */
#include "app/RunKeys.h"

#include "run/Practice.h"
#include "run/RunFile.h"

#include <GLFW/glfw3.h>

namespace velorun {

bool RunKeys::claim(int key, int action)
{
    const bool press = action == GLFW_PRESS;
    if (watching && claimWatchKey(key, action))
        return true;
    if (!watching && claimListKey(key, action))
        return true;
    // Nothing is played while the list is open.
    const bool plays = press && !watching && !listOpen;
    switch (key) {
    case GLFW_KEY_SPACE:
        // The or keeps a press already seen when the key's release arrives before the next tick.
        spacePressed = spacePressed || plays;
        return true;
    case GLFW_KEY_A:
        aPressed = aPressed || plays;
        return true;
    case GLFW_KEY_D:
        dPressed = dPressed || plays;
        return true;
    case GLFW_KEY_W:
    case GLFW_KEY_S:
    case GLFW_KEY_F12:
        return watching;
    case GLFW_KEY_BACKSPACE:
        if (held.isHeld(GLFW_KEY_LEFT_SHIFT) || held.isHeld(GLFW_KEY_RIGHT_SHIFT))
            checkpointRestartRequested = checkpointRestartRequested || plays;
        else
            restartRequested = restartRequested || plays;
        return true;
    case GLFW_KEY_P:
        // Flips on a press and otherwise keeps its value, so two presses in one frame cancel out.
        // Unlike the toggles below, the result carries over to later frames.
        practice = practice != plays;
        return true;
    case GLFW_KEY_C:
        practiceAsked |= plays && practice ? RUN_PRACTICE_SAVE : 0;
        return true;
    case GLFW_KEY_V:
        practiceAsked |= plays && practice ? RUN_PRACTICE_RESTORE : 0;
        return true;
    case GLFW_KEY_G:
        ghostToggled = ghostToggled != press;
        return true;
    case GLFW_KEY_H:
        recordGhostToggled = recordGhostToggled != press;
        return true;
    case GLFW_KEY_K:
        keysToggled = keysToggled != press;
        return true;
    case GLFW_KEY_F6:
        frameRateToggled = frameRateToggled != press;
        return true;
    default:
        return false;
    }
}

bool RunKeys::claimListKey(int key, int action)
{
    const bool press = action == GLFW_PRESS;
    // After Escape has closed the list, its repeats and its release are still claimed here, even
    // if listOpen is false by then; the release clears the flag.
    if (key == GLFW_KEY_ESCAPE && escapeTaken) {
        escapeTaken = action != GLFW_RELEASE;
        return true;
    }
    switch (key) {
    case GLFW_KEY_F5:
        reloadRequested = reloadRequested || (press && !listOpen);
        return true;
    case GLFW_KEY_TAB:
        listToggled = listToggled != press;
        return true;
    default:
        break;
    }
    if (!listOpen)
        return false;
    const bool pressOrRepeat = press || action == GLFW_REPEAT;
    switch (key) {
    case GLFW_KEY_UP:
        listMoves -= pressOrRepeat ? 1 : 0;
        return true;
    case GLFW_KEY_DOWN:
        listMoves += pressOrRepeat ? 1 : 0;
        return true;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        listChosen = listChosen || press;
        return true;
    case GLFW_KEY_ESCAPE:
        listClosed = listClosed || press;
        escapeTaken = escapeTaken || press;
        return true;
    default:
        return false;
    }
}

bool RunKeys::claimWatchKey(int key, int action)
{
    const bool press = action == GLFW_PRESS;
    // Seeking repeats while the key is held; the rest act once per press.
    const bool pressOrRepeat = press || action == GLFW_REPEAT;
    switch (key) {
    case GLFW_KEY_SPACE:
        pauseToggled = pauseToggled != press;
        return true;
    case GLFW_KEY_LEFT:
        seekSteps -= pressOrRepeat ? 1 : 0;
        return true;
    case GLFW_KEY_RIGHT:
        seekSteps += pressOrRepeat ? 1 : 0;
        return true;
    case GLFW_KEY_UP:
        speedSteps += press ? 1 : 0;
        return true;
    case GLFW_KEY_DOWN:
        speedSteps -= press ? 1 : 0;
        return true;
    case GLFW_KEY_F:
        viewToggled = viewToggled != press;
        return true;
    default:
        return false;
    }
}

// The latched A, D and Space presses and practiceAsked are not cleared here: a frame that runs no
// tick would otherwise lose them. Practice mode, listOpen and escapeTaken outlive the frame too.
void RunKeys::beginFrame()
{
    restartRequested = false;
    checkpointRestartRequested = false;
    ghostToggled = false;
    recordGhostToggled = false;
    keysToggled = false;
    frameRateToggled = false;
    reloadRequested = false;
    listToggled = false;
    listMoves = 0;
    listChosen = false;
    listClosed = false;
    pauseToggled = false;
    viewToggled = false;
    seekSteps = 0;
    speedSteps = 0;
}

uint8_t RunKeys::bits() const
{
    if (watching)
        return 0;
    uint8_t keys = 0;
    keys |= held.isHeld(GLFW_KEY_A) || aPressed ? RUN_KEY_A : 0;
    keys |= held.isHeld(GLFW_KEY_D) || dPressed ? RUN_KEY_D : 0;
    keys |= held.isHeld(GLFW_KEY_SPACE) ? RUN_KEY_SPACE : 0;
    keys |= spacePressed ? RUN_KEY_SPACE_PRESSED : 0;
    return keys;
}

uint8_t RunKeys::takeTickBits()
{
    // The bits are read before the latches are cleared. With three ticks in a frame, only the
    // first gets the press bit, while a held key reaches all three.
    const uint8_t keys = bits();
    spacePressed = aPressed = dPressed = false;
    return keys;
}

uint8_t RunKeys::takePracticeBits(bool lastOfFrame)
{
    uint8_t bits = practice ? RUN_PRACTICE_ON : 0;
    // Earlier ticks of the frame get only the ON bit; the requests stay stored, over several
    // frames if need be, until a last tick comes.
    if (lastOfFrame) {
        bits |= practiceAsked;
        practiceAsked = 0;
    }
    return bits;
}

// Has to run before the frame's ticks and before restartRequested is acted on, because it turns
// the request into one or the other.
void RunKeys::resolveCheckpointRestart(bool checkpointReached)
{
    if (!checkpointRestartRequested)
        return;
    if (checkpointReached)
        practiceAsked |= RUN_PRACTICE_TO_CHECKPOINT;
    else
        restartRequested = true;
}

void PlayerTickInputs::aim(float yaw, float pitch)
{
    // The old target becomes the new start. Without an earlier aim both ends are equal, so every
    // blend gives the same view.
    fromYaw = aimed ? toYaw : yaw;
    fromPitch = aimed ? toPitch : pitch;
    toYaw = yaw;
    toPitch = pitch;
    aimed = true;
}

std::optional<RunTick> PlayerTickInputs::next(const TickSlot& slot)
{
    // With yaw going from 0.2 to 0.6, a fraction of 0.5 gives 0.4.
    const float f = slot.frameFraction;
    // The last tick of a frame takes the view exactly, not a blend of it.
    const float yaw = f >= 1.0f ? toYaw : fromYaw + (toYaw - fromYaw) * f;
    const float pitch = f >= 1.0f ? toPitch : fromPitch + (toPitch - fromPitch) * f;
    return RunTick{yaw, pitch, keys.takeTickBits(), keys.takePracticeBits(slot.lastOfFrame)};
}

bool WindowKeys::isHeld(int key) const
{
    return glfwGetKey(window, key) == GLFW_PRESS;
}

} // namespace velorun
