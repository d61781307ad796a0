#include "AnimatedText.h"

#include <utility>

namespace velorun {

AnimatedText::AnimatedText(std::string text_, float holdTime_, float fadeTime_, int32_t fontId_, glm::vec2 anchor_,
                           float textScale_, glm::vec3 color_)
    : TextNode(std::move(text_), fontId_, anchor_, textScale_, color_), holdTime(holdTime_), fadeTime(fadeTime_)
{
}

void AnimatedText::onUpdate(float dt)
{
    TextNode::onUpdate(dt);
    elapsed += dt;
    if (elapsed >= holdTime)
        alpha -= dt / fadeTime;
    if (alpha <= 0.0f) {
        alpha = 0.0f;
        fadedOut = true;
    }
    // Only the opacity fades; the node keeps the colour it was made with.
    color.a = alpha;
}

void AnimatedText::onDraw()
{
    if (!fadedOut && !(givesWayTo && *givesWayTo))
        TextNode::onDraw();
}

} // namespace velorun
