#pragma once
// Mouse look: every frame the cursor's offset from the window centre turns the
// view, and the cursor goes back to the centre. Moving the mouse right raises
// yaw, moving it up raises pitch; pitch stays just short of straight down and
// straight up (PlayerView.h).
#include "physics/PlayerView.h"

namespace velorun {

constexpr double MOUSE_RADIANS_PER_PIXEL = 1.0 / 1000.0;

// Where the cursor is put back to: the integer half of the window size.
inline double cursorCentre(int size) { return static_cast<double>(size / 2); }

struct MouseLook {
    float yaw = 0.0f; // radians
    float pitch = 0.0f; // radians; the first frame clamps it to PITCH_MIN
    double radiansPerPixel = MOUSE_RADIANS_PER_PIXEL; // the player's sensitivity, both axes
    bool invertVertical = false; // moving the mouse up lowers pitch

    // Turns by the cursor's offset (x, y) from the centre of a width x height window.
    void apply(double x, double y, int width, int height);
    // Back to the view the program starts with (a restart).
    void restartView();
    // Looks along this yaw with the view level (a respawn at a checkpoint).
    void face(float newYaw);
};

} // namespace velorun
