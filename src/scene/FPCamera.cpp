/*
 * Turns look angles, a held key and the window's shape into a view-projection matrix. The key
 * callback only records the key's state; advanceZoom turns that into fov, which the next matrix
 * uses. Each computed matrix replaces the remembered one, so ask for the previous frame's before
 * computing the new one.
 */
#include "FPCamera.h"

#include "framework/SameMath.h"

#include <GLFW/glfw3.h>

#include <cmath>

namespace velorun {

namespace {
constexpr double ZOOM_RATE = 0.1 * 100.0; // zoom progress per second of frame time
// The part of the field of view taken away at full zoom: 50 of 80 degrees.
constexpr double FOV_ZOOM_FRACTION = 0.625;
} // namespace

void FPCamera::setYawPitch(float yaw, float pitch)
{
    const SameQuat q = sameViewRotation(yaw, pitch);
    rotation = glm::quat(q.w, q.x, q.y, q.z);
}

void FPCamera::setAspectRatio(double ratio)
{
    aspectRatio = ratio;
}

void FPCamera::keyCallback(int key, int, int action, int)
{
    if (key != GLFW_KEY_R)
        return;
    if (action == GLFW_PRESS)
        zoomHeld = true;
    else if (action == GLFW_RELEASE)
        zoomHeld = false;
}

void FPCamera::advanceZoom(float seconds)
{
    // A full zoom takes 0.1 s: a 0.016 s frame moves it by 0.16, and the clamps absorb any
    // overshoot.
    const double step = static_cast<double>(seconds) * ZOOM_RATE;
    zoom += zoomHeld ? step : -step;
    if (zoom < 0.0)
        zoom = 0.0;
    if (zoom > 1.0)
        zoom = 1.0;
    // Derived afresh from wideFov, so a changed setting applies at the next call: 80 at half zoom
    // gives 80 - 0.5 * 50 = 55.
    fov = wideFov - zoom * (wideFov * FOV_ZOOM_FRACTION);
}

glm::mat4 FPCamera::getViewProjectionMatrix()
{
    const glm::mat4 view = glm::inverse(getWorldMatrix());
    const double t = std::tan(fov * 0.017453292519943295 * 0.5);
    glm::mat4 projection(0.0f);
    projection[0][0] = static_cast<float>(1.0 / (aspectRatio * t));
    projection[1][1] = static_cast<float>(1.0 / t);
    projection[2][2] = static_cast<float>(-(farPlane + nearPlane) / (farPlane - nearPlane));
    // glm indexes column first: this puts -z into w, so the perspective divide shrinks distant
    // points.
    projection[2][3] = -1.0f;
    projection[3][2] = static_cast<float>(-(2.0 * farPlane * nearPlane) / (farPlane - nearPlane));
    lastViewProjection = projection * view;
    return lastViewProjection;
}

glm::mat4 FPCamera::getPrevViewProjectionMatrix()
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (lastViewProjection[column][row] != 0.0f)
                return lastViewProjection;
    return getViewProjectionMatrix();
}

} // namespace velorun
