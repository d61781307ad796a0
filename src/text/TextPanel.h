#pragma once
// A translucent dark rectangle behind a block of HUD text (the course list),
// drawn with the text and like it: over the finished picture, hidden by F3,
// only while a boolean owned elsewhere is true.
#include "scene/GameNode.h"

#include <glm/glm.hpp>

namespace velorun {

class TextPanel : public GameNode {
public:
    TextPanel(glm::vec2 lowCorner, glm::vec2 highCorner, glm::vec4 color, const bool* watched)
        : lowCorner(lowCorner), highCorner(highCorner), color(color), watched(watched)
    {
    }

    glm::vec2 lowCorner;  // fractions of the window, from the bottom-left corner
    glm::vec2 highCorner;
    glm::vec4 color;
    const bool* watched; // not owned, never null

    void onDraw() override;
};

} // namespace velorun
