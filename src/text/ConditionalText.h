#pragma once
// A text drawn only while a boolean owned elsewhere is true (the win message
// watches the game's finished flag). The flag is read at every draw, so the
// text follows it both ways; it must outlive the node.
#include "TextNode.h"

namespace velorun {

class ConditionalText : public TextNode {
public:
    ConditionalText(std::string text, int32_t fontId, glm::vec2 anchor, float textScale, glm::vec4 color,
                    const bool* watched);

    const bool* watched; // not owned, never null

    void onDraw() override;
};

} // namespace velorun
