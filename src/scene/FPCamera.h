#pragma once
// The first-person camera. It hangs below the player ("cameraOffset" ->
// camera) and carries the look direction in its own rotation, set from yaw and
// pitch each frame. World up is -Y, so a level view is pitch pi. Holding R
// narrows the field of view to 3/8 of its width: from 80 to 30 degrees by
// default.
#include "GameNode.h"
#include "KeyCallbackable.h"

namespace velorun {

inline constexpr double DEFAULT_FIELD_OF_VIEW = 80.0; // vertical, degrees

class FPCamera final : public GameNode, public KeyCallbackable {
public:
    FPCamera() = default;

    double nearPlane = 0.1;
    double farPlane = 500.0;
    double fov = DEFAULT_FIELD_OF_VIEW; // vertical, degrees, as zoomed now
    double wideFov = DEFAULT_FIELD_OF_VIEW; // vertical, degrees, without zoom (the player's setting)
    double aspectRatio = 1.0; // width over height
    glm::mat4 lastViewProjection{0.0f}; // all zero until first computed
    double zoom = 0.0; // progress in [0, 1]
    bool zoomHeld = false;

    // rotation = angleAxis(yaw, Y) * angleAxis(pitch, X), in radians.
    void setYawPitch(float yaw, float pitch);
    void setAspectRatio(double ratio);

    void keyCallback(int key, int scancode, int action, int mods) override;
    // The zoom, once per drawn frame of this many seconds (not per tick: a
    // view, not a part of the run).
    void advanceZoom(float seconds);

    // Projection times view; also remembered as the last one.
    glm::mat4 getViewProjectionMatrix();
    // The last view-projection (computed now if there never was one).
    glm::mat4 getPrevViewProjectionMatrix();
};

} // namespace velorun
