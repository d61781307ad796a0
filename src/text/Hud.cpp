#include "Hud.h"

#include "TextManager.h"
#include "TimerText.h"
#include "framework/Clock.h"
#include "framework/PrintableText.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace velorun {

namespace {

constexpr glm::vec3 WHITE{1.0f, 1.0f, 1.0f};

// Anchors: fractions of the window for the centred texts, pixels from the
// bottom-left corner for the timer.
constexpr glm::vec2 TITLE_ANCHOR{0.5f, 0.6f};
constexpr glm::vec2 CREDITS_ANCHOR{0.5f, 0.55f};
// renderText multiplies pixel positions by the window scale, so these are pixels at
// TEXT_DESIGN_HEIGHT; at twice that height the timer's anchor lands on (100, 200).
constexpr glm::vec2 TIMER_ANCHOR{50.0f, 100.0f};
constexpr glm::vec2 WIN_ANCHOR{0.5f, 0.5f};
constexpr float TITLE_SCALE = 2.0f;
constexpr float CREDITS_SCALE = 0.5f;
constexpr float TIMER_SCALE = 1.0f;
constexpr float WIN_SCALE = 2.0f;

// The timer's line spans 48 px below its anchor and is the column's lowest,
// its own height and more above the window's edge. Above it, each clear of
// the one below by its outline and a few pixels more: the speedometer (its
// "/" reaches below the line), the best, then the death count; all smaller
// so the timer still leads.
constexpr glm::vec2 SPEED_ANCHOR{50.0f, 150.0f};
constexpr glm::vec2 BEST_ANCHOR{50.0f, 192.0f};
constexpr glm::vec2 DIFFERENCE_ANCHOR{0.5f, 0.42f};
constexpr float SPEED_SCALE = 0.75f;
constexpr float BEST_SCALE = 0.6f;
constexpr float DIFFERENCE_SCALE = 1.0f;
constexpr glm::vec3 BEST_COLOUR{1.0f, 0.85f, 0.35f};
// A split stands high in the middle, clear of the title, "You win!" and the
// finish difference; the death count heads the bottom-left column.
constexpr glm::vec2 SPLIT_ANCHOR{0.5f, 0.78f};
constexpr glm::vec2 SPLIT_DIFFERENCE_ANCHOR{0.5f, 0.72f};
constexpr glm::vec2 DEATHS_ANCHOR{50.0f, 228.0f};
constexpr float SPLIT_SCALE = 1.0f;
constexpr float SPLIT_DIFFERENCE_SCALE = 0.75f;
constexpr float DEATHS_SCALE = 0.6f;
constexpr glm::vec3 DEATHS_COLOUR{1.0f, 0.55f, 0.5f};
// The start hint stands below the middle, clear of "You win!" and the
// finish difference it never shares the screen with.
constexpr glm::vec2 START_HINT_ANCHOR{0.5f, 0.3f};
constexpr float START_HINT_SCALE = 0.6f;
constexpr glm::vec4 FASTER_COLOUR{0.35f, 1.0f, 0.45f, 1.0f};
constexpr glm::vec4 SLOWER_COLOUR{1.0f, 0.4f, 0.35f, 1.0f};

// The keys display and the frame-rate counter, at the right-hand edge: the
// keys level with the timer, the rate at the top.
constexpr float EXTRAS_RIGHT = 1230.0f / 1280.0f; // of the window's width
constexpr float KEY_SCALE = 0.6f;
constexpr float KEYS_Y = 80.0f / 768.0f;          // of the window's height
// The keys' right edges, left of the edge: Space, then D, then A.
constexpr float KEY_OFFSETS[] = {0.105f, 0.075f, 0.0f};
constexpr float FRAME_RATE_Y = 740.0f / 768.0f;
constexpr float FRAME_RATE_SCALE = 0.5f;
// Level with the frame rate, at the other edge; orange, like no other text.
constexpr glm::vec2 PRACTICE_ANCHOR{50.0f / 1280.0f, FRAME_RATE_Y};
constexpr float PRACTICE_SCALE = 0.6f;
constexpr glm::vec3 PRACTICE_COLOUR{1.0f, 0.6f, 0.15f};
constexpr glm::vec4 KEY_HELD_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 KEY_FREE_COLOUR{1.0f, 1.0f, 1.0f, 0.3f};
constexpr double FRAME_RATE_PERIOD = 0.5; // seconds

void place(TextNode& node, HorizontalAlignment horizontal, VerticalAlignment vertical, int32_t relative)
{
    node.setHorizontalAlignment(horizontal);
    node.setVerticalAlignment(vertical);
    node.setRelativePosition(relative);
}

} // namespace

