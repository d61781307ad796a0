#pragma once
// A text that stays fully visible for holdTime seconds of updates, then fades
// out linearly over fadeTime and stops drawing for good. Time counts only in
// update traversals: a node that is never updated never fades. Its children
// are drawn whether or not it has faded.
#include "TextNode.h"

namespace velorun {

class AnimatedText : public TextNode {
public:
    AnimatedText(std::string text, float holdTime, float fadeTime, int32_t fontId, glm::vec2 anchor, float textScale,
                 glm::vec3 color);

    float holdTime; // seconds at full opacity
    float fadeTime; // seconds of fading
    float elapsed = 0.0f;
    float alpha = 1.0f;
    bool fadedOut = false;
    // While this flag (owned elsewhere, when set) is true the text is not
    // drawn: the title gives way to "You win!" after an early finish.
    const bool* givesWayTo = nullptr;

    // The whole dt of the update that reaches holdTime already counts toward the fade.
    void onUpdate(float dt) override;
    void onDraw() override;
};

} // namespace velorun
