#include "Hud.h"

#include "TextManager.h"

namespace velorun {

namespace {

constexpr glm::vec3 WHITE{1.0f, 1.0f, 1.0f};

// Anchors: fractions of the window for the centred texts, pixels from the
// bottom-left corner for the timer.
constexpr glm::vec2 TITLE_ANCHOR{0.5f, 0.6f};
constexpr glm::vec2 CREDITS_ANCHOR{0.5f, 0.55f};
constexpr glm::vec2 TIMER_ANCHOR{50.0f, 100.0f};
constexpr glm::vec2 WIN_ANCHOR{0.5f, 0.5f};
constexpr float TITLE_SCALE = 2.0f;
constexpr float CREDITS_SCALE = 0.5f;
constexpr float TIMER_SCALE = 1.0f;
constexpr float WIN_SCALE = 2.0f;

void place(TextNode& node, HorizontalAlignment horizontal, VerticalAlignment vertical, int32_t relative)
{
    node.setHorizontalAlignment(horizontal);
    node.setVerticalAlignment(vertical);
    node.setRelativePosition(relative);
}

} // namespace

Hud createHud(GameNode& parent, const bool* finished)
{
    Hud hud{};
    hud.title = new AnimatedText(HUD_TITLE_TEXT, HUD_INTRO_HOLD_TIME, HUD_INTRO_FADE_TIME, HUD_FONT_ID, TITLE_ANCHOR,
                                 TITLE_SCALE, WHITE);
    place(*hud.title, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.title);

    hud.credits = new AnimatedText(HUD_CREDITS_TEXT, HUD_INTRO_HOLD_TIME, HUD_INTRO_FADE_TIME, HUD_FONT_ID,
                                   CREDITS_ANCHOR, CREDITS_SCALE, WHITE);
    place(*hud.credits, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.credits);

    hud.timer = new TextNode(HUD_TIMER_INITIAL_TEXT, HUD_FONT_ID, TIMER_ANCHOR, TIMER_SCALE, WHITE);
    place(*hud.timer, HorizontalAlignment::Left, VerticalAlignment::Top, TEXT_POSITION_PIXELS);
    parent.addChild(hud.timer);

    hud.winMessage = new ConditionalText(HUD_WIN_TEXT, HUD_FONT_ID, WIN_ANCHOR, WIN_SCALE, glm::vec4(WHITE, 1.0f),
                                         finished);
    place(*hud.winMessage, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.winMessage);
    return hud;
}

} // namespace velorun