// finished must outlive the nodes. The title and credits accept null for it, but the win message
// dereferences it at every draw.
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
    // A run that ends within the title's seconds would put "You win!" and the
    // finish difference over it.
    hud.title->givesWayTo = finished;
    hud.credits->givesWayTo = finished;

    hud.timer = new TextNode(HUD_TIMER_INITIAL_TEXT, HUD_FONT_ID, TIMER_ANCHOR, TIMER_SCALE, WHITE);
    place(*hud.timer, HorizontalAlignment::Left, VerticalAlignment::Top, TEXT_POSITION_PIXELS);
    parent.addChild(hud.timer);

    // Reads the same flag that hides the title and credits, so in any one draw the centre holds
    // either them or this.
    hud.winMessage = new ConditionalText(HUD_WIN_TEXT, HUD_FONT_ID, WIN_ANCHOR, WIN_SCALE, glm::vec4(WHITE, 1.0f),
                                         finished);
    place(*hud.winMessage, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.winMessage);
    return hud;
}

RunHud createRunHud(GameNode& parent, const bool* finished)
{
    RunHud hud{};
    hud.speed = new TextNode("", HUD_FONT_ID, SPEED_ANCHOR, SPEED_SCALE, WHITE);
    place(*hud.speed, HorizontalAlignment::Left, VerticalAlignment::Top, TEXT_POSITION_PIXELS);
    parent.addChild(hud.speed);

    hud.best = new TextNode("", HUD_FONT_ID, BEST_ANCHOR, BEST_SCALE, BEST_COLOUR);
    place(*hud.best, HorizontalAlignment::Left, VerticalAlignment::Top, TEXT_POSITION_PIXELS);
    parent.addChild(hud.best);

    hud.difference = new ConditionalText("", HUD_FONT_ID, DIFFERENCE_ANCHOR, DIFFERENCE_SCALE, FASTER_COLOUR, finished);
    place(*hud.difference, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.difference);

    hud.split = new TextNode("", HUD_FONT_ID, SPLIT_ANCHOR, SPLIT_SCALE, WHITE);
    place(*hud.split, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.split);

    hud.splitDifference = new TextNode("", HUD_FONT_ID, SPLIT_DIFFERENCE_ANCHOR, SPLIT_DIFFERENCE_SCALE,
                                       FASTER_COLOUR);
    place(*hud.splitDifference, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.splitDifference);

    hud.deaths = new TextNode("", HUD_FONT_ID, DEATHS_ANCHOR, DEATHS_SCALE, DEATHS_COLOUR);
    place(*hud.deaths, HorizontalAlignment::Left, VerticalAlignment::Top, TEXT_POSITION_PIXELS);
    parent.addChild(hud.deaths);

    hud.startHint = new TextNode("", HUD_FONT_ID, START_HINT_ANCHOR, START_HINT_SCALE, WHITE);
    place(*hud.startHint, HorizontalAlignment::Center, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.startHint);
    return hud;
}

namespace {

// A run against a best, coloured as it went: green when faster.
void showDifference(TextNode& node, std::optional<int64_t> difference)
{
    if (!difference) {
        // Clearing the string removes a difference left from an earlier frame; the old colour can
        // stay, since the next difference sets it again.
        node.setText("");
        return;
    }
    node.setText(formatTimeDifference(*difference));
    // An equal time, a difference of 0, takes the slower colour; only a negative one is faster.
    node.color = *difference < 0 ? FASTER_COLOUR : SLOWER_COLOUR;
}

} // namespace

