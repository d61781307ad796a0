#pragma once
// What a watched run shows along the bottom of the window: a timeline of the
// run, its played part lit, a tick where each checkpoint was reached, and
// the watching keys in one line under it. The bar is a row of dashes placed
// at fractions of the window's width, so it spans the same share of any
// window without measuring text; drawn and hidden (F3) like the other HUD
// texts.
#include "text/TextNode.h"

#include <cstddef>
#include <vector>

namespace velorun {

class GameNode;

inline constexpr const char* WATCH_HINT_TEXT = "Space pause   Left/Right seek 5 s   Up/Down speed   F free view";
inline constexpr std::size_t WATCH_TIMELINE_CELLS = 64;
// Where the bar lies, as fractions of the window's width, and its height.
inline constexpr float WATCH_TIMELINE_LEFT = 0.3f;
inline constexpr float WATCH_TIMELINE_RIGHT = 0.7f;

struct WatchTimeline {
    std::vector<TextNode*> cells; // left to right
    std::vector<TextNode*> ticks; // one per checkpoint, in the run's order
    TextNode* hint = nullptr;
};

// Makes the nodes (on the heap, never freed, like the rest of the HUD) and
// appends them to parent. checkpoints: where in the run each checkpoint was
// reached, 0 to 1 (outside that range: at the nearer end).
WatchTimeline createWatchTimeline(GameNode& parent, const std::vector<double>& checkpoints);
// Lights the cells up to this share of the run (0 to 1).
void updateWatchTimeline(WatchTimeline& timeline, double played);

// The x of a share of the run on the bar, as a fraction of the window's width.
float timelineX(double share);

} // namespace velorun
