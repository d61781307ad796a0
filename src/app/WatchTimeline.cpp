#include "app/WatchTimeline.h"

#include "scene/GameNode.h"
#include "text/TextManager.h"

#include <algorithm>
#include <cmath>

namespace velorun {

namespace {

// Fractions of the window's height: above the replay's status line, which
// reaches towards the middle at the bottom left.
constexpr float BAR_Y = 0.13f;
constexpr float HINT_Y = 0.085f;
// A bar is centred on its glyph's box, which sits lower than a dash's: up
// by this much it crosses the dashes.
constexpr float TICK_RAISE = 0.022f;
constexpr float CELL_SCALE = 0.6f;
constexpr float TICK_SCALE = 0.45f;
constexpr float HINT_SCALE = 0.4f;
constexpr glm::vec4 PLAYED_COLOUR{1.0f, 0.85f, 0.35f, 1.0f}; // the best's yellow: how far, as under the timer
constexpr glm::vec4 AHEAD_COLOUR{0.6f, 0.6f, 0.6f, 0.8f};
constexpr glm::vec4 TICK_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 HINT_COLOUR{1.0f, 1.0f, 1.0f, 0.85f};

TextNode* centred(GameNode& parent, const char* text, glm::vec2 anchor, float scale, glm::vec4 colour)
{
    auto* node = new TextNode(text, HUD_FONT_ID, anchor, scale, colour);
    node->setHorizontalAlignment(HorizontalAlignment::Center);
    node->setVerticalAlignment(VerticalAlignment::Center);
    node->setRelativePosition(TEXT_POSITION_RELATIVE);
    parent.addChild(node);
    return node;
}

double clampShare(double share)
{
    return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
}

} // namespace

float timelineX(double share)
{
    return WATCH_TIMELINE_LEFT + (WATCH_TIMELINE_RIGHT - WATCH_TIMELINE_LEFT) * static_cast<float>(clampShare(share));
}

WatchTimeline createWatchTimeline(GameNode& parent, const std::vector<double>& checkpoints)
{
    WatchTimeline timeline;
    for (std::size_t i = 0; i < WATCH_TIMELINE_CELLS; ++i) {
        const double middle = (static_cast<double>(i) + 0.5) / WATCH_TIMELINE_CELLS;
        timeline.cells.push_back(centred(parent, "-", {timelineX(middle), BAR_Y}, CELL_SCALE, AHEAD_COLOUR));
    }
    // After the cells, so that they are drawn over them.
    for (double share : checkpoints)
        timeline.ticks.push_back(centred(parent, "|", {timelineX(share), BAR_Y + TICK_RAISE}, TICK_SCALE, TICK_COLOUR));
    timeline.hint = centred(parent, WATCH_HINT_TEXT, {0.5f, HINT_Y}, HINT_SCALE, HINT_COLOUR);
    return timeline;
}

void updateWatchTimeline(WatchTimeline& timeline, double played)
{
    const double share = clampShare(played);
    for (std::size_t i = 0; i < timeline.cells.size(); ++i) {
        const double middle = (static_cast<double>(i) + 0.5) / static_cast<double>(timeline.cells.size());
        timeline.cells[i]->color = middle <= share ? PLAYED_COLOUR : AHEAD_COLOUR;
    }
}

} // namespace velorun
