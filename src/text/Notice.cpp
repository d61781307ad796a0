/*
 * Shows a short message in one reusable text node, made on the first call and restarted on later
 * ones. The caller keeps the pointer, which must start null; parent matters only on that first
 * call.
 */
#include "text/Notice.h"

#include "scene/GameNode.h"
#include "text/AnimatedText.h"
#include "text/TextAlignment.h"
#include "text/TextManager.h"

namespace velorun {

void showNotice(AnimatedText*& notice, GameNode& parent, const std::string& text, glm::vec3 colour, float holdTime)
{
    constexpr glm::vec2 NOTICE_ANCHOR{0.5f, 0.9f}; // fractions of the window
    constexpr float NOTICE_SCALE = 0.5f;
    constexpr float NOTICE_FADE_TIME = 0.5f;
    if (notice == nullptr) {
        notice = new AnimatedText("", holdTime, NOTICE_FADE_TIME, HUD_FONT_ID, NOTICE_ANCHOR, NOTICE_SCALE,
                                  colour);
        notice->setHorizontalAlignment(HorizontalAlignment::Center);
        notice->setVerticalAlignment(VerticalAlignment::Center);
        notice->setRelativePosition(TEXT_POSITION_RELATIVE);
        parent.addChild(notice);
    }
    notice->setText(text);
    // The fade left its opacity in color.a, and onUpdate copies alpha there only at the next
    // update, so a draw before that needs the 1 set here.
    notice->color = glm::vec4(colour, 1.0f);
    notice->holdTime = holdTime;
    notice->elapsed = 0.0f;
    notice->alpha = 1.0f;
    notice->fadedOut = false;
}

} // namespace velorun
