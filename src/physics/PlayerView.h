#pragma once
// How far the player's view may turn: pitch stays just short of straight down
// and straight up (world up is -Y, so a level view is pitch pi). The game's
// mouse look and the simulator's autopilot both keep to it; yaw is free.

namespace velorun {

constexpr float PITCH_MIN = 1.5807964f; // radians, pi/2 + 0.01
constexpr float PITCH_MAX = 4.7023888f; // radians, 3pi/2 - 0.01
constexpr float PITCH_LEVEL = 3.14159265f; // radians, pi

} // namespace velorun
