#pragma once
// A line of HUD text at a fixed place on the screen, drawn through the
// TextManager during the scene's draw traversal. Where it goes is its own
// anchor in window coordinates; the GameNode transform is not used.
#include "TextAlignment.h"

#include "scene/GameNode.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace velorun {

class TextNode : public GameNode {
public:
    // Opaque text: alpha 1. Left/Top alignment, anchor in pixels.
    TextNode(std::string text, int32_t fontId, glm::vec2 anchor, float textScale, glm::vec3 color);
    // The colour taken whole, alpha included.
    TextNode(std::string text, int32_t fontId, glm::vec2 anchor, float textScale, glm::vec4 color);
    ~TextNode() = default;

    std::string text;
    int32_t fontId;
    glm::vec2 anchor;     // pixels from the bottom-left corner, or fractions of the window size
    float textScale;      // 1 = the font's pixel size
    glm::vec4 color;      // red, green, blue, alpha
    HorizontalAlignment horizontalAlignment = HorizontalAlignment::Left;
    VerticalAlignment verticalAlignment = VerticalAlignment::Top;
    int32_t relativePosition = TEXT_POSITION_PIXELS;

    void setText(std::string newText);
    void setHorizontalAlignment(HorizontalAlignment alignment);
    void setVerticalAlignment(VerticalAlignment alignment);
    void setRelativePosition(int32_t relative);

    void onUpdate(float dt) override;
    // Draws the line; the TextManager decides whether anything shows.
    void onDraw() override;
};

} // namespace velorun