void updateRunHud(RunHud& hud, float speed, std::optional<double> best, std::optional<int64_t> difference)
{
    // The longest finite float prints as 39 digits; with a sign, the unit and the terminator that
    // is 45 bytes, so 48 hold any speed.
    char text[48];
    // Rounded down before printing because %.0f would round to nearest: 57.9 shows as 57, not 58.
    // Infinity and NaN show as 0.
    std::snprintf(text, sizeof text, "%.0f u/s", std::isfinite(speed) ? std::floor(speed) : 0.0);
    hud.speed->setText(text);
    hud.best->setText(best ? "PB " + formatRunTime(*best) : "");
    showDifference(*hud.difference, difference);
}

void updateRunMarks(RunHud& hud, const std::optional<SplitMark>& split, uint32_t deaths)
{
    hud.split->setText(split ? "CP " + std::to_string(split->number) + "  " + formatRunTime(split->time) : "");
    // With no split both lines clear together; a split without a comparable best shows its time
    // alone.
    showDifference(*hud.splitDifference, split ? split->difference : std::nullopt);
    hud.deaths->setText(deaths > 0 ? "Deaths " + std::to_string(deaths) : "");
}

std::string reloadedNotice(const std::string& path)
{
    return "Reloaded " + printableText(std::filesystem::path(path).filename().string());
}

ExtrasHud createExtrasHud(GameNode& parent)
{
    ExtrasHud hud{};
    auto key = [&](std::size_t slot) {
        auto* node = new TextNode("", HUD_FONT_ID,
                                  {EXTRAS_RIGHT - KEY_OFFSETS[slot], KEYS_Y}, KEY_SCALE,
                                  KEY_FREE_COLOUR);
        place(*node, HorizontalAlignment::Right, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
        parent.addChild(node);
        return node;
    };
    hud.keyA = key(0);
    hud.keyD = key(1);
    hud.keySpace = key(2);
    hud.frameRate = new TextNode("", HUD_FONT_ID, {EXTRAS_RIGHT, FRAME_RATE_Y}, FRAME_RATE_SCALE, WHITE);
    place(*hud.frameRate, HorizontalAlignment::Right, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.frameRate);
    hud.practice = new TextNode("", HUD_FONT_ID, PRACTICE_ANCHOR, PRACTICE_SCALE, PRACTICE_COLOUR);
    place(*hud.practice, HorizontalAlignment::Left, VerticalAlignment::Center, TEXT_POSITION_RELATIVE);
    parent.addChild(hud.practice);
    updateExtrasHud(hud, {}, 0.0);
    return hud;
}

void updateExtrasHud(ExtrasHud& hud, ShownKeys keys, double frameSeconds)
{
    const struct {
        TextNode* node;
        const char* name;
        bool held;
    } shownKeys[] = {{hud.keyA, "A", keys.a}, {hud.keyD, "D", keys.d}, {hud.keySpace, "Space", keys.space}};
    for (const auto& key : shownKeys) {
        key.node->setText(hud.keysShown ? key.name : "");
        key.node->color = key.held ? KEY_HELD_COLOUR : KEY_FREE_COLOUR;
    }
    hud.practice->setText(hud.practiceShown ? HUD_PRACTICE_TEXT : "");
    if (!hud.frameRateShown) {
        hud.frameRate->setText("");
        hud.frames = 0;
        hud.seconds = 0.0;
        return;
    }
    ++hud.frames;
    hud.seconds += usableStep(frameSeconds);
    if (hud.seconds >= FRAME_RATE_PERIOD || hud.frameRate->text.empty()) {
        const double rate = hud.seconds > 0.0 ? static_cast<double>(hud.frames) / hud.seconds : 0.0;
        hud.frameRate->setText(std::to_string(static_cast<long long>(std::lround(rate))) + " fps");
        hud.frames = 0;
        hud.seconds = 0.0;
    }
}

float deathFlash(std::optional<double> sinceDeath)
{
    // The negated comparison also catches NaN, which would slip past a plain test for below 0.
    if (!sinceDeath || !(*sinceDeath >= 0.0) || *sinceDeath >= DEATH_FLASH_SECONDS)
        return 0.0f;
    // Linear from full strength: 0.15 s after a death half the time is left, giving 0.55 * 0.5 =
    // 0.275.
    return DEATH_FLASH_STRENGTH * (1.0f - static_cast<float>(*sinceDeath) / DEATH_FLASH_SECONDS);
}

} // namespace velorun
