// The watched run's timeline: the played share lit, a tick at each
// checkpoint's place, the keys' hint.
#include "app/WatchTimeline.h"

#include "scene/GameNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velorun {
namespace {

// The cells not in the colour they were made with (the part ahead).
std::size_t lit(const WatchTimeline& timeline, glm::vec4 ahead)
{
    std::size_t count = 0;
    for (const TextNode* cell : timeline.cells)
        count += cell->color != ahead ? 1 : 0;
    return count;
}

TEST(WatchTimeline, LightsThePlayedShareAndTicksEachCheckpoint)
{
    // The timeline's nodes live for the rest of the process, as in the game:
    // held here, so that the leak checker sees them kept, not lost.
    struct PlainNode final : GameNode {};
    static auto& parent = *new PlainNode;
    WatchTimeline timeline = createWatchTimeline(parent, {0.25, 0.5, 2.0});
    ASSERT_EQ(timeline.cells.size(), WATCH_TIMELINE_CELLS);
    ASSERT_EQ(timeline.ticks.size(), 3u);
    EXPECT_EQ(timeline.hint->text, WATCH_HINT_TEXT);
    EXPECT_FLOAT_EQ(timeline.ticks[0]->anchor.x, 0.4f);
    EXPECT_FLOAT_EQ(timeline.ticks[1]->anchor.x, 0.5f);
    EXPECT_FLOAT_EQ(timeline.ticks[2]->anchor.x, WATCH_TIMELINE_RIGHT) << "past the end: at the end";
    EXPECT_EQ(parent.children.size(), WATCH_TIMELINE_CELLS + 3 + 1);

    const glm::vec4 ahead = timeline.cells.front()->color;
    const struct {
        double played;
        std::size_t lit;
    } cases[] = {
        {0.0, 0}, {0.5, WATCH_TIMELINE_CELLS / 2}, {-1.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {0.999, WATCH_TIMELINE_CELLS}, {1.0, WATCH_TIMELINE_CELLS}, {0.25, WATCH_TIMELINE_CELLS / 4},
    };
    for (const auto& c : cases) {
        updateWatchTimeline(timeline, c.played);
        EXPECT_EQ(lit(timeline, ahead), c.lit) << c.played;
    }
}

} // namespace
} // namespace velorun
