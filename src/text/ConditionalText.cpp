/*
 * Gates TextNode's drawing on a flag read afresh at each draw; only drawing is overridden, so
 * updates run even while the text is hidden.
 */
#include "ConditionalText.h"

#include <utility>

namespace velorun {

ConditionalText::ConditionalText(std::string text_, int32_t fontId_, glm::vec2 anchor_, float textScale_,
                                 glm::vec4 color_, const bool* watched_)
    : TextNode(std::move(text_), fontId_, anchor_, textScale_, color_), watched(watched_)
{
}

void ConditionalText::onDraw()
{
    if (*watched)
        TextNode::onDraw();
}

} // namespace velorun
