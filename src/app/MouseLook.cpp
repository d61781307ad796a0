/*
 * Turns cursor offsets into view angles: yaw runs on without wrapping, pitch is clamped, and
 * neither reset touches sensitivity or inversion.
 */
#include "MouseLook.h"

#include <algorithm>

namespace velorun {

void MouseLook::apply(double x, double y, int width, int height)
{
    // At the default sensitivity, width 800 and x 450 give 400 - 450 = -50, so yaw rises by 0.05.
    yaw = static_cast<float>(yaw - (cursorCentre(width) - x) * radiansPerPixel);
    const double up = invertVertical ? y - cursorCentre(height) : cursorCentre(height) - y; // pixels
    const auto raised = static_cast<float>(up * radiansPerPixel + pitch);
    pitch = std::clamp(raised, PITCH_MIN, PITCH_MAX);
}

void MouseLook::restartView()
{
    const MouseLook start;
    yaw = start.yaw;
    pitch = start.pitch;
}

void MouseLook::face(float newYaw)
{
    yaw = newYaw;
    pitch = PITCH_LEVEL;
}

} // namespace velorun
