#include "MouseLook.h"

#include <algorithm>

namespace velorun {

void MouseLook::apply(double x, double y, int width, int height)
{
    yaw = static_cast<float>(yaw - (cursorCentre(width) - x) * MOUSE_RADIANS_PER_PIXEL);
    const auto raised = static_cast<float>((cursorCentre(height) - y) * MOUSE_RADIANS_PER_PIXEL + pitch);
    pitch = std::clamp(raised, PITCH_MIN, PITCH_MAX);
}

} // namespace velorun
