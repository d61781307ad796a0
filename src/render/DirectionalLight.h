#pragma once
// The scene's one sun. direction is the way the light travels (world +Y is
// down, so the default shines down and away along -Z); the material shader
// lights a surface by the negated direction.
#include <glm/glm.hpp>

namespace velorun {

struct DirectionalLight {
    glm::vec3 color{0.8f, 0.8f, 0.8f};
    glm::vec3 direction{0.0f, 0.70710677f, -0.70710677f}; // unit length
};

} // namespace velorun
