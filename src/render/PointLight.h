#pragma once
// The scene's one lamp, fading with distance d as
// 1 / (attenuation.x + attenuation.y * d + attenuation.z * d * d).
#include <glm/glm.hpp>

namespace velorun {

struct PointLight {
    glm::vec3 color{1.0f, 1.0f, 1.0f};
    glm::vec3 position{0.0f, -3.0f, 0.0f}; // world space: 3 units above the origin
    glm::vec3 attenuation{1.0f, 0.4f, 0.1f}; // constant, linear, quadratic
};

} // namespace velorun
