/*
 * Holds the settings of one HUD line and hands them as they stand to the shared TextManager at
 * each draw. The setters only store, so a change shows from the next onDraw; no layout is kept
 * here.
 */
#include "TextNode.h"

#include "TextManager.h"

#include <utility>

namespace velorun {

TextNode::TextNode(std::string text_, int32_t fontId_, glm::vec2 anchor_, float textScale_, glm::vec3 color_)
    : TextNode(std::move(text_), fontId_, anchor_, textScale_, glm::vec4(color_, 1.0f))
{
}

TextNode::TextNode(std::string text_, int32_t fontId_, glm::vec2 anchor_, float textScale_, glm::vec4 color_)
    : text(std::move(text_)), fontId(fontId_), anchor(anchor_), textScale(textScale_), color(color_)
{
}

void TextNode::setText(std::string newText)
{
    text = std::move(newText);
}

void TextNode::setHorizontalAlignment(HorizontalAlignment alignment)
{
    horizontalAlignment = alignment;
}

void TextNode::setVerticalAlignment(VerticalAlignment alignment)
{
    verticalAlignment = alignment;
}

void TextNode::setRelativePosition(int32_t relative)
{
    relativePosition = relative;
}

void TextNode::onUpdate(float) {}

void TextNode::onDraw()
{
    // renderText takes its string by value, so the node's own text is copied and stays whole for
    // the next draw.
    TextManager::instance().renderText(text, fontId, anchor.x, anchor.y, textScale, color, horizontalAlignment,
                                       verticalAlignment, relativePosition);
}

} // namespace velorun
